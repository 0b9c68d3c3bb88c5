// Colour key and blends with AVX2, eight pixels per step (in-lane unpacks and packs keep the pixel
// order); the scalar twins take the row tails.
#include <immintrin.h>

#include "kernels/c/kernels_c.h"
#include "kernels/row_loops.h"
#include "kernels/x86/kernels_x86.h"

namespace {

// Unaligned loads and stores, so the rows need no particular alignment.
inline __m256i Load(const BYTE* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}
inline void Store(BYTE* p, __m256i v) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
}
// A bitwise select; every mask here is a whole-dword compare result or the fourth-byte constant,
// so each byte comes wholly from one side.
inline __m256i Select(__m256i mask, __m256i ifSet, __m256i ifClear) {
    return _mm256_or_si256(_mm256_and_si256(mask, ifSet), _mm256_andnot_si256(mask, ifClear));
}

// d + ((s*w) >> 8) - ((d*w) >> 8) on 16-bit lanes: products keep their low 16 bits and shift
// logically; the sum lies in -255..510.
inline __m256i BlendLanes(__m256i s, __m256i d, __m256i w) {
    // Example: s = 200, d = 100, w = 128 gives 100 + 100 - 50 = 150; packus later clamps any lane
    // outside 0..255.
    const __m256i p = _mm256_srli_epi16(_mm256_mullo_epi16(s, w), 8);
    const __m256i q = _mm256_srli_epi16(_mm256_mullo_epi16(d, w), 8);
    return _mm256_sub_epi16(_mm256_add_epi16(d, p), q);
}

// Bulk is a multiple of eight; a pixel equal to key in all 32 bits, alpha included, keeps the
// destination's bytes, and any other pixel is copied.
void ColorKeyBulk(const BYTE* s, BYTE* d, size_t bulk, DWORD key) {
    const __m256i k = _mm256_set1_epi32(static_cast<int>(key));
    for (size_t i = 0; i < bulk; i += 8, s += 32, d += 32) {
        const __m256i src = Load(s);
        Store(d, Select(_mm256_cmpeq_epi32(src, k), Load(d), src));
    }
}

void BlendConstantBulk(const BYTE* s, BYTE* d, size_t bulk, LONG alpha) {
    const __m256i zero = _mm256_setzero_si256();
    // The weight is alpha's low 16 bits, the same in every word lane.
    const __m256i w = _mm256_set1_epi16(static_cast<short>(alpha & 0xFFFF));
    const __m256i alphaByte = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    for (size_t i = 0; i < bulk; i += 8, s += 32, d += 32) {
        const __m256i src = Load(s), dst = Load(d);
        // Per 128-bit lane, lo widens pixels 0, 1 and 4, 5 to words and hi pixels 2, 3 and 6, 7;
        // packus then narrows them back in order 0 to 7.
        const __m256i lo =
            BlendLanes(_mm256_unpacklo_epi8(src, zero), _mm256_unpacklo_epi8(dst, zero), w);
        const __m256i hi =
            BlendLanes(_mm256_unpackhi_epi8(src, zero), _mm256_unpackhi_epi8(dst, zero), w);
        Store(d, Select(alphaByte, dst, _mm256_packus_epi16(lo, hi)));  // fourth byte unchanged
    }
}

// Word 3 of each four-word pixel is its alpha; copying it over all four words weights each channel
// by its own pixel's alpha.
inline __m256i AlphaLanes(__m256i pixels16) {  // each pixel's fourth byte in its four lanes
    return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(pixels16, _MM_SHUFFLE(3, 3, 3, 3)),
                                  _MM_SHUFFLE(3, 3, 3, 3));
}

void BlendSourceBulk(const BYTE* s, BYTE* d, size_t bulk) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i alphaByte = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    for (size_t i = 0; i < bulk; i += 8, s += 32, d += 32) {
        const __m256i src = Load(s), dst = Load(d);
        const __m256i sLo = _mm256_unpacklo_epi8(src, zero), sHi = _mm256_unpackhi_epi8(src, zero);
        const __m256i lo = BlendLanes(sLo, _mm256_unpacklo_epi8(dst, zero), AlphaLanes(sLo));
        const __m256i hi = BlendLanes(sHi, _mm256_unpackhi_epi8(dst, zero), AlphaLanes(sHi));
        const __m256i blended = _mm256_andnot_si256(alphaByte, _mm256_packus_epi16(lo, hi));
        const __m256i a = _mm256_and_si256(src, alphaByte);
        const __m256i opaque = _mm256_cmpeq_epi32(a, alphaByte);
        const __m256i clear = _mm256_cmpeq_epi32(a, zero);
        // Alpha 255 stores the source's four bytes, alpha 0 keeps the destination's, and any other
        // alpha stores the blend with its fourth byte 0.
        Store(d, Select(opaque, src, Select(clear, dst, blended)));
    }
}

// Non-positive sizes give 0 pixels, so both blends do nothing; otherwise the image is treated as
// one run of width * height pixels with no gaps between rows.
inline size_t PixelCount(LONG width, LONG height) {
    return width > 0 && height > 0 ? static_cast<size_t>(width) * static_cast<size_t>(height) : 0;
}

}  // namespace

void ColorKeyCopy_AVX2(const void* src, void* dst, LONG srcSkip, LONG dstSkip, LONG width,
                       LONG height, DWORD key) {
    if (width <= 0 || height <= 0) return;
    // Width rounds down to even, 7 to 6, while the strides below still step over all width pixels
    // plus the skip.
    const size_t pixels = static_cast<size_t>(width / 2) * 2;
    ForEachRow(src, dst, static_cast<size_t>(height), ptrdiff_t{4} * width + srcSkip,
               ptrdiff_t{4} * width + dstSkip, [&](const BYTE* s, BYTE* d) {
                   // Example: 22 pixels run 16 through the vector loop and 6 through
                   // ColorKeySpan_C.
                   SplitRow<8>(
                       pixels, [&](size_t bulk) { ColorKeyBulk(s, d, bulk, key); },
                       [&](size_t from) {
                           ColorKeySpan_C(s + 4 * from, d + 4 * from, pixels - from, key);
                       });
               });
}

void BlendConstantAlpha_AVX2(const void* src, void* dst, LONG width, LONG height, LONG alpha) {
    const BYTE* s = static_cast<const BYTE*>(src);
    BYTE* d = static_cast<BYTE*>(dst);
    const size_t pixels = PixelCount(width, height);
    // Example: width 3 by height 5 is 15 pixels, 8 in the vector loop and 7 in
    // BlendConstantAlphaSpan_C.
    SplitRow<8>(
        pixels, [&](size_t bulk) { BlendConstantBulk(s, d, bulk, alpha); },
        [&](size_t from) {
            BlendConstantAlphaSpan_C(s + 4 * from, d + 4 * from, pixels - from, alpha);
        });
}

void BlendSourceAlpha_AVX2(const void* src, void* dst, LONG width, LONG height) {
    const BYTE* s = static_cast<const BYTE*>(src);
    BYTE* d = static_cast<BYTE*>(dst);
    const size_t pixels = PixelCount(width, height);
    // The same split as the constant blend, with the scalar tail taken by BlendSourceAlphaSpan_C.
    SplitRow<8>(
        pixels, [&](size_t bulk) { BlendSourceBulk(s, d, bulk); },
        [&](size_t from) { BlendSourceAlphaSpan_C(s + 4 * from, d + 4 * from, pixels - from); });
}
