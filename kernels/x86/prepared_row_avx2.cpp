// The prepared-block rows with AVX2: each block in its windows of sixteen pixels (a pair per 32-bit
// lane, a pixel per 16-bit lane; prepared_blocks.h) over the pairs it writes. The picture is
// converted with the conversions' AVX2 step but kept as B, G, R words, blended with the block's
// planes widened to words, converted back to YUY2 from the words and stored into the pairs the
// block writes. Pairs outside every window are neither read nor converted; an opaque block needs no
// picture. Same bytes as the scalar twin.
#include <immintrin.h>

#include <algorithm>
#include <cstdint>

#include "kernels/prepared_blocks.h"
#include "kernels/x86/composite_x86.h"
#include "kernels/x86/constants_in_memory.h"
#include "kernels/x86/convert_avx2_steps.h"

namespace {

constexpr size_t kHalfPairs = kWindowPairs;  // one window
static_assert(kHalfPairs == 8, "a window is one 256-bit register of pairs");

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

void CompositeRow(const Yuy2Constants& toWords, const WordConstants& toYuy2, BYTE* frame,
                  size_t rowPixels, const PreparedBlock* blocks, const PreparedBlockPlace* places,
                  size_t count) {
    for (size_t b = 0; b < count; ++b) {
        const PreparedBlock& block = blocks[b];
        const PreparedBlockPlace& place = places[b];
        const size_t blockPairs = place.pixels / 2;
        // Whether the pair after the block is in the row: the last pixel's chroma neighbour.
        const bool rowGoesOn = place.column + place.pixels < rowPixels;
        // The window of eight pairs at pair `first`, storing the pairs in `written` (bit k: pair
        // first + k).
        const auto window = [&](size_t first, size_t pairs, unsigned written) {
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
                result = Blend(block, at, SixteenPixelsToClampedWords(toWords, v, next));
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
        };
        // The block's windows (prepared_blocks.h): one from the first written pair, so a short
        // run of written pairs costs one window wherever it lies in the block, or the block's
        // halves, which do not overlap: no window reads the bytes another has just stored.
        const size_t first = place.windowStart[0];
        window(first, std::min(kHalfPairs, blockPairs - first), place.windowLanes[0] & 0xFFu);
        if (place.windows == 2) {
            window(kWindowPairs, std::min(kHalfPairs, blockPairs - kWindowPairs),
                   place.windowLanes[1] & 0xFFu);
        }
    }
}

}  // namespace

void CompositePreparedRows_AVX2(const PreparedRow* rows, size_t rowCount, size_t rowPixels) {
    // More constants than the sixteen registers hold: rebuilt in every half, they took about a
    // fifth of the time.
    Yuy2Constants toWords;
    WordConstants toYuy2;
    KeepConstantsInMemory(toWords, toYuy2);
    for (size_t r = 0; r < rowCount; ++r) {
        CompositeRow(toWords, toYuy2, rows[r].frame, rowPixels & ~size_t{1}, rows[r].blocks,
                     rows[r].places, rows[r].count);
    }
}
