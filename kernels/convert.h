// The input stage, the output stage's row copies and the YUY2 <-> BGRA colour conversions
// (ITU-R BT.601, studio range, fixed point: docs/fixed-point.md).
#pragma once

#include "platform/win32/types.h"

// The YUY2 macropixel of black: bytes Y 16, Cb 128, Y 16, Cr 128.
constexpr DWORD Yuy2Black = 0x80108010;

// Places a w x h picture of bitsPerPixel bits centred in the W x H work frame (stride W * B bytes,
// B = bitsPerPixel / 8) and fills the borders with `fill`: the left border is even, the odd extra
// row goes to the bottom, a taller input loses its top h - H rows. A wider input (w > W) keeps its
// leftmost W pixels. Returns 0.
int InputToWorkFrame(void* work, const void* src, LONG W, LONG H, LONG w, LONG h, int bitsPerPixel,
                     DWORD fill);
// The same for work rows rowBegin..rowEnd - 1 only (clipped to 0..H): what InputToWorkFrame writes
// there, so a frame can be brought in band by band.
void InputRowsToWorkFrame(void* work, const void* src, LONG W, LONG H, LONG w, LONG h,
                          int bitsPerPixel, DWORD fill, LONG rowBegin, LONG rowEnd);

// Copies min(|srcStride|, |dstStride|) bytes of each of `rows` rows as CopyRowFast does; the rest
// of a wider destination row keeps its bytes. rows <= 0 copies nothing.
void CopyRows(LONG rows, void* dst, LONG dstStride, const void* src, LONG srcStride);
// CopyRows with non-temporal stores (past the caches, without first reading the destination's
// lines) where the processor has them, for a destination that this process writes once and does
// not read back. The stores are not fenced: call FenceStreamedStores() after the last such call
// and before another thread may read the rows.
void CopyRowsStreamed(LONG rows, void* dst, LONG dstStride, const void* src, LONG srcStride);
// Orders every non-temporal store made so far before any later store (the ring-buffer or sample
// hand-over that tells another thread the rows are there).
void FenceStreamedStores();
// The output stage's row copy, in the variant chosen with the other kernels (identical bytes every
// way).
void CopyRowFast(void* dst, const void* src, DWORD n);

// Converts YUY2 rows from src until srcEnd (a whole number of srcStride steps; otherwise nothing)
// into BGRA rows with A = 255: rowBytes bytes in, 2 * rowBytes bytes out per row. Chroma is sited
// on the even pixels; an odd pixel averages its pair's chroma with the next pair's, except at the
// row end. rowBytes: a multiple of 8, at least 16.
void Yuy2ToRgb32Rows(const void* src, void* dst, const void* srcEnd, LONG srcStride, LONG dstStride,
                     LONG rowBytes);
// Converts `height` rows of `width` BGRA pixels (alpha ignored) into YUY2; width even, at least 2.
void Rgb32ToYuy2Rows(const void* src, void* dst, LONG srcStride, LONG dstStride, LONG width,
                     LONG height);
// The YUY2 macropixel (Y0 in the low byte, Cr in the high byte) of a COLORREF 0x00BBGGRR.
DWORD ColorToYuy2(COLORREF color);
