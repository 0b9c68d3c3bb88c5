#include "kernels/aligned_alloc.h"

#include <cstdlib>

#include "kernels/kernel_table.h"
#include "kernels/x86/kernels_x86.h"

void* AlignedAlloc(size_t bytes) {
    const size_t alignment = FillSpanEntry() == FillSpan_SSE2 ? 16 : 8;
    void* pointer = nullptr;
    // A zero-byte request still yields a distinct pointer that AlignedFree accepts.
    if (posix_memalign(&pointer, alignment, bytes == 0 ? 1 : bytes) != 0) return nullptr;
    return pointer;
}

void AlignedFree(void* pointer) {
    std::free(pointer);
}
