// YUY2 <-> BGRA with AVX-512 (F, BW, VBMI, VNNI): 32 pixels per step, byte shuffles (vpermb,
// vpermt2b) in place of unpack chains, multiply-accumulates (vpdpwssd, vpdpbusd) in place of
// multiply-then-add, and masked loads and stores for the row tails. Same bytes as the scalar twins;
// constants in docs/fixed-point.md.
#include <immintrin.h>

#include "kernels/c/kernels_c.h"
#include "kernels/row_loops.h"
#include "kernels/x86/convert_avx512_steps.h"
#include "kernels/x86/kernels_x86.h"

namespace {

// Pixels [0, bulk), bulk a multiple of 32; reads the 4 bytes after each block (the next pair).
void Yuy2ToRgb32Bulk(const BYTE* s, BYTE* d, size_t bulk) {
    for (size_t p = 0; p < bulk; p += 32, s += 64, d += 128) {
        const Bgra64 out = ThirtyTwoPixelsToBgra(_mm512_loadu_si512(s), _mm512_loadu_si512(s + 4));
        _mm512_storeu_si512(d, out.low);
        _mm512_storeu_si512(d + 64, out.high);
    }
}

// The last 2..32 pixels of a row (an even count), with masked loads and stores: no byte outside
// the row is read or written.
void Yuy2ToRgb32Tail(const BYTE* s, BYTE* d, size_t pixels) {
    const size_t pairs = pixels / 2;
    const __m512i v = _mm512_maskz_loadu_epi32(LowDwords(pairs), s);
    const __m512i next = _mm512_mask_loadu_epi32(v, LowDwords(pairs - 1), s + 4);
    const Bgra64 out = ThirtyTwoPixelsToBgra(v, next);
    _mm512_mask_storeu_epi32(d, LowDwords(pixels), out.low);
    _mm512_mask_storeu_epi32(d + 64, LowDwords(pixels > 16 ? pixels - 16 : 0), out.high);
}

// Pairs [0, bulk), bulk a multiple of 16.
void Rgb32ToYuy2Bulk(const BYTE* s, BYTE* d, size_t bulk) {
    for (size_t k = 0; k < bulk; k += 16, s += 128, d += 64) {
        _mm512_storeu_si512(
            d, ThirtyTwoPixelsToYuy2(_mm512_loadu_si512(s), _mm512_loadu_si512(s + 64)));
    }
}

// The last 1..15 pairs of a row, with masked loads and stores.
void Rgb32ToYuy2Tail(const BYTE* s, BYTE* d, size_t pairs) {
    const size_t pixels = 2 * pairs;
    const __m512i a = _mm512_maskz_loadu_epi32(LowDwords(pixels), s);
    const __m512i b = _mm512_maskz_loadu_epi32(LowDwords(pixels > 16 ? pixels - 16 : 0), s + 64);
    _mm512_mask_storeu_epi32(d, LowDwords(pairs), ThirtyTwoPixelsToYuy2(a, b));
}

}  // namespace

void Yuy2ToRgb32Rows_AVX512(const void* src, void* dst, const void* srcEnd, LONG srcStride,
                            LONG dstStride, LONG rowBytes) {
    if (rowBytes < 4) return;
    const size_t pixels = static_cast<size_t>(rowBytes / 4) * 2;
    ForEachRow(
        src, dst, RowsUntil(src, srcEnd, srcStride), srcStride, dstStride,
        [&](const BYTE* s, BYTE* d) {
            SplitRow<32, 2>(
                pixels, [&](size_t bulk) { Yuy2ToRgb32Bulk(s, d, bulk); },
                [&](size_t from) { Yuy2ToRgb32Tail(s + 2 * from, d + 4 * from, pixels - from); });
        });
}

void Rgb32ToYuy2Rows_AVX512(const void* src, void* dst, LONG srcStride, LONG dstStride, LONG width,
                            LONG height) {
    if (width < 2 || height <= 0) return;
    const size_t pairs = static_cast<size_t>(width / 2);
    ForEachRow(
        src, dst, static_cast<size_t>(height), srcStride, dstStride, [&](const BYTE* s, BYTE* d) {
            SplitRow<16>(
                pairs, [&](size_t bulk) { Rgb32ToYuy2Bulk(s, d, bulk); },
                [&](size_t from) { Rgb32ToYuy2Tail(s + 8 * from, d + 4 * from, pairs - from); });
        });
}
