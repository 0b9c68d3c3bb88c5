// The weighted row with AVX2: per block of sixteen pixels (a pair per 32-bit lane of each plane),
// the picture converted with the conversions' AVX2 step but kept as B, G, R words, each channel
// blended with the block's weighted words by one high multiply, converted back to YUY2 from the
// words and stored into the pairs that hold a weight. Whole blocks take plain loads and one plain
// store (the pairs left out keep the bytes just read); the row's last partial block goes through
// lane masks. Same bytes as the scalar twin.
#include <immintrin.h>

#include <algorithm>

#include "kernels/x86/composite_x86.h"
#include "kernels/x86/constants_in_memory.h"
#include "kernels/x86/convert_avx2_steps.h"

namespace {

inline const BYTE* Bytes(const uint16_t* p) {
    return reinterpret_cast<const BYTE*>(p);
}
inline __m256i Select(__m256i mask, __m256i ifSet, __m256i ifClear) {
    return _mm256_blendv_epi8(ifClear, ifSet, mask);
}

// More constants than the sixteen registers hold beside a block's values (see
// KeepConstantsInMemory).
struct RowConstants {
    Yuy2Constants toWords;
    WordConstants toYuy2;
};

}  // namespace

void CompositeWeightedRow_AVX2(BYTE* frame, const uint16_t* colour, const uint16_t* redWeight,
                               size_t rowPixels, size_t first, size_t end) {
    RowConstants k;
    KeepConstantsInMemory(k);
    const __m256i lowBytes = _mm256_set1_epi16(0x00FF);
    const __m256i weightBytes = _mm256_set1_epi32(static_cast<int>(0xFF00FF00u));
    const __m256i zero = _mm256_setzero_si256(), ones = _mm256_set1_epi32(-1);
    // The YUY2 of sixteen pixels: the picture's words blended with the weighted words.
    const auto compose = [&](__m256i c, __m256i rw, __m256i v, __m256i next) {
        const ChannelWords d = SixteenPixelsToClampedWords(k.toWords, v, next);
        // 256 weight, whose high product with d is (d weight) >> 8; 0 at the key, which keeps d.
        const __m256i weight = _mm256_andnot_si256(lowBytes, rw);
        const auto blend = [&](__m256i dc, __m256i weighted) {
            return _mm256_add_epi16(dc, _mm256_sub_epi16(weighted, _mm256_mulhi_epu16(dc, weight)));
        };
        return WordsToYuy2(k.toYuy2, {blend(d.b, _mm256_and_si256(c, lowBytes)),
                                      blend(d.g, _mm256_srli_epi16(c, 8)),
                                      blend(d.r, _mm256_and_si256(rw, lowBytes))});
    };
    // All ones in the lanes of the pairs without a weight.
    const auto leftOut = [&](__m256i rw) {
        return _mm256_cmpeq_epi32(_mm256_and_si256(rw, weightBytes), zero);
    };
    rowPixels &= ~size_t{1};
    end = (std::min(end, rowPixels) + 1) & ~size_t{1};  // rowPixels is even: end stays within it
    size_t p = first & ~size_t{1};
    for (; p + 16 <= end; p += 16) {
        const __m256i rw = LoadLanes(Bytes(redWeight + p), 8);
        const __m256i kept = leftOut(rw);
        if (_mm256_testc_si256(kept, ones)) continue;
        BYTE* f = frame + 2 * p;
        const __m256i v = LoadLanes(f, 8);
        // Pair k + 1's chroma for the odd pixel of pair k; at the row end the pair's own.
        const __m256i next = p + 16 < rowPixels ? LoadLanes(f + 4, 8)
                                                : _mm256_permutevar8x32_epi32(
                                                      v, _mm256_setr_epi32(1, 2, 3, 4, 5, 6, 7, 7));
        const __m256i c = LoadLanes(Bytes(colour + p), 8);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(f),
                            Select(kept, v, compose(c, rw, v, next)));
    }
    if (p >= end) return;
    const size_t n = end - p, pairs = n / 2;
    const __m256i rw = LoadLanes(Bytes(redWeight + p), pairs);
    const __m256i store = _mm256_andnot_si256(leftOut(rw), LowLanes(pairs));
    if (_mm256_testz_si256(store, store)) return;
    BYTE* f = frame + 2 * p;
    const __m256i v = LoadLanes(f, pairs);
    const size_t nexts = p + n < rowPixels ? pairs : pairs - 1;
    const __m256i next = Select(LowLanes(nexts), LoadLanes(f + 4, nexts), v);
    const __m256i c = LoadLanes(Bytes(colour + p), pairs);
    _mm256_maskstore_epi32(reinterpret_cast<int*>(f), store, compose(c, rw, v, next));
}
