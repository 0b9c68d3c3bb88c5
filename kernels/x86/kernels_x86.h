// The x86_64 variants. SSE2 is the x86_64 baseline; the AVX2 functions may only be called when
// DetectAvx2() is true (their translation units are compiled with -mavx2). Each produces the same
// bytes as its scalar twin in kernels/c/.
#pragma once

#include "kernels/cpu_features.h"
#include "platform/win32/types.h"

// The block copy: spans from 71 bytes (64 + 7) on move 64-byte blocks after aligning the
// destination; shorter spans take the plain copy.
void* CopySpan_SSE2(void* dst, const void* src, DWORD n);
// The same with source prefetches ahead of the blocks and non-temporal (cache-bypassing) stores.
void* CopySpanStream_SSE2(void* dst, const void* src, DWORD n);
// The wide fill: 64-byte blocks as four 16-byte stores. Any destination alignment works.
void FillSpan_SSE2(void* dst, DWORD value, DWORD n);
// The output stage's row copy with the methods `features` allows (kCpuSse: 128-byte non-temporal
// blocks for 16-byte aligned operands; kCpuMmx: 64-byte blocks for 8-byte aligned operands).
void CopyRowFastWith(CpuFeatures features, void* dst, const void* src, DWORD n);

void Yuy2ToRgb32Rows_SSE2(const void* src, void* dst, const void* srcEnd, LONG srcStride,
                          LONG dstStride, LONG rowBytes);
void Yuy2ToRgb32Rows_AVX2(const void* src, void* dst, const void* srcEnd, LONG srcStride,
                          LONG dstStride, LONG rowBytes);
void Rgb32ToYuy2Rows_SSE2(const void* src, void* dst, LONG srcStride, LONG dstStride, LONG width,
                          LONG height);
void Rgb32ToYuy2Rows_AVX2(const void* src, void* dst, LONG srcStride, LONG dstStride, LONG width,
                          LONG height);

void ColorKeyCopy_SSE2(const void* src, void* dst, LONG srcSkip, LONG dstSkip, LONG width,
                       LONG height, DWORD key);
void ColorKeyCopy_AVX2(const void* src, void* dst, LONG srcSkip, LONG dstSkip, LONG width,
                       LONG height, DWORD key);
void BlendConstantAlpha_SSE2(const void* src, void* dst, LONG width, LONG height, LONG alpha);
void BlendConstantAlpha_AVX2(const void* src, void* dst, LONG width, LONG height, LONG alpha);
void BlendSourceAlpha_SSE2(const void* src, void* dst, LONG width, LONG height);
void BlendSourceAlpha_AVX2(const void* src, void* dst, LONG width, LONG height);
