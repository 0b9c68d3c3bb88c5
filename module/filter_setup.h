// What registration writes for the filter: its setup record with the two pins and their media type.
#pragma once

#include "platform/dshow/interfaces.h"

// The names the filter's pins are created with and registered under.
extern const WCHAR kInputPinName[];
extern const WCHAR kOutputPinName[];
// The filter's name, in the registry and in the class table.
extern const WCHAR kFilterName[];

extern const AMOVIESETUP_FILTER sudOverlayFilter;
