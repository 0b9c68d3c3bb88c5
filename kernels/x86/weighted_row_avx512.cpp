// The weighted row with AVX-512: per block of up to 32 pixels (a pair per 32-bit lane of each
// plane), the picture converted to B, G, R words, each channel blended with the block's weighted
// words by one high multiply, the words converted back to YUY2 and stored under an opmask of the
// pairs that hold a weight. Same bytes as the scalar twin.
#include <immintrin.h>

#include <algorithm>

#include "kernels/x86/composite_x86.h"
#include "kernels/x86/constants_in_memory.h"
#include "kernels/x86/convert_avx512_steps.h"

void CompositeWeightedRow_AVX512(BYTE* frame, const uint16_t* colour, const uint16_t* redWeight,
                                 size_t rowPixels, size_t first, size_t end) {
    ToWordsConstants toWords;
    FromWordsConstants toYuy2;
    KeepConstantsInMemory(toWords, toYuy2);
    const __m512i lowBytes = _mm512_set1_epi16(0x00FF);
    const __m512i weightBytes = _mm512_set1_epi32(static_cast<int>(0xFF00FF00u));
    rowPixels &= ~size_t{1};
    end = (std::min(end, rowPixels) + 1) & ~size_t{1};  // rowPixels is even: end stays within it
    for (size_t p = first & ~size_t{1}; p < end; p += 32) {
        const size_t n = std::min<size_t>(32, end - p), pairs = n / 2;
        const __mmask16 lanes = LowDwords(pairs);
        const __m512i rw = _mm512_maskz_loadu_epi32(lanes, redWeight + p);
        const __mmask16 store = _mm512_mask_test_epi32_mask(lanes, rw, weightBytes);
        if (store == 0) continue;
        const __m512i c = _mm512_maskz_loadu_epi32(lanes, colour + p);
        BYTE* f = frame + 2 * p;
        const __m512i v = _mm512_maskz_loadu_epi32(lanes, f);
        // Pair k + 1's chroma for the odd pixel of pair k; at the row end the pair's own.
        const size_t nexts = p + n < rowPixels ? pairs : pairs - 1;
        const __m512i next = _mm512_mask_loadu_epi32(v, LowDwords(nexts), f + 4);
        const Words32 picture = ThirtyTwoPixelsToWords(toWords, v, next);
        // 256 weight, whose high product with d is (d weight) >> 8; 0 at the key, which keeps d.
        const __m512i weight = _mm512_andnot_si512(lowBytes, rw);
        const auto blend = [&](__m512i d, __m512i weighted) {
            d = Clamp255(toWords, d);
            return _mm512_add_epi16(d, _mm512_sub_epi16(weighted, _mm512_mulhi_epu16(d, weight)));
        };
        _mm512_mask_storeu_epi32(
            f, store,
            ThirtyTwoWordPixelsToYuy2(toYuy2, blend(picture.b, _mm512_and_si512(c, lowBytes)),
                                      blend(picture.g, _mm512_srli_epi16(c, 8)),
                                      blend(picture.r, _mm512_and_si512(rw, lowBytes))));
    }
}
