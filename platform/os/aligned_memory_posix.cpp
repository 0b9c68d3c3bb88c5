#include "platform/os/aligned_memory.h"

#include <sys/mman.h>

#include <cstdlib>

namespace qx {

namespace {

// Blocks of several megabytes (frames, the drawing canvas and its prepared copy) start on a 2 MiB
// boundary and are marked for transparent huge pages: a pass over one then needs a TLB entry per
// 2 MiB instead of one per 4 KiB. Scattered accesses (a sparse drawing's blocks and the frame lines
// under them, a few per 4 KiB page) otherwise spend much of their time in page walks. Where the
// system uses no huge pages the advice changes nothing.
constexpr size_t kHugePage = size_t{2} << 20;
constexpr size_t kHugePagesFrom = 2 * kHugePage;

}  // namespace

void* AllocateAligned(size_t alignment, size_t bytes) {
    const bool huge = bytes >= kHugePagesFrom;
    if (huge && alignment < kHugePage) alignment = kHugePage;
    void* block = nullptr;
    if (posix_memalign(&block, alignment, bytes == 0 ? 1 : bytes) != 0) return nullptr;
    if (huge) madvise(block, bytes & ~(kHugePage - 1), MADV_HUGEPAGE);  // advice: may fail
    return block;
}

void FreeAligned(void* block) {
    std::free(block);
}

}  // namespace qx
