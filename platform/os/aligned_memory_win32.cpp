/*
 * Wraps the C runtime's aligned heap; a zero-byte request takes one byte, so the block stays
 * distinct.
 */
#include "platform/os/aligned_memory.h"

#include <malloc.h>

namespace qx {

void* AllocateAligned(size_t alignment, size_t bytes) {
    return _aligned_malloc(bytes == 0 ? 1 : bytes, alignment);
}

void FreeAligned(void* block) {
    _aligned_free(block);
}

}  // namespace qx
