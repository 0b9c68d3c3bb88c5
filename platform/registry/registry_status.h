// The outcome of a registry store operation: a Win32 error code and, for a failure, a sentence that
// names the file and what is wrong with it.
#pragma once

#include <string>

#include "platform/win32/hresult.h"

namespace qx {

// A Win32 error code (ERROR_SUCCESS, ERROR_BADDB, ERROR_CANTWRITE ...) and, for a failure, a
// sentence a person can act on.
struct RegistryStatus {
    LONG code = ERROR_SUCCESS;
    std::string message;

    bool ok() const { return code == ERROR_SUCCESS; }
};

}  // namespace qx
