// Wide strings (WCHAR: UTF-32 here) as the UTF-8 the registry stores.
#pragma once

#include <string>

#include "platform/win32/types.h"

namespace qx {

// Null gives "". A value that is not a Unicode scalar value becomes U+FFFD.
std::string WideToUtf8(const WCHAR* text);

}  // namespace qx
