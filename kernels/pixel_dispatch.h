// Internal: the chosen variants of the pixel kernels that sit outside the KernelTable (conversions,
// key, constant blend). Same results in every tier; only speed differs. Filled with the scalar
// twins at compile time, upgraded at load and by every InitKernelTable.
#pragma once

#include <atomic>

#include "kernels/cpu_features.h"
#include "platform/win32/types.h"

using Yuy2ToRgb32RowsFn = void (*)(const void*, void*, const void*, LONG, LONG, LONG);
using Rgb32ToYuy2RowsFn = void (*)(const void*, void*, LONG, LONG, LONG, LONG);
using ColorKeyCopyFn = void (*)(const void*, void*, LONG, LONG, LONG, LONG, DWORD);
using BlendConstantAlphaFn = void (*)(const void*, void*, LONG, LONG, LONG);

struct PixelDispatch {
    std::atomic<Yuy2ToRgb32RowsFn> yuy2ToRgb32Rows;
    std::atomic<Rgb32ToYuy2RowsFn> rgb32ToYuy2Rows;
    std::atomic<ColorKeyCopyFn> colorKeyCopy;
    std::atomic<BlendConstantAlphaFn> blendConstantAlpha;
};

extern PixelDispatch g_pixelDispatch;

// Writes the variants the features allow: AVX2 with kCpuAvx2, else SSE2 with kCpuSse2, else C;
// the two conversions take their AVX512 variants with kCpuAvx512.
void SelectPixelKernels(CpuFeatures features);

template <typename Fn>
inline Fn Pick(const std::atomic<Fn>& entry) {
    return entry.load(std::memory_order_relaxed);
}
