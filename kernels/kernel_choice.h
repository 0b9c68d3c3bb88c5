// Kernel selection in one place: ChooseKernels (kernel_choice.cpp) picks every kernel variant of
// the process from one feature set, the scalar twins first and then tier by tier. InitKernelTable
// copies its picks into the KernelTable's slots and publishes the rest as the live choice that the
// kernels outside the table (conversions, key, constant blend, output row copies) call through.
#pragma once

#include <atomic>

#include "kernels/c/composite_c.h"
#include "kernels/c/kernels_c.h"
#include "kernels/composite_rows.h"
#include "kernels/cpu_features.h"
#include "kernels/kernel_table.h"
#include "kernels/prepared_blocks.h"
#include "platform/win32/types.h"

using Yuy2ToRgb32RowsFn = void (*)(const void*, void*, const void*, LONG, LONG, LONG);
using Rgb32ToYuy2RowsFn = void (*)(const void*, void*, LONG, LONG, LONG, LONG);
using ColorKeyCopyFn = void (*)(const void*, void*, LONG, LONG, LONG, LONG, DWORD);
using BlendConstantAlphaFn = void (*)(const void*, void*, LONG, LONG, LONG);
using CopyRowFastFn = void (*)(void* dst, const void* src, DWORD n);
using CopyRowsFn = void (*)(LONG rows, void* dst, LONG dstStride, const void* src, LONG srcStride);

// One variant of every dispatched kernel. The defaults are the scalar twins: the choice for a
// processor with none of the feature bits. Choices are immutable once made, so a reader holding
// one never sees it change.
struct KernelChoice {
    // Copied into the KernelTable's slots 1..3 by InitKernelTable; everyone else reads them
    // through the table (the stamp slots have no tiers and are not chosen).
    CopySpanFn copySpan = CopySpan_C;
    BlendSourceAlphaFn blendSourceAlpha = BlendSourceAlpha_C;
    FillSpanFn fillSpan = FillSpan_C;
    // Called through ChosenKernels().
    Yuy2ToRgb32RowsFn yuy2ToRgb32Rows = Yuy2ToRgb32Rows_C;
    Rgb32ToYuy2RowsFn rgb32ToYuy2Rows = Rgb32ToYuy2Rows_C;
    ColorKeyCopyFn colorKeyCopy = ColorKeyCopy_C;
    BlendConstantAlphaFn blendConstantAlpha = BlendConstantAlpha_C;
    CopyRowFastFn copyRowFast = CopyRowFast_C;
    CopyRowsFn copyRows = CopyRows_C;
    // The fused compositing rows (composite_rows.h).
    CompositeKeyedRowFn compositeKeyedRow = CompositeKeyedRow_C;
    CompositeAlphaRowFn compositeAlphaRow = CompositeAlphaRow_C;
    CompositePreparedRowFn compositePreparedRow = CompositePreparedRow_C;
};

// The feature bits that pick kernels, lowest tier first, with the names tests print.
struct KernelFeatureBit {
    CpuFeatures bit;
    const char* name;
};
inline constexpr KernelFeatureBit kKernelFeatureBits[] = {
    {kCpuMmx, "MMX"},   {kCpuIntegerSse, "ISSE"}, {kCpuSse, "SSE"},
    {kCpuSse2, "SSE2"}, {kCpuAvx2, "AVX2"},       {kCpuAvx512, "AVX512"},
};
inline constexpr int kKernelFeatureCount = sizeof kKernelFeatureBits / sizeof kKernelFeatureBits[0];

// The processor generations the selection raises through, each with every bit of the one before:
// what benchmarks compare (x86_64 always has the SSE2 tier).
struct KernelTier {
    const char* name;
    CpuFeatures features;
};
inline constexpr KernelTier kKernelTiers[] = {
    {"C", 0},
    {"SSE2", kCpuMmx | kCpuIntegerSse | kCpuSse | kCpuSse2},
    {"AVX2", kCpuMmx | kCpuIntegerSse | kCpuSse | kCpuSse2 | kCpuAvx2},
    {"AVX512", kCpuMmx | kCpuIntegerSse | kCpuSse | kCpuSse2 | kCpuAvx2 | kCpuAvx512},
};

// The choice ChooseKernels makes for a feature set (bits other than kKernelFeatureBits are
// ignored). The caller masks the features by what this processor runs: DetectKernelFeatures().
const KernelChoice& KernelsFor(CpuFeatures features);

// The live choice: the scalar twins until the module's load-time initialiser publishes the choice
// for DetectKernelFeatures() & QX_CPU_MASK; every InitKernelTable publishes again. Acquire pairs
// with the publishing store, although every choice is constant data.
extern std::atomic<const KernelChoice*> g_chosenKernels;
inline const KernelChoice& ChosenKernels() {
    return *g_chosenKernels.load(std::memory_order_acquire);
}
