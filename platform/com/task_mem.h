// COM task memory: the allocator media types, format blocks and strings handed between objects
// are allocated with, so any party can free them.
#pragma once

#include "platform/win32/system_declarations.h"
#if !QX_SYSTEM_DECLARATIONS

#include <cstddef>

#include "platform/win32/types.h"

// Never returns a pointer to zero bytes: a request for 0 bytes gets a valid, freeable block.
LPVOID CoTaskMemAlloc(size_t cb);
LPVOID CoTaskMemRealloc(LPVOID pv, size_t cb);
// Accepts null.
void CoTaskMemFree(LPVOID pv);

#endif  // !QX_SYSTEM_DECLARATIONS
