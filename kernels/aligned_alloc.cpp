#include "kernels/aligned_alloc.h"

#include <cstdlib>

void* AlignedAlloc(size_t bytes) {
    void* pointer = nullptr;
    // A zero-byte request still yields a distinct pointer that AlignedFree accepts.
    if (posix_memalign(&pointer, kPixelBufferAlignment, bytes == 0 ? 1 : bytes) != 0) {
        return nullptr;
    }
    return pointer;
}

void AlignedFree(void* pointer) {
    std::free(pointer);
}
