// The KernelTable: one variant of every dispatched kernel and the brush stamps, all chosen together
// from one feature set by ChooseKernels. The process runs one table, Kernels(), chosen when the
// module loads; filters only read it.
#pragma once

#include <atomic>

#include "kernels/brush.h"
#include "kernels/c/composite_c.h"
#include "kernels/c/kernels_c.h"
#include "kernels/composite_rows.h"
#include "kernels/cpu_features.h"
#include "kernels/prepared_blocks.h"
#include "kernels/weighted_rows.h"
#include "platform/win32/types.h"

// Copies n bytes from src to dst (the buffers do not overlap); returns dst.
using CopySpanFn = void* (*)(void* dst, const void* src, DWORD n);
// Blends width*height contiguous BGRA pixels of src onto dst by each source pixel's alpha.
using BlendSourceAlphaFn = void (*)(const void* src, void* dst, LONG width, LONG height);
// Writes value over floor(n / 4) 32-bit words from dst; 1-3 trailing bytes keep their contents.
using FillSpanFn = void (*)(void* dst, DWORD value, DWORD n);
// Paints one brush imprint centred on column x, row y, clipped to the canvas (see brush.h).
using StampFn = void (*)(BYTE* canvas, LONGLONG x, LONGLONG y, const Brush& brush);
using Yuy2ToRgb32RowsFn = void (*)(const void*, void*, const void*, LONG, LONG, LONG);
using Rgb32ToYuy2RowsFn = void (*)(const void*, void*, LONG, LONG, LONG, LONG);
using ColorKeyCopyFn = void (*)(const void*, void*, LONG, LONG, LONG, LONG, DWORD);
using BlendConstantAlphaFn = void (*)(const void*, void*, LONG, LONG, LONG);
using CopyRowFastFn = void (*)(void* dst, const void* src, DWORD n);
using CopyRowsFn = void (*)(LONG rows, void* dst, LONG dstStride, const void* src, LONG srcStride);

constexpr int kBrushKinds = 5;  // brush kinds 0..4 use slots 4..8

// The defaults are the scalar twins: the table for a processor with none of the feature bits.
// Tables are constant once chosen, so a reader holding one never sees it change.
struct KernelTable {
    // The numbered slots that copies, fills, the source-alpha blend and the brushes call through.
    CopySpanFn copySpan = CopySpan_C;                          // slot 1
    BlendSourceAlphaFn blendSourceAlpha = BlendSourceAlpha_C;  // slot 2
    FillSpanFn fillSpan = FillSpan_C;                          // slot 3
    // Slots 4..8: slot 4 + brush kind. The stamps have no tiers.
    StampFn stamp[kBrushKinds] = {StampRound, StampSquare, StampSquare, StampSpray, StampSquare};

    // The conversions, the key and constant blend and the output row copies.
    Yuy2ToRgb32RowsFn yuy2ToRgb32Rows = Yuy2ToRgb32Rows_C;
    Rgb32ToYuy2RowsFn rgb32ToYuy2Rows = Rgb32ToYuy2Rows_C;
    ColorKeyCopyFn colorKeyCopy = ColorKeyCopy_C;
    BlendConstantAlphaFn blendConstantAlpha = BlendConstantAlpha_C;
    CopyRowFastFn copyRowFast = CopyRowFast_C;
    CopyRowsFn copyRows = CopyRows_C;
    // CopyRows with non-temporal stores where the tier has them, unfenced (FenceStreamedStores).
    CopyRowsFn copyRowsStreamed = CopyRows_C;
    // The fused compositing rows (composite_rows.h) and the prepared-block row.
    CompositeKeyedRowFn compositeKeyedRow = CompositeKeyedRow_C;
    CompositeAlphaRowFn compositeAlphaRow = CompositeAlphaRow_C;
    CompositePreparedRowsFn compositePreparedRows = CompositePreparedRows_C;
    // The weighted row (weighted_rows.h), and whether images blended at a constant opacity are
    // drawn from their weighted rows: only where that tier's weighted row beats its keyed row.
    CompositeWeightedRowFn compositeWeightedRow = CompositeWeightedRow_C;
    bool weightedImages = false;

    // The stamp of a brush kind, or null for a kind outside 0..4 (there is no slot for it).
    StampFn Stamp(LONG kind) const {
        return kind >= 0 && kind < kBrushKinds ? stamp[kind] : nullptr;
    }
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

// The table for a feature set: the scalar twins, raised tier by tier (bits other than
// kKernelFeatureBits are ignored). The tables for every combination are made at compile time, so
// the reference stays valid for the life of the process. The caller masks the features by what
// this processor runs: DetectKernelFeatures().
const KernelTable& ChooseKernels(CpuFeatures features);

// The features the process's table is chosen for: DetectKernelFeatures() & QX_CPU_MASK.
CpuFeatures ProcessKernelFeatures();

// The process's table. It holds the scalar twins until the module's load-time initialiser chooses
// the table for ProcessKernelFeatures(); creating a filter changes nothing. Acquire pairs with the
// store that chose it, although every table is constant data.
extern std::atomic<const KernelTable*> g_kernels;
inline const KernelTable& Kernels() {
    return *g_kernels.load(std::memory_order_acquire);
}

// For tests and benchmarks that pit tiers against each other: the process's table becomes the one
// for DetectKernelFeatures() & mask; ResetKernelMask() returns to the table chosen at load. Calls
// on other threads meanwhile run a complete kernel of either table (the same bytes).
void SetKernelMask(CpuFeatures mask);
void ResetKernelMask();

// Calls through the process's table. StampEntry: the stamp of a brush kind, or null for a kind
// without a slot.
inline StampFn StampEntry(LONG kind) {
    return Kernels().Stamp(kind);
}
inline void* CopySpan(void* dst, const void* src, DWORD n) {
    return Kernels().copySpan(dst, src, n);
}
inline void FillSpan(void* dst, DWORD value, DWORD n) {
    Kernels().fillSpan(dst, value, n);
}
