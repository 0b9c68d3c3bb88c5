#include "kernels/kernel_table.h"

#include <array>
#include <cstddef>

#include "kernels/x86/composite_x86.h"
#include "kernels/x86/kernels_x86.h"

namespace {

// Fills the table for a feature set: the scalar twins first, then each tier overrides what it
// improves. The bits are tested one by one, not as a ladder, because a mask may remove any of them
// (QX_CPU_MASK=0x04 keeps the plain copy but takes the wide fill).
//
// How a kernel family registers its tiers:
//  1. Declare the scalar twin in c/kernels_c.h and each variant in x86/kernels_x86.h.
//  2. Give KernelTable a member of the family's function type whose default is the scalar twin.
//  3. Below, assign the member once in every tier block that has a variant for it (SSE2, AVX2,
//     AVX-512 ...); a variant that needs several bits tests them together. A policy that depends
//     on which variants run is a flag set in the same blocks (tables are made at compile time:
//     assign, never compare function addresses, which are not constants in a shared library).
//  4. Call it through Kernels().member. The differential tests reach every variant through
//     kernel_test::Variants(&KernelTable::member), the benchmarks through kKernelTiers.
// Same results in every tier: only the scalar twins define the bytes.
constexpr KernelTable FillTiers(CpuFeatures f) {
    KernelTable k;
    // The copies' AVX2 variants keep the method the lower bits pick and only widen the registers,
    // so each copy tier below picks its register width from this bit.
    const bool avx2 = (f & kCpuAvx2) != 0;
    // MMX: the block copies.
    if (f & kCpuMmx) {
        k.copySpan = avx2 ? CopySpan_AVX2 : CopySpan_SSE2;
        k.copyRowFast = avx2 ? CopyRowFast_AVX2 : CopyRowFast_SSE2;
        k.copyRows = avx2 ? CopyRows_AVX2 : CopyRows_SSE2;
    }
    // Integer SSE (prefetch and non-temporal stores): CopySpan streams; wins over MMX.
    if (f & kCpuIntegerSse) k.copySpan = avx2 ? CopySpanStream_AVX2 : CopySpanStream_SSE2;
    // SSE: the wide fill; the output row copies use blocks and stream from the streaming size on.
    if (f & kCpuSse) {
        k.fillSpan = FillSpan_SSE2;
        k.copyRowFast = avx2 ? CopyRowFastStream_AVX2 : CopyRowFastStream_SSE2;
        k.copyRows = avx2 ? CopyRowsStream_AVX2 : CopyRowsStream_SSE2;
        k.copyRowsStreamed = avx2 ? CopyRowsStreamedUnfenced_AVX2 : CopyRowsStreamedUnfenced_SSE2;
    }
    if (f & kCpuSse2) {
        k.blendSourceAlpha = BlendSourceAlpha_SSE2;
        k.yuy2ToRgb32Rows = Yuy2ToRgb32Rows_SSE2;
        k.rgb32ToYuy2Rows = Rgb32ToYuy2Rows_SSE2;
        k.colorKeyCopy = ColorKeyCopy_SSE2;
        k.blendConstantAlpha = BlendConstantAlpha_SSE2;
        k.compositeKeyedRow = CompositeKeyedRow_SSE2;
        k.compositeAlphaRow = CompositeAlphaRow_SSE2;
        k.compositePreparedRows = CompositePreparedRows_SSE2;
    }
    if (avx2) {
        k.blendSourceAlpha = BlendSourceAlpha_AVX2;
        k.yuy2ToRgb32Rows = Yuy2ToRgb32Rows_AVX2;
        k.rgb32ToYuy2Rows = Rgb32ToYuy2Rows_AVX2;
        k.colorKeyCopy = ColorKeyCopy_AVX2;
        k.blendConstantAlpha = BlendConstantAlpha_AVX2;
        k.compositeKeyedRow = CompositeKeyedRow_AVX2;
        k.compositeAlphaRow = CompositeAlphaRow_AVX2;
        k.compositePreparedRows = CompositePreparedRows_AVX2;
        k.compositeWeightedRow = CompositeWeightedRow_AVX2;
        k.weightedImages = true;
    }
    if (f & kCpuAvx512) {
        k.yuy2ToRgb32Rows = Yuy2ToRgb32Rows_AVX512;
        k.rgb32ToYuy2Rows = Rgb32ToYuy2Rows_AVX512;
    }
    // The compositing rows' AVX-512 tier keys and blends with the AVX2 kernels.
    if (avx2 && (f & kCpuAvx512)) {
        k.compositeKeyedRow = CompositeKeyedRow_AVX512;
        k.compositeAlphaRow = CompositeAlphaRow_AVX512;
        k.compositePreparedRows = CompositePreparedRows_AVX512;
        k.compositeWeightedRow = CompositeWeightedRow_AVX512;
    }
    return k;
}

constexpr size_t kTableCount = size_t{1} << kKernelFeatureCount;

// Bit i of an index stands for kKernelFeatureBits[i].
constexpr CpuFeatures FeaturesOfIndex(size_t index) {
    CpuFeatures f = 0;
    for (int i = 0; i < kKernelFeatureCount; ++i) {
        if (index & (size_t{1} << i)) f |= kKernelFeatureBits[i].bit;
    }
    return f;
}

constexpr size_t IndexOfFeatures(CpuFeatures f) {
    size_t index = 0;
    for (int i = 0; i < kKernelFeatureCount; ++i) {
        if (f & kKernelFeatureBits[i].bit) index |= size_t{1} << i;
    }
    return index;
}

// Every table, made at compile time: nothing to initialise, nothing ever rewritten.
constexpr std::array<KernelTable, kTableCount> MakeAllTables() {
    std::array<KernelTable, kTableCount> all{};
    for (size_t i = 0; i < kTableCount; ++i) all[i] = FillTiers(FeaturesOfIndex(i));
    return all;
}
constinit const std::array<KernelTable, kTableCount> g_allTables = MakeAllTables();

}  // namespace

const KernelTable& ChooseKernels(CpuFeatures features) {
    return g_allTables[IndexOfFeatures(features)];
}

CpuFeatures ProcessKernelFeatures() {
    return DetectKernelFeatures() & CpuMaskFromEnvironment();
}

constinit std::atomic<const KernelTable*> g_kernels{&g_allTables[0]};

namespace {
// The process's table, chosen once when the module loads.
const KernelTable* const g_kernelsAtLoad = [] {
    const KernelTable* chosen = &ChooseKernels(ProcessKernelFeatures());
    g_kernels.store(chosen, std::memory_order_release);
    return chosen;
}();
}  // namespace

void SetKernelMask(CpuFeatures mask) {
    g_kernels.store(&ChooseKernels(DetectKernelFeatures() & mask), std::memory_order_release);
}

void ResetKernelMask() {
    g_kernels.store(g_kernelsAtLoad, std::memory_order_release);
}
