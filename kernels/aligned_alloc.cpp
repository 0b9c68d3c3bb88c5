#include "kernels/aligned_alloc.h"

#include <cstdint>

#include "platform/os/aligned_memory.h"

// A zero-byte request still yields a distinct pointer that AlignedFree accepts.
void* AlignedAlloc(size_t bytes) {
    if (bytes > size_t(PTRDIFF_MAX)) return nullptr;
    return qx::AllocateAligned(kPixelBufferAlignment, bytes);
}

void AlignedFree(void* pointer) {
    qx::FreeAligned(pointer);
}
