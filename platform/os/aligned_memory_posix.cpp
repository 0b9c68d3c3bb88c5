#include "platform/os/aligned_memory.h"

#include <cstdlib>

namespace qx {

void* AllocateAligned(size_t alignment, size_t bytes) {
    void* block = nullptr;
    if (posix_memalign(&block, alignment, bytes == 0 ? 1 : bytes) != 0) return nullptr;
    return block;
}

void FreeAligned(void* block) {
    std::free(block);
}

}  // namespace qx
