// Creating the overlay filter as a COM host does: through the class factory of the module that
// holds it (DllGetClassObject), found from --module, next to this executable, or in the registry.
#pragma once

#include <string>

#include "platform/dshow/interfaces.h"

namespace qxrun {

// The module built with this executable, found relative to /proc/self/exe (the build tree's
// module folder, or the executable's own folder); "" when neither holds one.
std::string BuiltModulePath();

struct CreatedFilter {
    IBaseFilter* filter = nullptr;  // one reference, the caller's
    std::string module;             // the module it came from
};

// Creates the filter from `modulePath`; an empty path takes BuiltModulePath() and, when there is
// none, the module the registry names for the filter's class. Null filter and *error (naming the
// module and the reason) on failure.
CreatedFilter CreateOverlayFilter(const std::string& modulePath, std::string* error);

// Unloads the modules that no longer have live objects; call after the last filter reference is
// released.
void UnloadUnusedModules();

// "0x80004001 (not implemented)": an HRESULT with a short description when it is a known one.
std::string DescribeResult(HRESULT hr);

}  // namespace qxrun
