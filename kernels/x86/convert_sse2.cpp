// YUY2 <-> BGRA with SSE2, eight pixels per step. The arithmetic is the scalar twins' exactly:
// every product and sum is formed at 32 bits with 16-bit multiply-adds (pmaddwd), so no step rounds
// differently. Constants: docs/fixed-point.md.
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

// Pixels [0, bulk) of a YUY2 row, bulk a multiple of 8; reads 4 bytes past the last block (the next
// pair's chroma), which SplitRow guarantees lie in the row.
void Yuy2ToRgb32Bulk(const BYTE* s, BYTE* d, size_t bulk) {
    const __m128i lowByte = _mm_set1_epi32(0xFF);
    const __m128i k256 = _mm_set1_epi16(256);
    const __m128i lumaGain = Coefficients(19077, 0);
    const __m128i lumaOffset = _mm_set1_epi32(8192 - 16 * 19077);  // rounding minus the offset 16
    const __m128i toR = Coefficients(0, 13075);
    const __m128i toG = Coefficients(-3209, -6660);
    const __m128i toB = Coefficients(16525, 0);
    const __m128i opaque = _mm_set1_epi16(255);
    for (size_t p = 0; p < bulk; p += 8, s += 16, d += 32) {
        const __m128i v = Load(s);         // Y0 U0 Y1 V0 | Y2 U1 Y3 V1 | ...
        const __m128i next = Load(s + 4);  // the following pair of every pair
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

// Four BGRA pairs (32 bytes) to four YUY2 macropixels: the luma of pixels 0-3 and the chroma of
// pairs 0 and 1 come from the first 16 bytes, the rest from the second.
struct LumaChroma {
    __m128i luma;    // 32-bit Y of four pixels
    __m128i chroma;  // 32-bit Cb, Cr, Cb, Cr of two pairs (unclamped)
};

inline LumaChroma FourPixelsToYuy2(__m128i px) {
    const __m128i zero = _mm_setzero_si128();
    // The alpha lane is replaced by 33: 16384 * 33 = 540672, the luma offset and rounding.
    const __m128i bgrMask = _mm_set1_epi64x(0x0000FFFFFFFFFFFFll);
    const __m128i alphaAs33 = _mm_set1_epi64x(0x0021000000000000ll);
    const __m128i lumaCoefficients =
        _mm_set1_epi64x(0x400020DE40870C88ll);       // 3208 16519 8414 16384
    const __m128i lo = _mm_unpacklo_epi8(px, zero);  // B G R A of pixels 0, 1 at 16 bits
    const __m128i hi = _mm_unpackhi_epi8(px, zero);  // pixels 2, 3
    const __m128i mLo =
        _mm_madd_epi16(_mm_or_si128(_mm_and_si128(lo, bgrMask), alphaAs33), lumaCoefficients);
    const __m128i mHi =
        _mm_madd_epi16(_mm_or_si128(_mm_and_si128(hi, bgrMask), alphaAs33), lumaCoefficients);
    const __m128 fLo = _mm_castsi128_ps(mLo), fHi = _mm_castsi128_ps(mHi);
    const __m128i bg = _mm_castps_si128(_mm_shuffle_ps(fLo, fHi, _MM_SHUFFLE(2, 0, 2, 0)));
    const __m128i r = _mm_castps_si128(_mm_shuffle_ps(fLo, fHi, _MM_SHUFFLE(3, 1, 3, 1)));
    const __m128i luma = _mm_srai_epi32(_mm_add_epi32(bg, r), 15);  // 16..235

    // Per pair: (Y0 + Y1 - 32) in the low half of each 64-bit lane (0..438, never negative).
    const __m128i lumaSum = _mm_sub_epi32(
        _mm_and_si128(_mm_add_epi32(luma, _mm_srli_epi64(luma, 32)), _mm_set1_epi64x(0xFFFFFFFF)),
        _mm_set1_epi64x(32));
    const __m128i lumaSumLanes =
        _mm_or_si128(_mm_slli_epi64(lumaSum, 16), _mm_slli_epi64(lumaSum, 48));
    // B0+B1, G0+G1, R0+R1, A0+A1 of both pairs; G and A are replaced by the luma sum.
    const __m128i sums = _mm_add_epi16(_mm_unpacklo_epi64(lo, hi), _mm_unpackhi_epi64(lo, hi));
    const __m128i terms = _mm_or_si128(_mm_and_si128(sums, _mm_set1_epi32(0xFFFF)), lumaSumLanes);
    // (B0+B1)*16384 - 19077*(Y0+Y1-32) >> 14, likewise for R: dB, dR within +-512.
    const __m128i diffs = _mm_srai_epi32(_mm_madd_epi16(terms, Coefficients(16384, -19077)), 14);
    // (d, 514) pairs: 514 * 16384 = 8421376, the chroma offset and rounding.
    const __m128i diffTerms =
        _mm_or_si128(_mm_and_si128(diffs, _mm_set1_epi32(0xFFFF)), _mm_set1_epi32(514 << 16));
    const __m128i chromaCoefficients = _mm_set_epi32(16384 << 16 | 20531, 16384 << 16 | 16244,
                                                     16384 << 16 | 20531, 16384 << 16 | 16244);
    return {luma, _mm_srai_epi32(_mm_madd_epi16(diffTerms, chromaCoefficients), 16)};
}

// Pairs [0, bulk) of a BGRA row, bulk a multiple of 4.
void Rgb32ToYuy2Bulk(const BYTE* s, BYTE* d, size_t bulk) {
    for (size_t k = 0; k < bulk; k += 4, s += 32, d += 16) {
        const LumaChroma a = FourPixelsToYuy2(Load(s));
        const LumaChroma b = FourPixelsToYuy2(Load(s + 16));
        const __m128i luma = _mm_packs_epi32(a.luma, b.luma);        // Y0 .. Y7
        const __m128i chroma = _mm_packs_epi32(a.chroma, b.chroma);  // Cb0 Cr0 .. Cb3 Cr3
        Store(d,
              _mm_packus_epi16(_mm_unpacklo_epi16(luma, chroma), _mm_unpackhi_epi16(luma, chroma)));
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
                       [&](size_t from) { Yuy2ToRgb32Row_C(s, d, from, pixels); });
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
