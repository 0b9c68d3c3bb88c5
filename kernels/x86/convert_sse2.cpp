// YUY2 <-> BGRA with SSE2, eight pixels per step. The arithmetic gives the scalar twins' bytes
// exactly: YUY2 to BGRA forms every product and sum at 32 bits with 16-bit multiply-adds (pmaddwd);
// BGRA to YUY2 uses the exact reformulation of the AVX2 form (one Q per pair, chroma by an unsigned
// high multiply). Constants and the value ranges: docs/fixed-point.md.
#include <emmintrin.h>

#include "kernels/c/kernels_c.h"
#include "kernels/row_loops.h"
#include "kernels/x86/kernels_x86.h"

namespace {

inline __m128i Load(const BYTE* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
inline void Store(BYTE* p, __m128i v) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}
// Two 16-bit multiply-add coefficients (lo applies to the even lane, hi to the odd one) in each
// 32-bit lane.
inline __m128i Coefficients(int lo, int hi) {
    return _mm_set1_epi32(static_cast<int>((static_cast<unsigned>(hi) << 16) |
                                           (static_cast<unsigned>(lo) & 0xFFFFu)));
}

// Eight pixels from v (pairs 0-3) and next (dword k: the pair after pair k, or at the row end pair
// k itself, the scalar twin's row-end rule).
inline void EightPixelsToBgra(__m128i v, __m128i next, BYTE* d) {
    const __m128i lowByte = _mm_set1_epi32(0xFF);
    const __m128i k256 = _mm_set1_epi16(256);
    const __m128i lumaGain = Coefficients(19077, 0);
    const __m128i lumaOffset = _mm_set1_epi32(8192 - 16 * 19077);  // rounding minus the offset 16
    const __m128i toR = Coefficients(0, 13075);
    const __m128i toG = Coefficients(-3209, -6660);
    const __m128i toB = Coefficients(16525, 0);
    const __m128i opaque = _mm_set1_epi16(255);
    {
        // 32-bit lanes holding (Y, 0) as 16-bit pairs: even pixels, then odd pixels.
        const __m128i yEven = _mm_and_si128(v, lowByte);
        const __m128i yOdd = _mm_and_si128(_mm_srli_epi32(v, 16), lowByte);
        const __m128i ytEven = _mm_add_epi32(_mm_madd_epi16(yEven, lumaGain), lumaOffset);
        const __m128i ytOdd = _mm_add_epi32(_mm_madd_epi16(yOdd, lumaGain), lumaOffset);
        // (dB, dR) at twice scale, 16-bit pairs per pixel, -256..254.
        const __m128i c = _mm_srli_epi16(v, 8);
        const __m128i cNext = _mm_srli_epi16(next, 8);
        const __m128i dEven = _mm_sub_epi16(_mm_add_epi16(c, c), k256);
        const __m128i dOdd = _mm_sub_epi16(_mm_add_epi16(c, cNext), k256);
        const __m128i rE = _mm_srai_epi32(_mm_add_epi32(ytEven, _mm_madd_epi16(dEven, toR)), 14);
        const __m128i gE = _mm_srai_epi32(_mm_add_epi32(ytEven, _mm_madd_epi16(dEven, toG)), 14);
        const __m128i bE = _mm_srai_epi32(_mm_add_epi32(ytEven, _mm_madd_epi16(dEven, toB)), 14);
        const __m128i rO = _mm_srai_epi32(_mm_add_epi32(ytOdd, _mm_madd_epi16(dOdd, toR)), 14);
        const __m128i gO = _mm_srai_epi32(_mm_add_epi32(ytOdd, _mm_madd_epi16(dOdd, toG)), 14);
        const __m128i bO = _mm_srai_epi32(_mm_add_epi32(ytOdd, _mm_madd_epi16(dOdd, toB)), 14);
        // Saturating packs clamp to int16 and then to 0..255. Lane order: pixels 0 2 4 6 1 3 5 7.
        const __m128i bg = _mm_packus_epi16(_mm_packs_epi32(bE, bO), _mm_packs_epi32(gE, gO));
        const __m128i ra = _mm_packus_epi16(_mm_packs_epi32(rE, rO), opaque);
        const __m128i bgPairs = _mm_unpacklo_epi8(bg, _mm_srli_si128(bg, 8));
        const __m128i raPairs = _mm_unpacklo_epi8(ra, _mm_srli_si128(ra, 8));
        const __m128i even = _mm_unpacklo_epi16(bgPairs, raPairs);  // BGRA of pixels 0 2 4 6
        const __m128i odd = _mm_unpackhi_epi16(bgPairs, raPairs);   // BGRA of pixels 1 3 5 7
        Store(d, _mm_unpacklo_epi32(even, odd));
        Store(d + 16, _mm_unpackhi_epi32(even, odd));
    }
}

// Pixels [0, bulk) of a YUY2 row, bulk a multiple of 8; reads 4 bytes past the last block (the next
// pair's chroma), which SplitRow guarantees lie in the row.
void Yuy2ToRgb32Bulk(const BYTE* s, BYTE* d, size_t bulk) {
    for (size_t p = 0; p < bulk; p += 8, s += 16, d += 32)
        EightPixelsToBgra(Load(s), Load(s + 4), d);
}

// The last eight pixels of a row (s, d at pixel pixels - 8): next is v moved down one pair, the
// last pair kept. Rewrites pixels the bulk may have written, with the same bytes.
void Yuy2ToRgb32LastEight(const BYTE* s, BYTE* d) {
    const __m128i v = Load(s);
    EightPixelsToBgra(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(3, 3, 2, 1)), d);
}

// BGRA to YUY2 as the AVX2 form (convert_avx2.cpp, docs/fixed-point.md): luma from the words
// (B, R) and (G, alpha), one Q = ceil(19077 (Y0 + Y1 - 32) / 2^14) per pair, dB = B0 + B1 - Q and
// dR = R0 + R1 - Q (-510..510), and Cb, Cr from one unsigned high multiply of the biased
// differences: 16244 (dB + 8192) and 20531 (dR + 32768) exceed the twin's 16244 dB + 8421376 and
// 20531 dR + 8421376 by exactly 1902 and 10137 times 65536.

// Pairs [0, bulk) of a BGRA row, bulk a multiple of 4.
void Rgb32ToYuy2Bulk(const BYTE* s, BYTE* d, size_t bulk) {
    const __m128i lowBytes = _mm_set1_epi32(0x00FF00FF);
    const __m128i toLumaBR = Coefficients(3208, 8414), toLumaG = Coefficients(16519, 0);
    const __m128i lumaOffset = _mm_set1_epi32(540672);  // 16.5 * 2^15
    const __m128i pairGain = _mm_set1_epi16(19077);
    const __m128i qOffset = _mm_set1_epi32(16383 - 32 * 19077);
    const __m128i bias = Coefficients(8192, 32768);
    const __m128i chromaScale = Coefficients(16244, 20531);
    const __m128i excess = Coefficients(1902, 10137);
    for (size_t k = 0; k < bulk; k += 4, s += 32, d += 16) {
        const __m128i a = Load(s);       // pixels 0-3
        const __m128i b = Load(s + 16);  // pixels 4-7
        const __m128i brA = _mm_and_si128(a, lowBytes), gaA = _mm_srli_epi16(a, 8);
        const __m128i brB = _mm_and_si128(b, lowBytes), gaB = _mm_srli_epi16(b, 8);
        const auto luma = [&](__m128i br, __m128i ga) {
            const __m128i sum =
                _mm_add_epi32(_mm_madd_epi16(br, toLumaBR), _mm_madd_epi16(ga, toLumaG));
            return _mm_srai_epi32(_mm_add_epi32(sum, lumaOffset), 15);  // 16..235
        };
        const __m128i lumaWords = _mm_packs_epi32(luma(brA, gaA), luma(brB, gaB));  // Y0, Y1
        const __m128 fA = _mm_castsi128_ps(brA), fB = _mm_castsi128_ps(brB);
        const __m128i blueRed =  // B0 + B1, R0 + R1
            _mm_add_epi16(_mm_castps_si128(_mm_shuffle_ps(fA, fB, _MM_SHUFFLE(2, 0, 2, 0))),
                          _mm_castps_si128(_mm_shuffle_ps(fA, fB, _MM_SHUFFLE(3, 1, 3, 1))));
        const __m128i q =
            _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(lumaWords, pairGain), qOffset), 14);
        const __m128i diffs = _mm_sub_epi16(blueRed, _mm_or_si128(q, _mm_slli_epi32(q, 16)));
        const __m128i chroma = _mm_sub_epi16(
            _mm_mulhi_epu16(_mm_add_epi16(diffs, bias), chromaScale), excess);  // Cb, Cr
        // Y0 Y1 of four pairs, then Cb Cr of the same pairs; packus clamps Cr.
        const __m128i packed = _mm_packus_epi16(lumaWords, chroma);
        Store(d, _mm_unpacklo_epi8(packed, _mm_srli_si128(packed, 8)));
    }
}

}  // namespace

void Yuy2ToRgb32Rows_SSE2(const void* src, void* dst, const void* srcEnd, LONG srcStride,
                          LONG dstStride, LONG rowBytes) {
    if (rowBytes < 4) return;
    const size_t pixels = static_cast<size_t>(rowBytes / 4) * 2;
    ForEachRow(src, dst, RowsUntil(src, srcEnd, srcStride), srcStride, dstStride,
               [&](const BYTE* s, BYTE* d) {
                   SplitRow<8, 2>(
                       pixels, [&](size_t bulk) { Yuy2ToRgb32Bulk(s, d, bulk); },
                       [&](size_t from) {
                           // A vector step over the last eight pixels where the row has them, else
                           // the scalar twin.
                           if (pixels >= 8) {
                               Yuy2ToRgb32LastEight(s + 2 * (pixels - 8), d + 4 * (pixels - 8));
                           } else {
                               Yuy2ToRgb32Row_C(s, d, from, pixels);
                           }
                       });
               });
}

void Rgb32ToYuy2Rows_SSE2(const void* src, void* dst, LONG srcStride, LONG dstStride, LONG width,
                          LONG height) {
    if (width < 2 || height <= 0) return;
    const size_t pairs = static_cast<size_t>(width / 2);
    ForEachRow(
        src, dst, static_cast<size_t>(height), srcStride, dstStride, [&](const BYTE* s, BYTE* d) {
            SplitRow<4>(
                pairs, [&](size_t bulk) { Rgb32ToYuy2Bulk(s, d, bulk); },
                [&](size_t from) { Rgb32ToYuy2Row_C(s + 8 * from, d + 4 * from, pairs - from); });
        });
}
