// The prepared-block row with AVX-512: per block, the picture's 32 pixels converted to B, G, R
// words (no packing to bytes), each channel blended with the block's weighted planes in word lanes,
// converted back from the words and stored under the block's pair mask. An opaque block is
// converted from its planes alone. Same bytes as the scalar twin.
#include <immintrin.h>

#include "kernels/prepared_blocks.h"
#include "kernels/x86/composite_x86.h"
#include "kernels/x86/convert_avx512_steps.h"

namespace {

inline __m512i PlaneWords(const BYTE* plane) {
    return _mm512_cvtepu8_epi16(_mm256_load_si256(reinterpret_cast<const __m256i*>(plane)));
}

// Alpha byte i into the high byte of word i.
constexpr ByteIndex kAlphaToHighBytes = [] {
    ByteIndex idx{};
    for (int i = 0; i < 32; ++i) idx[2 * i + 1] = static_cast<uint8_t>(i);
    return idx;
}();

}  // namespace

void CompositePreparedRow_AVX512(BYTE* frame, size_t rowPixels, const PreparedBlock* blocks,
                                 const PreparedBlockPlace* places, size_t count) {
    rowPixels &= ~size_t{1};
    for (size_t i = 0; i < count; ++i) {
        const PreparedBlock& block = blocks[i];
        const PreparedBlockPlace place = places[i];
        const size_t pairs = place.pixels / 2;
        BYTE* f = frame + 2 * size_t{place.column};
        __m512i b = PlaneWords(block.weightedB), g = PlaneWords(block.weightedG),
                r = PlaneWords(block.weightedR);
        if (!place.opaque) {
            const __m512i v = _mm512_maskz_loadu_epi32(LowDwords(pairs), f);
            // Pair k + 1's chroma for the odd pixel of pair k; at the row end the pair's own. The
            // pair after the block (in the next cache line) is read only when the block's last
            // pair is written: no other pixel's result depends on it.
            const bool lastWritten = (place.pairs >> (pairs - 1)) & 1;
            const size_t nexts =
                lastWritten && place.column + place.pixels < rowPixels ? pairs : pairs - 1;
            const __m512i next = _mm512_mask_loadu_epi32(v, LowDwords(nexts), f + 4);
            const Words32 picture = ThirtyTwoPixelsToWords(v, next);
            // The weight 256 a, whose product's high word is (d a) >> 8; 0 where a = 255, whose
            // pixels take the weighted colour alone.
            const __m512i alphaHigh = _mm512_maskz_permutexvar_epi8(
                kHighBytes, Indices(kAlphaToHighBytes),
                _mm512_zextsi256_si512(
                    _mm256_load_si256(reinterpret_cast<const __m256i*>(block.alpha))));
            const __mmask32 opaque =
                _mm512_cmpeq_epi16_mask(alphaHigh, _mm512_set1_epi16(static_cast<short>(0xFF00)));
            const __m512i weight = _mm512_maskz_mov_epi16(~opaque, alphaHigh);
            const auto blend = [&](__m512i d, __m512i weighted) {
                const __m512i t = _mm512_sub_epi16(weighted, _mm512_mulhi_epu16(d, weight));
                return _mm512_mask_add_epi16(t, ~opaque, d, t);
            };
            b = blend(Clamp255(picture.b), b);
            g = blend(Clamp255(picture.g), g);
            r = blend(Clamp255(picture.r), r);
        }
        _mm512_mask_storeu_epi32(f, place.pairs, ThirtyTwoWordPixelsToYuy2(b, g, r));
    }
}
