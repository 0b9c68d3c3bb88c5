// The prepared-block row with SSE2: each block in quarters of eight pixels (a pair per 32-bit lane,
// a pixel per 16-bit lane). The picture is converted with the SSE2 conversion's arithmetic but
// kept as B, G, R words, blended with the block's planes widened to words, converted back to YUY2
// from the words and stored into the pairs the block writes. A quarter without a written pair is
// neither read nor converted; an opaque block needs no picture. A block shorter than 32 pixels
// (only at a row's end) goes through the scalar twin, so no quarter reads or writes past the row.
// Same bytes as the scalar twin.
#include <emmintrin.h>

#include "kernels/c/composite_c.h"
#include "kernels/prepared_blocks.h"
#include "kernels/x86/composite_x86.h"

namespace {

constexpr size_t kQuarterPairs = 4;
static_assert(kBlockPixels == 8 * kQuarterPairs, "a block is four quarters of four pairs");

inline __m128i Load(const BYTE* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
inline void Store(BYTE* p, __m128i v) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}
inline __m128i WordPair(int lo, int hi) {
    return _mm_set1_epi32(static_cast<int>((static_cast<unsigned>(hi) << 16) |
                                           (static_cast<unsigned>(lo) & 0xFFFFu)));
}
// Eight bytes of a plane as words.
inline __m128i Widen(const BYTE* p) {
    return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)),
                             _mm_setzero_si128());
}
// All ones in 32-bit lane k where bit k of `bits` is set.
inline __m128i LanesOfBits(unsigned bits) {
    const __m128i bit = _mm_setr_epi32(1, 2, 4, 8);
    return _mm_cmpeq_epi32(_mm_and_si128(_mm_set1_epi32(static_cast<int>(bits)), bit), bit);
}

struct Words8 {
    __m128i b, g, r;
};

// Eight pixels from v (pairs 0-3) and next (dword k: the pair after pair k, or at the row end pair
// k itself) as B, G, R words in pixel order, clamped to 0..255: the SSE2 conversion's sums
// (every product and sum at 32 bits, shifted by 14), the even pixel's result in the low word of
// its pair's lane and the odd pixel's in the high word.
inline Words8 EightPixelsToWords(__m128i v, __m128i next) {
    const __m128i lowByte = _mm_set1_epi32(0xFF);
    const __m128i k256 = _mm_set1_epi16(256);
    const __m128i lumaGain = WordPair(19077, 0);
    const __m128i lumaOffset = _mm_set1_epi32(8192 - 16 * 19077);  // rounding minus the offset 16
    const __m128i yEven = _mm_and_si128(v, lowByte);
    const __m128i yOdd = _mm_and_si128(_mm_srli_epi32(v, 16), lowByte);
    const __m128i ytEven = _mm_add_epi32(_mm_madd_epi16(yEven, lumaGain), lumaOffset);
    const __m128i ytOdd = _mm_add_epi32(_mm_madd_epi16(yOdd, lumaGain), lumaOffset);
    // (dB, dR) at twice scale, 16-bit pairs per pixel, -256..254.
    const __m128i c = _mm_srli_epi16(v, 8);
    const __m128i dEven = _mm_sub_epi16(_mm_add_epi16(c, c), k256);
    const __m128i dOdd = _mm_sub_epi16(_mm_add_epi16(c, _mm_srli_epi16(next, 8)), k256);
    const __m128i zero = _mm_setzero_si128(), max = _mm_set1_epi16(255);
    const __m128i lowWord = _mm_set1_epi32(0xFFFF);
    const auto channel = [&](__m128i coefficients) {
        const __m128i even =
            _mm_srai_epi32(_mm_add_epi32(ytEven, _mm_madd_epi16(dEven, coefficients)), 14);
        const __m128i odd =
            _mm_srai_epi32(_mm_add_epi32(ytOdd, _mm_madd_epi16(dOdd, coefficients)), 14);
        // Both fit 16 bits (-277..534).
        const __m128i words = _mm_or_si128(_mm_and_si128(even, lowWord), _mm_slli_epi32(odd, 16));
        return _mm_min_epi16(_mm_max_epi16(words, zero), max);
    };
    return {channel(WordPair(16525, 0)), channel(WordPair(-3209, -6660)),
            channel(WordPair(0, 13075))};
}

// d + weighted - ((d weight) >> 8) per channel, weight = alpha or 256 where alpha is 255: the
// product is at most 255 * 256 = 65280, so its low 16 bits shifted logically are exact, and the
// result stays within 0..255 (prepared_blocks.h), so nothing clamps.
inline Words8 Blend(const PreparedBlock& block, size_t at, const Words8& d) {
    const __m128i alpha = Widen(block.alpha + at);
    const __m128i weight = _mm_sub_epi16(alpha, _mm_cmpeq_epi16(alpha, _mm_set1_epi16(255)));
    const auto channel = [&](const BYTE* weighted, __m128i picture) {
        const __m128i kept = _mm_srli_epi16(_mm_mullo_epi16(picture, weight), 8);
        return _mm_sub_epi16(_mm_add_epi16(picture, Widen(weighted + at)), kept);
    };
    return {channel(block.weightedB, d.b), channel(block.weightedG, d.g),
            channel(block.weightedR, d.r)};
}

// Eight pixels' words (0..255) to four macropixels: the AVX2 words step's arithmetic
// (convert_avx2_steps.h) on 128-bit registers. Luma from the dword pairs (B, G) and (R, 33), the
// last being the offset 540672 = 33 * 16384; one Q per pair; Cb, Cr by the biased unsigned high
// multiply.
inline __m128i WordsToYuy2(const Words8& w) {
    const __m128i toLumaBG = WordPair(3208, 16519), toLumaR = WordPair(8414, 16384);
    const __m128i k33 = _mm_set1_epi16(33);
    const auto luma = [&](__m128i bg, __m128i r33) {
        return _mm_srai_epi32(
            _mm_add_epi32(_mm_madd_epi16(bg, toLumaBG), _mm_madd_epi16(r33, toLumaR)), 15);
    };
    const __m128i y =
        _mm_packs_epi32(luma(_mm_unpacklo_epi16(w.b, w.g), _mm_unpacklo_epi16(w.r, k33)),
                        luma(_mm_unpackhi_epi16(w.b, w.g), _mm_unpackhi_epi16(w.r, k33)));
    const __m128i q = _mm_srai_epi32(
        _mm_add_epi32(_mm_madd_epi16(y, _mm_set1_epi16(19077)), _mm_set1_epi32(16383 - 32 * 19077)),
        14);
    const __m128i ones = _mm_set1_epi16(1);
    // B0 + B1 and R0 + R1 less Q: dB and dR (-510..510), into the low and the high word.
    const __m128i dB = _mm_sub_epi32(_mm_madd_epi16(w.b, ones), q);
    const __m128i dR = _mm_sub_epi32(_mm_madd_epi16(w.r, ones), q);
    const __m128i diffs =
        _mm_or_si128(_mm_and_si128(dB, _mm_set1_epi32(0xFFFF)), _mm_slli_epi32(dR, 16));
    const __m128i chroma = _mm_sub_epi16(
        _mm_mulhi_epu16(_mm_add_epi16(diffs, WordPair(8192, 32768)), WordPair(16244, 20531)),
        WordPair(1902, 10137));
    // Y of pixels 0-7, then Cb Cr of pairs 0-3; packus clamps Cb and Cr to 0..255.
    const __m128i packed = _mm_packus_epi16(y, chroma);
    return _mm_unpacklo_epi8(packed, _mm_srli_si128(packed, 8));
}

void CompositeRow(BYTE* frame, size_t rowPixels, const PreparedBlock* blocks,
                  const PreparedBlockPlace* places, size_t count) {
    for (size_t b = 0; b < count; ++b) {
        const PreparedBlock& block = blocks[b];
        const PreparedBlockPlace& place = places[b];
        if (place.pixels != kBlockPixels) {
            const PreparedRow alone{frame, &block, &place, 1};
            CompositePreparedRows_C(&alone, 1, rowPixels);
            continue;
        }
        // Whether the pair after the block is in the row: the last pixel's chroma neighbour.
        const bool rowGoesOn = place.column + place.pixels < rowPixels;
        for (size_t first = 0; first < kBlockPixels / 2; first += kQuarterPairs) {
            const unsigned written = (place.pairs >> first) & 0xFu;
            if (written == 0) continue;
            BYTE* const f = frame + 2 * place.column + 4 * first;
            const size_t at = 2 * first;
            Words8 result;
            __m128i v = _mm_setzero_si128();
            if (place.opaque) {
                result = {Widen(block.weightedB + at), Widen(block.weightedG + at),
                          Widen(block.weightedR + at)};
                if (written != 0xF) v = Load(f);
            } else {
                v = Load(f);
                // Pair k + 1 for pair k; for the row's last pair the pair itself.
                const bool lastQuarter = first + kQuarterPairs == kBlockPixels / 2;
                const __m128i next = !lastQuarter || rowGoesOn
                                         ? Load(f + 4)
                                         : _mm_shuffle_epi32(v, _MM_SHUFFLE(3, 3, 2, 1));
                result = Blend(block, at, EightPixelsToWords(v, next));
            }
            const __m128i yuy2 = WordsToYuy2(result);
            if (written == 0xF) {
                Store(f, yuy2);
            } else {
                // The pairs left out keep the bytes just read.
                const __m128i mask = LanesOfBits(written);
                Store(f, _mm_or_si128(_mm_and_si128(mask, yuy2), _mm_andnot_si128(mask, v)));
            }
        }
    }
}

}  // namespace

void CompositePreparedRows_SSE2(const PreparedRow* rows, size_t rowCount, size_t rowPixels) {
    for (size_t r = 0; r < rowCount; ++r) {
        CompositeRow(rows[r].frame, rowPixels & ~size_t{1}, rows[r].blocks, rows[r].places,
                     rows[r].count);
    }
}
