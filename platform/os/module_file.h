// Which loaded module (shared object or DLL) holds a piece of code, and its file.
#pragma once

#include <string>

#include "platform/win32/types.h"

namespace qx {

// The instance handle (load address) of the module that holds `address`; null when none does.
HINSTANCE ModuleContaining(const void* address);

// The module's full file name, UTF-8; empty when the handle is not a loaded module's.
std::string ModuleFilePath(HINSTANCE module);

}  // namespace qx
