// YUY2 <-> BGRA with AVX2, sixteen pixels per step: the SSE2 steps (convert_sse2.cpp) on both
// 128-bit lanes at once, plus one cross-lane permute to put the results in pixel order. Same
// arithmetic as the scalar twins; constants in docs/fixed-point.md.
#include <immintrin.h>

#include "kernels/c/kernels_c.h"
#include "kernels/row_loops.h"
#include "kernels/x86/kernels_x86.h"

namespace {

inline __m256i Load(const BYTE* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}
inline void Store(BYTE* p, __m256i v) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
}
inline __m256i Coefficients(int lo, int hi) {
    return _mm256_set1_epi32(static_cast<int>((static_cast<unsigned>(hi) << 16) |
                                              (static_cast<unsigned>(lo) & 0xFFFFu)));
}

// Pixels [0, bulk) of a YUY2 row, bulk a multiple of 16; reads 4 bytes past the last block.
void Yuy2ToRgb32Bulk(const BYTE* s, BYTE* d, size_t bulk) {
    const __m256i lowByte = _mm256_set1_epi32(0xFF);
    const __m256i k256 = _mm256_set1_epi16(256);
    const __m256i lumaGain = Coefficients(19077, 0);
    const __m256i lumaOffset = _mm256_set1_epi32(8192 - 16 * 19077);
    const __m256i toR = Coefficients(0, 13075);
    const __m256i toG = Coefficients(-3209, -6660);
    const __m256i toB = Coefficients(16525, 0);
    const __m256i opaque = _mm256_set1_epi16(255);
    for (size_t p = 0; p < bulk; p += 16, s += 32, d += 64) {
        const __m256i v = Load(s);
        const __m256i next = Load(s + 4);
        const __m256i yEven = _mm256_and_si256(v, lowByte);
        const __m256i yOdd = _mm256_and_si256(_mm256_srli_epi32(v, 16), lowByte);
        const __m256i ytEven = _mm256_add_epi32(_mm256_madd_epi16(yEven, lumaGain), lumaOffset);
        const __m256i ytOdd = _mm256_add_epi32(_mm256_madd_epi16(yOdd, lumaGain), lumaOffset);
        const __m256i c = _mm256_srli_epi16(v, 8);
        const __m256i cNext = _mm256_srli_epi16(next, 8);
        const __m256i dEven = _mm256_sub_epi16(_mm256_add_epi16(c, c), k256);
        const __m256i dOdd = _mm256_sub_epi16(_mm256_add_epi16(c, cNext), k256);
        const __m256i rE =
            _mm256_srai_epi32(_mm256_add_epi32(ytEven, _mm256_madd_epi16(dEven, toR)), 14);
        const __m256i gE =
            _mm256_srai_epi32(_mm256_add_epi32(ytEven, _mm256_madd_epi16(dEven, toG)), 14);
        const __m256i bE =
            _mm256_srai_epi32(_mm256_add_epi32(ytEven, _mm256_madd_epi16(dEven, toB)), 14);
        const __m256i rO =
            _mm256_srai_epi32(_mm256_add_epi32(ytOdd, _mm256_madd_epi16(dOdd, toR)), 14);
        const __m256i gO =
            _mm256_srai_epi32(_mm256_add_epi32(ytOdd, _mm256_madd_epi16(dOdd, toG)), 14);
        const __m256i bO =
            _mm256_srai_epi32(_mm256_add_epi32(ytOdd, _mm256_madd_epi16(dOdd, toB)), 14);
        const __m256i bg =
            _mm256_packus_epi16(_mm256_packs_epi32(bE, bO), _mm256_packs_epi32(gE, gO));
        const __m256i ra = _mm256_packus_epi16(_mm256_packs_epi32(rE, rO), opaque);
        const __m256i bgPairs = _mm256_unpacklo_epi8(bg, _mm256_srli_si256(bg, 8));
        const __m256i raPairs = _mm256_unpacklo_epi8(ra, _mm256_srli_si256(ra, 8));
        const __m256i even = _mm256_unpacklo_epi16(bgPairs, raPairs);
        const __m256i odd = _mm256_unpackhi_epi16(bgPairs, raPairs);
        const __m256i lo = _mm256_unpacklo_epi32(even, odd);  // pixels 0-3 | 8-11
        const __m256i hi = _mm256_unpackhi_epi32(even, odd);  // pixels 4-7 | 12-15
        Store(d, _mm256_permute2x128_si256(lo, hi, 0x20));
        Store(d + 32, _mm256_permute2x128_si256(lo, hi, 0x31));
    }
}

struct LumaChroma {
    __m256i luma;
    __m256i chroma;
};

// Per 128-bit lane as FourPixelsToYuy2 of convert_sse2.cpp.
inline LumaChroma EightPixelsToYuy2(__m256i px) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i bgrMask = _mm256_set1_epi64x(0x0000FFFFFFFFFFFFll);
    const __m256i alphaAs33 = _mm256_set1_epi64x(0x0021000000000000ll);
    const __m256i lumaCoefficients = _mm256_set1_epi64x(0x400020DE40870C88ll);
    const __m256i lo = _mm256_unpacklo_epi8(px, zero);
    const __m256i hi = _mm256_unpackhi_epi8(px, zero);
    const __m256i mLo = _mm256_madd_epi16(_mm256_or_si256(_mm256_and_si256(lo, bgrMask), alphaAs33),
                                          lumaCoefficients);
    const __m256i mHi = _mm256_madd_epi16(_mm256_or_si256(_mm256_and_si256(hi, bgrMask), alphaAs33),
                                          lumaCoefficients);
    const __m256 fLo = _mm256_castsi256_ps(mLo), fHi = _mm256_castsi256_ps(mHi);
    const __m256i bg = _mm256_castps_si256(_mm256_shuffle_ps(fLo, fHi, _MM_SHUFFLE(2, 0, 2, 0)));
    const __m256i r = _mm256_castps_si256(_mm256_shuffle_ps(fLo, fHi, _MM_SHUFFLE(3, 1, 3, 1)));
    const __m256i luma = _mm256_srai_epi32(_mm256_add_epi32(bg, r), 15);

    const __m256i lumaSum =
        _mm256_sub_epi32(_mm256_and_si256(_mm256_add_epi32(luma, _mm256_srli_epi64(luma, 32)),
                                          _mm256_set1_epi64x(0xFFFFFFFF)),
                         _mm256_set1_epi64x(32));
    const __m256i lumaSumLanes =
        _mm256_or_si256(_mm256_slli_epi64(lumaSum, 16), _mm256_slli_epi64(lumaSum, 48));
    const __m256i sums =
        _mm256_add_epi16(_mm256_unpacklo_epi64(lo, hi), _mm256_unpackhi_epi64(lo, hi));
    const __m256i terms =
        _mm256_or_si256(_mm256_and_si256(sums, _mm256_set1_epi32(0xFFFF)), lumaSumLanes);
    const __m256i diffs =
        _mm256_srai_epi32(_mm256_madd_epi16(terms, Coefficients(16384, -19077)), 14);
    const __m256i diffTerms = _mm256_or_si256(_mm256_and_si256(diffs, _mm256_set1_epi32(0xFFFF)),
                                              _mm256_set1_epi32(514 << 16));
    const int cb = 16384 << 16 | 16244, cr = 16384 << 16 | 20531;
    const __m256i chromaCoefficients = _mm256_set_epi32(cr, cb, cr, cb, cr, cb, cr, cb);
    return {luma, _mm256_srai_epi32(_mm256_madd_epi16(diffTerms, chromaCoefficients), 16)};
}

// Pairs [0, bulk) of a BGRA row, bulk a multiple of 8.
void Rgb32ToYuy2Bulk(const BYTE* s, BYTE* d, size_t bulk) {
    for (size_t k = 0; k < bulk; k += 8, s += 64, d += 32) {
        const LumaChroma a = EightPixelsToYuy2(Load(s));       // pixels 0-3 | 4-7
        const LumaChroma b = EightPixelsToYuy2(Load(s + 32));  // pixels 8-11 | 12-15
        const __m256i luma = _mm256_packs_epi32(a.luma, b.luma);
        const __m256i chroma = _mm256_packs_epi32(a.chroma, b.chroma);
        const __m256i packed = _mm256_packus_epi16(_mm256_unpacklo_epi16(luma, chroma),
                                                   _mm256_unpackhi_epi16(luma, chroma));
        // Quarters hold pixels 0-3, 8-11, 4-7, 12-15.
        Store(d, _mm256_permute4x64_epi64(packed, _MM_SHUFFLE(3, 1, 2, 0)));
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
                       [&](size_t from) { Yuy2ToRgb32Row_C(s, d, from, pixels); });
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
