// Colour key and blends with SSE2, four pixels per step; the scalar twins take the row tails.
#include <emmintrin.h>

#include "kernels/c/kernels_c.h"
#include "kernels/row_loops.h"
#include "kernels/x86/kernels_x86.h"

namespace {

// Unaligned 16-byte loads and stores of four pixels, so the rows need no alignment.
inline __m128i Load(const BYTE* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
inline void Store(BYTE* p, __m128i v) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}
// A bitwise select; the masks used are whole-dword compare results or the fourth-byte constant, so
// no pixel mixes bytes within a channel.
inline __m128i Select(__m128i mask, __m128i ifSet, __m128i ifClear) {
    return _mm_or_si128(_mm_and_si128(mask, ifSet), _mm_andnot_si128(mask, ifClear));
}

// d + ((s*w) >> 8) - ((d*w) >> 8) on 16-bit lanes: products keep their low 16 bits and shift
// logically; the sum lies in -255..510.
inline __m128i BlendLanes(__m128i s, __m128i d, __m128i w) {
    // Example: s = 255, d = 0, w = 255 gives 0 + 254 - 0 = 254, which is why the source blend
    // takes opaque pixels whole instead of through this formula.
    const __m128i p = _mm_srli_epi16(_mm_mullo_epi16(s, w), 8);
    const __m128i q = _mm_srli_epi16(_mm_mullo_epi16(d, w), 8);
    return _mm_sub_epi16(_mm_add_epi16(d, p), q);
}

// Bulk is a multiple of four; a pixel matching key in all 32 bits, alpha included, keeps the
// destination, and every other pixel is copied.
void ColorKeyBulk(const BYTE* s, BYTE* d, size_t bulk, DWORD key) {
    const __m128i k = _mm_set1_epi32(static_cast<int>(key));
    for (size_t i = 0; i < bulk; i += 4, s += 16, d += 16) {
        const __m128i src = Load(s);
        Store(d, Select(_mm_cmpeq_epi32(src, k), Load(d), src));
    }
}

void BlendConstantBulk(const BYTE* s, BYTE* d, size_t bulk, LONG alpha) {
    const __m128i zero = _mm_setzero_si128();
    // Alpha's low 16 bits serve as the weight in every word lane.
    const __m128i w = _mm_set1_epi16(static_cast<short>(alpha & 0xFFFF));
    const __m128i alphaByte = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    for (size_t i = 0; i < bulk; i += 4, s += 16, d += 16) {
        const __m128i src = Load(s), dst = Load(d);
        // unpacklo widens pixels 0 and 1 to words and unpackhi pixels 2 and 3; packus narrows both
        // back in the same order.
        const __m128i lo =
            BlendLanes(_mm_unpacklo_epi8(src, zero), _mm_unpacklo_epi8(dst, zero), w);
        const __m128i hi =
            BlendLanes(_mm_unpackhi_epi8(src, zero), _mm_unpackhi_epi8(dst, zero), w);
        // The fourth-byte mask takes the destination's byte there, so only B, G and R change.
        Store(d, Select(alphaByte, dst, _mm_packus_epi16(lo, hi)));  // fourth byte unchanged
    }
}

// Word 3 of each pixel's four words is its alpha; spreading it to all four words weights every
// channel by that pixel's own alpha.
inline __m128i AlphaLanes(__m128i pixels16) {  // each pixel's fourth byte in its four lanes
    return _mm_shufflehi_epi16(_mm_shufflelo_epi16(pixels16, _MM_SHUFFLE(3, 3, 3, 3)),
                               _MM_SHUFFLE(3, 3, 3, 3));
}

void BlendSourceBulk(const BYTE* s, BYTE* d, size_t bulk) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i alphaByte = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    for (size_t i = 0; i < bulk; i += 4, s += 16, d += 16) {
        const __m128i src = Load(s), dst = Load(d);
        const __m128i sLo = _mm_unpacklo_epi8(src, zero), sHi = _mm_unpackhi_epi8(src, zero);
        const __m128i lo = BlendLanes(sLo, _mm_unpacklo_epi8(dst, zero), AlphaLanes(sLo));
        const __m128i hi = BlendLanes(sHi, _mm_unpackhi_epi8(dst, zero), AlphaLanes(sHi));
        const __m128i blended = _mm_andnot_si128(alphaByte, _mm_packus_epi16(lo, hi));
        const __m128i a = _mm_and_si128(src, alphaByte);
        const __m128i opaque = _mm_cmpeq_epi32(a, alphaByte);
        const __m128i clear = _mm_cmpeq_epi32(a, zero);
        // Opaque pixels copy all four source bytes, alpha 0 keeps the destination, and partial
        // alpha stores the blend with its fourth byte cleared.
        Store(d, Select(opaque, src, Select(clear, dst, blended)));
    }
}

// Zero or negative sizes yield no pixels; otherwise width * height pixels are processed as one
// contiguous run.
inline size_t PixelCount(LONG width, LONG height) {
    return width > 0 && height > 0 ? static_cast<size_t>(width) * static_cast<size_t>(height) : 0;
}

}  // namespace

void ColorKeyCopy_SSE2(const void* src, void* dst, LONG srcSkip, LONG dstSkip, LONG width,
                       LONG height, DWORD key) {
    if (width <= 0 || height <= 0) return;
    // Each row's count rounds down to even, 5 to 4, yet the strides still cover the full width
    // plus the skip.
    const size_t pixels = static_cast<size_t>(width / 2) * 2;
    ForEachRow(src, dst, static_cast<size_t>(height), ptrdiff_t{4} * width + srcSkip,
               ptrdiff_t{4} * width + dstSkip, [&](const BYTE* s, BYTE* d) {
                   // Example: 10 pixels run 8 through the vector loop and 2 through
                   // ColorKeySpan_C.
                   SplitRow<4>(
                       pixels, [&](size_t bulk) { ColorKeyBulk(s, d, bulk, key); },
                       [&](size_t from) {
                           ColorKeySpan_C(s + 4 * from, d + 4 * from, pixels - from, key);
                       });
               });
}

void BlendConstantAlpha_SSE2(const void* src, void* dst, LONG width, LONG height, LONG alpha) {
    const BYTE* s = static_cast<const BYTE*>(src);
    BYTE* d = static_cast<BYTE*>(dst);
    const size_t pixels = PixelCount(width, height);
    // Example: width 5 by height 3 is 15 pixels, 12 in the vector loop and 3 in
    // BlendConstantAlphaSpan_C.
    SplitRow<4>(
        pixels, [&](size_t bulk) { BlendConstantBulk(s, d, bulk, alpha); },
        [&](size_t from) {
            BlendConstantAlphaSpan_C(s + 4 * from, d + 4 * from, pixels - from, alpha);
        });
}

void BlendSourceAlpha_SSE2(const void* src, void* dst, LONG width, LONG height) {
    const BYTE* s = static_cast<const BYTE*>(src);
    BYTE* d = static_cast<BYTE*>(dst);
    const size_t pixels = PixelCount(width, height);
    // The same four-pixel split, with BlendSourceAlphaSpan_C taking the remainder.
    SplitRow<4>(
        pixels, [&](size_t bulk) { BlendSourceBulk(s, d, bulk); },
        [&](size_t from) { BlendSourceAlphaSpan_C(s + 4 * from, d + 4 * from, pixels - from); });
}
