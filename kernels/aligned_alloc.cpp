#include "kernels/aligned_alloc.h"

#include "platform/os/aligned_memory.h"

// A zero-byte request still yields a distinct pointer that AlignedFree accepts.
void* AlignedAlloc(size_t bytes) {
    return qx::AllocateAligned(kPixelBufferAlignment, bytes);
}

void AlignedFree(void* pointer) {
    qx::FreeAligned(pointer);
}
