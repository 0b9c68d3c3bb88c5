// YUY2 <-> BGRA with AVX2, sixteen pixels per step. Same bytes as the scalar twins, by the exact
// reformulations of docs/fixed-point.md ("The AVX2 and AVX-512 forms"): sums at four times scale
// whose high words are the shifted results, one luma term shared by B, G and R, one Q per pixel
// pair, and an unsigned high multiply that rounds the chroma like the twin's >> 16. Byte shuffles
// stay within 128-bit lanes; cross-lane permutes (two per YUY2 step, one per BGRA step) put the
// lanes in pixel order.
#include <immintrin.h>

#include "kernels/c/kernels_c.h"
#include "kernels/row_loops.h"
#include "kernels/x86/convert_avx2_steps.h"
#include "kernels/x86/kernels_x86.h"

namespace {

inline __m256i Load(const BYTE* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}
inline void Store(BYTE* p, __m256i v) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
}
// Pixels [0, bulk), bulk a multiple of 16; reads the 4 bytes after each block (the next pair).
void Yuy2ToRgb32Bulk(const BYTE* s, BYTE* d, size_t bulk) {
    const Yuy2Constants k;
    for (size_t p = 0; p < bulk; p += 16, s += 32, d += 64) {
        const Bgra32 out = SixteenPixelsToBgra(k, Load(s), Load(s + 4));
        Store(d, out.low);
        Store(d + 32, out.high);
    }
}

// The last sixteen pixels of a row (s, d at pixel pixels - 16): next is v moved down one pair, the
// last pair kept. Rewrites pixels the bulk may have written, with the same bytes.
void Yuy2ToRgb32LastSixteen(const BYTE* s, BYTE* d) {
    const __m256i v = Load(s);
    const Bgra32 out = SixteenPixelsToBgra(
        Yuy2Constants{}, v,
        _mm256_permutevar8x32_epi32(v, _mm256_setr_epi32(1, 2, 3, 4, 5, 6, 7, 7)));
    Store(d, out.low);
    Store(d + 32, out.high);
}

// Pairs [0, bulk), bulk a multiple of 8.
void Rgb32ToYuy2Bulk(const BYTE* s, BYTE* d, size_t bulk) {
    const BgraConstants k;
    for (size_t p = 0; p < bulk; p += 8, s += 64, d += 32) {
        Store(d, SixteenPixelsToYuy2(k, Load(s), Load(s + 32)));
    }
}

}  // namespace

void Yuy2ToRgb32Rows_AVX2(const void* src, void* dst, const void* srcEnd, LONG srcStride,
                          LONG dstStride, LONG rowBytes) {
    if (rowBytes < 4) return;
    const size_t pixels = static_cast<size_t>(rowBytes / 4) * 2;
    ForEachRow(src, dst, RowsUntil(src, srcEnd, srcStride), srcStride, dstStride,
               [&](const BYTE* s, BYTE* d) {
                   SplitRow<16, 2>(
                       pixels, [&](size_t bulk) { Yuy2ToRgb32Bulk(s, d, bulk); },
                       [&](size_t from) {
                           // A vector step over the last sixteen pixels where the row has them,
                           // else the scalar twin.
                           if (pixels >= 16) {
                               Yuy2ToRgb32LastSixteen(s + 2 * (pixels - 16), d + 4 * (pixels - 16));
                           } else {
                               Yuy2ToRgb32Row_C(s, d, from, pixels);
                           }
                       });
               });
}

void Rgb32ToYuy2Rows_AVX2(const void* src, void* dst, LONG srcStride, LONG dstStride, LONG width,
                          LONG height) {
    if (width < 2 || height <= 0) return;
    const size_t pairs = static_cast<size_t>(width / 2);
    ForEachRow(
        src, dst, static_cast<size_t>(height), srcStride, dstStride, [&](const BYTE* s, BYTE* d) {
            SplitRow<8>(
                pairs, [&](size_t bulk) { Rgb32ToYuy2Bulk(s, d, bulk); },
                [&](size_t from) { Rgb32ToYuy2Row_C(s + 8 * from, d + 4 * from, pairs - from); });
        });
}
