// What registration leaves in the system's registry and filter category.
#pragma once

// The COM server key names qxfilter.dll, the filter category holds the filter's entry, and the
// system device enumerator lists it by its friendly name.
bool CheckRegistered();
// None of that is left.
bool CheckUnregistered();
// DllCanUnloadNow answers S_FALSE while an object lives and S_OK after the last release.
bool CheckUnloadAfterLastRelease();
