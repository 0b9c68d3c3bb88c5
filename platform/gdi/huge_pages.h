// Large buffers of GDI (a bitmap's pixels, a bitmap file's bytes and its decoded pixels) are asked
// to use transparent huge pages before they are first written: filling 256 MiB then takes a hundred
// page faults rather than sixty thousand, which on a busy or virtualised machine is most of the
// time a large bitmap costs. Where the system gives no huge pages the advice changes nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace qxgdi {

// Advises the whole 2 MiB pages inside [block, block + bytes), which are not yet written.
inline void AdviseHugePages(void* block, size_t bytes) {
#ifdef __linux__
    constexpr uintptr_t kHugePage = uintptr_t{2} << 20;
    if (block == nullptr || bytes < 2 * kHugePage) return;
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(block) + kHugePage - 1) & ~(kHugePage - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(block) + bytes) & ~(kHugePage - 1);
    if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
    (void)block;
    (void)bytes;
#endif
}

// Reserves room for `bytes` in an empty vector, advised as above; filling it comes next.
inline void ReserveWithHugePages(std::vector<uint8_t>& buffer, size_t bytes) {
    buffer.reserve(bytes);
    AdviseHugePages(buffer.data(), bytes);
}

}  // namespace qxgdi
