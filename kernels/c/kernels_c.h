// The portable scalar twins: the reference every instruction-set variant must match byte for byte.
// Each follows the fixed-point steps of its vector twins exactly (see docs/fixed-point.md).
#pragma once

#include <cstddef>

#include "platform/win32/types.h"

// --- copies and fills ---
// The plain copy: bytes for n <= 3, else n/4 words, one 16-bit word if bit 1 of n, one byte if bit
// 0.
void* CopySpan_C(void* dst, const void* src, DWORD n);
// The block fill: n/64 blocks of eight 8-byte stores of the doubled value, then the remaining whole
// words one at a time.
void FillSpan_C(void* dst, DWORD value, DWORD n);
// The output stage's plain row copy: n/4 words, then n mod 4 bytes.
void CopyRowFast_C(void* dst, const void* src, DWORD n);
// CopyRowFast_C over `rows` rows (none for rows <= 0), min(|srcStride|, |dstStride|) bytes each.
void CopyRows_C(LONG rows, void* dst, LONG dstStride, const void* src, LONG srcStride);

// --- colour conversions (row pieces, then whole calls) ---
// Converts pixels [first, pixels) of one YUY2 row of `pixels` pixels (even) into BGRA. The row end
// decides the last pixel's chroma, so a piece always knows the whole row's length.
void Yuy2ToRgb32Row_C(const BYTE* src, BYTE* dst, size_t first, size_t pixels);
void Yuy2ToRgb32Rows_C(const void* src, void* dst, const void* srcEnd, LONG srcStride,
                       LONG dstStride, LONG rowBytes);
// Converts `pairs` BGRA pixel pairs into YUY2 macropixels.
void Rgb32ToYuy2Row_C(const BYTE* src, BYTE* dst, size_t pairs);
void Rgb32ToYuy2Rows_C(const void* src, void* dst, LONG srcStride, LONG dstStride, LONG width,
                       LONG height);

// --- key and blends (spans of contiguous pixels, then whole calls) ---
void ColorKeySpan_C(const BYTE* src, BYTE* dst, size_t pixels, DWORD key);
void ColorKeyCopy_C(const void* src, void* dst, LONG srcSkip, LONG dstSkip, LONG width, LONG height,
                    DWORD key);
void BlendConstantAlphaSpan_C(const BYTE* src, BYTE* dst, size_t pixels, LONG alpha);
void BlendConstantAlpha_C(const void* src, void* dst, LONG width, LONG height, LONG alpha);
void BlendSourceAlphaSpan_C(const BYTE* src, BYTE* dst, size_t pixels);
void BlendSourceAlpha_C(const void* src, void* dst, LONG width, LONG height);
