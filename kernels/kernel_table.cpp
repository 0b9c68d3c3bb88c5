#include "kernels/kernel_table.h"

#include <cstring>
#include <type_traits>

#include "kernels/brush.h"
#include "kernels/kernel_choice.h"
#include "kernels/x86/kernels_x86.h"

namespace {

// The table's contents before any filter exists: the C library's memcpy as CopySpan.
void* CopySpanMemcpy(void* dst, const void* src, DWORD n) {
    return std::memcpy(dst, src, n);
}

// Writes only a value that differs: a filter created while others stream stores nothing, since
// every creation in a process picks the same kernels (only a test or benchmark that changes the
// mask picks others, and then every value it stores is a complete kernel with the same results).
template <typename T>
void StoreIfChanged(std::atomic<T>& entry, std::type_identity_t<T> value, std::memory_order order) {
    if (entry.load(std::memory_order_relaxed) != value) entry.store(value, order);
}

}  // namespace

constinit KernelTable g_kernelTable = {
    CopySpanMemcpy,
    BlendSourceAlpha_SSE2,
    FillSpan_C,
    {StampRound, StampSquare, StampSquare, StampSpray, StampSquare},
};

void InitKernelTableWithMask(CpuFeatures mask) {
    const KernelChoice& chosen = KernelsFor(DetectKernelFeatures() & mask);
    StoreIfChanged(g_kernelTable.copySpan, chosen.copySpan, std::memory_order_relaxed);
    StoreIfChanged(g_kernelTable.fillSpan, chosen.fillSpan, std::memory_order_relaxed);
    StoreIfChanged(g_kernelTable.blendSourceAlpha, chosen.blendSourceAlpha,
                   std::memory_order_relaxed);
    StoreIfChanged(g_chosenKernels, &chosen, std::memory_order_release);
}

void InitKernelTable() {
    InitKernelTableWithMask(CpuMaskFromEnvironment());
}

namespace {
// At load the kernels outside the table already take the best tier (masked by QX_CPU_MASK); the
// table itself keeps its initial contents until the first InitKernelTable.
const bool g_kernelsChosenAtLoad = [] {
    StoreIfChanged(g_chosenKernels, &KernelsFor(DetectKernelFeatures() & CpuMaskFromEnvironment()),
                   std::memory_order_release);
    return true;
}();
}  // namespace
