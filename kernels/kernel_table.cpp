#include "kernels/kernel_table.h"

#include <cstring>

#include "kernels/brush.h"
#include "kernels/c/kernels_c.h"
#include "kernels/pixel_dispatch.h"
#include "kernels/x86/kernels_x86.h"

namespace {

// The table's contents before any filter exists: the C library's memcpy as CopySpan.
void* CopySpanMemcpy(void* dst, const void* src, DWORD n) {
    return std::memcpy(dst, src, n);
}

}  // namespace

constinit KernelTable g_kernelTable = {
    CopySpanMemcpy,
    BlendSourceAlpha_SSE2,
    FillSpan_C,
    {StampRound, StampSquare, StampSquare, StampSpray, StampSquare},
};

constinit PixelDispatch g_pixelDispatch = {
    Yuy2ToRgb32Rows_C,
    Rgb32ToYuy2Rows_C,
    ColorKeyCopy_C,
    BlendConstantAlpha_C,
};

void SelectPixelKernels(CpuFeatures f) {
    const auto store = [](auto& entry, auto fn) { entry.store(fn, std::memory_order_relaxed); };
    if (f & kCpuAvx2) {
        store(g_pixelDispatch.yuy2ToRgb32Rows, Yuy2ToRgb32Rows_AVX2);
        store(g_pixelDispatch.rgb32ToYuy2Rows, Rgb32ToYuy2Rows_AVX2);
        store(g_pixelDispatch.colorKeyCopy, ColorKeyCopy_AVX2);
        store(g_pixelDispatch.blendConstantAlpha, BlendConstantAlpha_AVX2);
    } else if (f & kCpuSse2) {
        store(g_pixelDispatch.yuy2ToRgb32Rows, Yuy2ToRgb32Rows_SSE2);
        store(g_pixelDispatch.rgb32ToYuy2Rows, Rgb32ToYuy2Rows_SSE2);
        store(g_pixelDispatch.colorKeyCopy, ColorKeyCopy_SSE2);
        store(g_pixelDispatch.blendConstantAlpha, BlendConstantAlpha_SSE2);
    } else {
        store(g_pixelDispatch.yuy2ToRgb32Rows, Yuy2ToRgb32Rows_C);
        store(g_pixelDispatch.rgb32ToYuy2Rows, Rgb32ToYuy2Rows_C);
        store(g_pixelDispatch.colorKeyCopy, ColorKeyCopy_C);
        store(g_pixelDispatch.blendConstantAlpha, BlendConstantAlpha_C);
    }
    // The conversions have a wider tier still.
    if (f & kCpuAvx512) {
        store(g_pixelDispatch.yuy2ToRgb32Rows, Yuy2ToRgb32Rows_AVX512);
        store(g_pixelDispatch.rgb32ToYuy2Rows, Rgb32ToYuy2Rows_AVX512);
    }
}

void InitKernelTableWithMask(CpuFeatures mask) {
    const CpuFeatures f = DetectKernelFeatures() & mask;
    // The rule picks the kind of copy; kCpuAvx2 only picks its wider registers.
    const bool avx2 = (f & kCpuAvx2) != 0;
    CopySpanFn copy = CopySpan_C;
    if (f & kCpuIntegerSse) {
        copy = avx2 ? CopySpanStream_AVX2 : CopySpanStream_SSE2;
    } else if (f & kCpuMmx) {
        copy = avx2 ? CopySpan_AVX2 : CopySpan_SSE2;
    }
    g_kernelTable.copySpan.store(copy, std::memory_order_relaxed);
    // Without kCpuSse the entry holds the block fill: its initial value, and what a masked call
    // must restore after an earlier call installed the wide fill.
    g_kernelTable.fillSpan.store((f & kCpuSse) ? FillSpan_SSE2 : FillSpan_C,
                                 std::memory_order_relaxed);

    BlendSourceAlphaFn blend = BlendSourceAlpha_C;
    if (f & kCpuAvx2) {
        blend = BlendSourceAlpha_AVX2;
    } else if (f & kCpuSse2) {
        blend = BlendSourceAlpha_SSE2;
    }
    g_kernelTable.blendSourceAlpha.store(blend, std::memory_order_relaxed);
    SelectPixelKernels(f);
}

void InitKernelTable() {
    InitKernelTableWithMask(CpuMaskFromEnvironment());
}

namespace {
// At load the kernels outside the table already take the best tier (masked by QX_CPU_MASK); the
// table itself keeps its initial contents until the first InitKernelTable.
const bool g_pixelKernelsSelected = [] {
    SelectPixelKernels(DetectKernelFeatures() & CpuMaskFromEnvironment());
    return true;
}();
}  // namespace
