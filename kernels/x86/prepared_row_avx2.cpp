// The prepared-block row with AVX2: each block in two halves of sixteen pixels (a pair per 32-bit
// lane, a pixel per 16-bit lane). The picture is converted with the conversions' AVX2 step but
// kept as B, G, R words, blended with the block's planes widened to words, converted back to YUY2
// from the words and stored into the pairs the block writes. A half without a written pair is
// neither read nor converted; an opaque block needs no picture. Same bytes as the scalar twin.
#include <immintrin.h>

#include <algorithm>
#include <cstdint>

#include "kernels/prepared_blocks.h"
#include "kernels/x86/composite_x86.h"
#include "kernels/x86/convert_avx2_steps.h"

namespace {

constexpr size_t kHalfPixels = kBlockPixels / 2, kHalfPairs = kHalfPixels / 2;
static_assert(kHalfPairs == 8, "a half is one 256-bit register of pairs");

inline __m256i Load(const BYTE* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}
inline void Store(BYTE* p, __m256i v) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
}
// All ones in 32-bit lane k where bit k of `bits` is set.
inline __m256i LanesOfBits(unsigned bits) {
    const __m256i bit = _mm256_setr_epi32(1, 2, 4, 8, 16, 32, 64, 128);
    return _mm256_cmpeq_epi32(_mm256_and_si256(_mm256_set1_epi32(static_cast<int>(bits)), bit),
                              bit);
}
// Sixteen bytes of a plane as words.
inline __m256i Widen(const BYTE* p) {
    return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}

// The picture as words clamped to 0..255, the range the blend below relies on.
inline ChannelWords PictureWords(const Yuy2Constants& k, __m256i v, __m256i next) {
    const __m256i zero = _mm256_setzero_si256(), max = _mm256_set1_epi16(255);
    const ChannelWords w = SixteenPixelsToWords(k, v, next);
    const auto clamp = [&](__m256i x) { return _mm256_min_epi16(_mm256_max_epi16(x, zero), max); };
    return {clamp(w.b), clamp(w.g), clamp(w.r)};
}

// d + weighted - ((d weight) >> 8) per channel, weight = alpha or 256 where alpha is 255: the
// product is at most 255 * 256 = 65280, so its low 16 bits shifted logically are exact, and the
// result stays within 0..255 (prepared_blocks.h), so nothing clamps.
inline ChannelWords Blend(const PreparedBlock& block, size_t at, const ChannelWords& d) {
    const __m256i alpha = Widen(block.alpha + at);
    const __m256i weight =
        _mm256_sub_epi16(alpha, _mm256_cmpeq_epi16(alpha, _mm256_set1_epi16(255)));
    const auto channel = [&](const BYTE* weighted, __m256i picture) {
        const __m256i kept = _mm256_srli_epi16(_mm256_mullo_epi16(picture, weight), 8);
        return _mm256_sub_epi16(_mm256_add_epi16(picture, Widen(weighted + at)), kept);
    };
    return {channel(block.weightedB, d.b), channel(block.weightedG, d.g),
            channel(block.weightedR, d.r)};
}

// --- Words to YUY2 ---
//
// The scalar twin's arithmetic on words B, G, R (0..255) of sixteen pixels in pixel order.
// Luma from the dword pairs (B, G) and (R, 33): 3208 B + 16519 G + 8414 R + 33 * 16384, the last
// being the offset 540672 = 16.5 * 2^15; exact in 32 bits, shifted by 15 (16..235). unpacklo/hi
// give pixels 0-3 | 8-11 and 4-7 | 12-15, which packssdw puts back into pixel order.
//
// Chroma per pair k (dword k): B0 + B1 and R0 + R1 by pmaddwd with ones, and
// Q = (19077 (Y0 + Y1) - 610464 + 16383) >> 14, so that dB = B0 + B1 - Q and dR = R0 + R1 - Q are
// the twin's ((B0 + B1) 16384 - 19077 (Y0 + Y1 - 32)) >> 14 (convert_avx2_steps.h derives it),
// and Cb, Cr come from dB, dR by the conversion step's biased high multiply.

struct WordConstants {
    __m256i toLumaBG = WordPair(3208, 16519), toLumaR = WordPair(8414, 16384);
    __m256i k33 = _mm256_set1_epi16(33);
    __m256i ones = _mm256_set1_epi16(1);
    __m256i pairGain = _mm256_set1_epi16(19077);
    __m256i qOffset = _mm256_set1_epi32(16383 - 32 * 19077);
    __m256i bias = WordPair(kCbBias, kCrBias);
    __m256i chromaScale = WordPair(16244, 20531);
    __m256i excess = WordPair(kCbExcess, kCrExcess);
    // packus(luma, chroma) holds per lane Y0 Y1 of four pairs, then Cb Cr of the same pairs.
    __m256i yuy2Order = _mm256_setr_epi8(0, 8, 1, 9, 2, 10, 3, 11, 4, 12, 5, 13, 6, 14, 7, 15, 0, 8,
                                         1, 9, 2, 10, 3, 11, 4, 12, 5, 13, 6, 14, 7, 15);
};

// Sixteen pixels' words to eight macropixels in pair order.
inline __m256i WordsToYuy2(const WordConstants& k, const ChannelWords& w) {
    const auto luma = [&](__m256i bg, __m256i r33) {
        const __m256i sum =
            _mm256_add_epi32(_mm256_madd_epi16(bg, k.toLumaBG), _mm256_madd_epi16(r33, k.toLumaR));
        return _mm256_srai_epi32(sum, 15);
    };
    const __m256i y = _mm256_packs_epi32(
        luma(_mm256_unpacklo_epi16(w.b, w.g), _mm256_unpacklo_epi16(w.r, k.k33)),
        luma(_mm256_unpackhi_epi16(w.b, w.g), _mm256_unpackhi_epi16(w.r, k.k33)));
    const __m256i q =
        _mm256_srai_epi32(_mm256_add_epi32(_mm256_madd_epi16(y, k.pairGain), k.qOffset), 14);
    // B0 + B1 and R0 + R1 (at most 510) less Q: dB and dR (-510..510), into the low and the high
    // word of the pair's dword.
    const __m256i dB = _mm256_sub_epi32(_mm256_madd_epi16(w.b, k.ones), q);
    const __m256i dR = _mm256_sub_epi32(_mm256_madd_epi16(w.r, k.ones), q);
    const __m256i diffs = _mm256_blend_epi16(dB, _mm256_slli_epi32(dR, 16), 0xAA);
    const __m256i chroma = _mm256_sub_epi16(
        _mm256_mulhi_epu16(_mm256_add_epi16(diffs, k.bias), k.chromaScale), k.excess);
    // packus clamps Cb and Cr to 0..255; per lane, pixels 8L..8L+7 are pairs 4L..4L+3.
    return _mm256_shuffle_epi8(_mm256_packus_epi16(y, chroma), k.yuy2Order);
}

}  // namespace

void CompositePreparedRow_AVX2(BYTE* frame, size_t rowPixels, const PreparedBlock* blocks,
                               const PreparedBlockPlace* places, size_t count) {
    // More constants than the sixteen registers hold: GCC would rebuild those left out from
    // immediates in every half (a move and a broadcast, both on the shuffle port, about a fifth
    // of the time). Seen through memory only, they are read by the instructions that use them.
    Yuy2Constants toWords;
    WordConstants toYuy2;
    asm volatile("" : : "r"(&toWords), "r"(&toYuy2) : "memory");
    rowPixels &= ~size_t{1};
    for (size_t b = 0; b < count; ++b) {
        const PreparedBlock& block = blocks[b];
        const PreparedBlockPlace& place = places[b];
        const size_t blockPairs = place.pixels / 2;
        // Whether the pair after the block is in the row: the last pixel's chroma neighbour.
        const bool rowGoesOn = place.column + place.pixels < rowPixels;
        for (size_t first = 0; first < blockPairs; first += kHalfPairs) {
            const size_t pairs = std::min(kHalfPairs, blockPairs - first);
            // Only pairs of the block's pixels are ever written.
            const unsigned written = (place.pairs >> first) & ((1u << pairs) - 1);
            if (written == 0) continue;
            BYTE* const f = frame + 2 * place.column + 4 * first;
            const size_t at = 2 * first;
            ChannelWords result;
            __m256i v = _mm256_setzero_si256();
            if (place.opaque) {
                result = {Widen(block.weightedB + at), Widen(block.weightedG + at),
                          Widen(block.weightedR + at)};
            } else {
                v = LoadLanes(f, pairs);
                // Pair k + 1 for pair k; for the row's last pair the pair itself.
                const size_t nexts = first + pairs < blockPairs || rowGoesOn ? pairs : pairs - 1;
                const __m256i next =
                    nexts == kHalfPairs
                        ? Load(f + 4)
                        : _mm256_blendv_epi8(v, LoadLanes(f + 4, nexts), LowLanes(nexts));
                result = Blend(block, at, PictureWords(toWords, v, next));
            }
            const __m256i yuy2 = WordsToYuy2(toYuy2, result);
            if (written == 0xFF) {
                Store(f, yuy2);
            } else if (pairs == kHalfPairs && !place.opaque) {
                // The pairs left out keep the bytes just read: one plain store, cheaper than a
                // masked one on some processors.
                Store(f, _mm256_blendv_epi8(v, yuy2, LanesOfBits(written)));
            } else {
                _mm256_maskstore_epi32(reinterpret_cast<int*>(f), LanesOfBits(written), yuy2);
            }
        }
    }
}
