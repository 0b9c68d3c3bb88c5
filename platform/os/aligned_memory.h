// Aligned heap blocks, from whichever allocator the system offers for them. A block from
// AllocateAligned must go back through FreeAligned (on Windows it is not a malloc block).
#pragma once

#include <cstddef>

namespace qx {

// `alignment` is a power of two, at least sizeof(void*). A zero-byte request still yields a
// distinct block. Null when memory runs out.
void* AllocateAligned(size_t alignment, size_t bytes);
// Accepts null.
void FreeAligned(void* block);

}  // namespace qx
