// The x86_64 variants. SSE2 is the x86_64 baseline; the AVX2 functions may only be called when
// DetectAvx2() is true (their translation units are compiled with -mavx2), the AVX512 ones only
// when DetectAvx512() is true. Each produces the same bytes as its scalar twin in kernels/c/.
#pragma once

#include <cstddef>

#include "platform/win32/types.h"

// The block copy: spans from 71 bytes (64 + 7) on move 64-byte blocks after aligning the
// destination (from 16 KiB on, `rep movsb` where that is fast); shorter spans take the plain copy.
void* CopySpan_SSE2(void* dst, const void* src, DWORD n);
// The same, but spans from StreamThreshold() on are written with non-temporal (cache-bypassing)
// stores and one store fence.
void* CopySpanStream_SSE2(void* dst, const void* src, DWORD n);
// Both with 128-byte blocks of 32-byte registers; the table takes them in place of the SSE2
// ones when AVX2 is usable.
void* CopySpan_AVX2(void* dst, const void* src, DWORD n);
void* CopySpanStream_AVX2(void* dst, const void* src, DWORD n);
// The bulk of those copies, for n >= 32: Cached with ordinary stores, Streamed with non-temporal
// stores that the caller must fence (_mm_sfence) before anything else reads the destination.
void CopyCached_SSE2(void* dst, const void* src, size_t n);
void CopyStreamed_SSE2(void* dst, const void* src, size_t n);
void CopyCached_AVX2(void* dst, const void* src, size_t n);
void CopyStreamed_AVX2(void* dst, const void* src, size_t n);
// The wide fill: 64-byte blocks as four 16-byte stores. Any destination alignment works.
void FillSpan_SSE2(void* dst, DWORD value, DWORD n);
// The output stage's row copies (CopyRowFast, CopyRows): rows of at least 64 bytes by the block
// copies above (ordinary stores), or, in the Stream variants, calls of StreamThreshold() bytes or
// more with non-temporal stores and one fence. Shorter rows take the plain word copy.
void CopyRowFast_SSE2(void* dst, const void* src, DWORD n);
void CopyRowFastStream_SSE2(void* dst, const void* src, DWORD n);
void CopyRowFast_AVX2(void* dst, const void* src, DWORD n);
void CopyRowFastStream_AVX2(void* dst, const void* src, DWORD n);
void CopyRows_SSE2(LONG rows, void* dst, LONG dstStride, const void* src, LONG srcStride);
void CopyRowsStream_SSE2(LONG rows, void* dst, LONG dstStride, const void* src, LONG srcStride);
void CopyRows_AVX2(LONG rows, void* dst, LONG dstStride, const void* src, LONG srcStride);
void CopyRowsStream_AVX2(LONG rows, void* dst, LONG dstStride, const void* src, LONG srcStride);
// Rows of at least 64 bytes with non-temporal stores whatever their total, and no fence: the
// caller fences once after the last call whose rows another thread may read.
void CopyRowsStreamedUnfenced_SSE2(LONG rows, void* dst, LONG dstStride, const void* src,
                                   LONG srcStride);
void CopyRowsStreamedUnfenced_AVX2(LONG rows, void* dst, LONG dstStride, const void* src,
                                   LONG srcStride);

void Yuy2ToRgb32Rows_SSE2(const void* src, void* dst, const void* srcEnd, LONG srcStride,
                          LONG dstStride, LONG rowBytes);
void Yuy2ToRgb32Rows_AVX2(const void* src, void* dst, const void* srcEnd, LONG srcStride,
                          LONG dstStride, LONG rowBytes);
// 32 pixels per step; row tails with masked loads and stores.
void Yuy2ToRgb32Rows_AVX512(const void* src, void* dst, const void* srcEnd, LONG srcStride,
                            LONG dstStride, LONG rowBytes);
void Rgb32ToYuy2Rows_SSE2(const void* src, void* dst, LONG srcStride, LONG dstStride, LONG width,
                          LONG height);
void Rgb32ToYuy2Rows_AVX2(const void* src, void* dst, LONG srcStride, LONG dstStride, LONG width,
                          LONG height);
void Rgb32ToYuy2Rows_AVX512(const void* src, void* dst, LONG srcStride, LONG dstStride, LONG width,
                            LONG height);

void ColorKeyCopy_SSE2(const void* src, void* dst, LONG srcSkip, LONG dstSkip, LONG width,
                       LONG height, DWORD key);
void ColorKeyCopy_AVX2(const void* src, void* dst, LONG srcSkip, LONG dstSkip, LONG width,
                       LONG height, DWORD key);
void BlendConstantAlpha_SSE2(const void* src, void* dst, LONG width, LONG height, LONG alpha);
void BlendConstantAlpha_AVX2(const void* src, void* dst, LONG width, LONG height, LONG alpha);
void BlendSourceAlpha_SSE2(const void* src, void* dst, LONG width, LONG height);
void BlendSourceAlpha_AVX2(const void* src, void* dst, LONG width, LONG height);
