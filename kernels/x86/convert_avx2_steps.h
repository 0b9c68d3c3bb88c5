// The step functions of the AVX2 colour conversions: sixteen pixels YUY2 to BGRA and sixteen
// pixels BGRA to YUY2 in registers, exact to the scalar twins (docs/fixed-point.md). Shared by the
// conversion kernels and the fused compositing rows; include only in translation units compiled
// for AVX2 (the masked lane loads below serve the rows too). Everything here has internal linkage,
// so no copy is shared with code built for another instruction set.
#pragma once

#include <immintrin.h>

#include <cstddef>

#include "platform/win32/types.h"

namespace {

// All ones in the 32-bit lanes below n (0..8).
inline __m256i LowLanes(size_t n) {
    return _mm256_cmpgt_epi32(_mm256_set1_epi32(static_cast<int>(n)),
                              _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
}
// The first n (0..8) 32-bit values at p; lanes beyond n are 0 and their bytes are not read.
inline __m256i LoadLanes(const BYTE* p, size_t n) {
    if (n >= 8) return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    return _mm256_maskload_epi32(reinterpret_cast<const int*>(p), LowLanes(n));
}

// Word pairs (lo, hi) in every 32-bit lane.
inline __m256i WordPair(int lo, int hi) {
    return _mm256_set1_epi32(static_cast<int>((static_cast<unsigned>(hi) << 16) |
                                              (static_cast<unsigned>(lo) & 0xFFFFu)));
}

// --- YUY2 to BGRA ---
//
// Dword k of a 32-byte load holds pair k: Y0, Cb, Y1, Cr. Every sum is the scalar twin's at four
// times scale, x4 = 19077 (4Y) - 1188160 + c (4d), with the operands 4Y (<= 1020) and 4dB, 4dR
// (-1024..1016) within 16 bits and |x4| < 2^26, so pmaddwd forms it exactly and its high word is
// floor(x / 2^14), the twin's shift. The even pixel's sum sits in dword k of one vector, the odd
// pixel's in dword k of another: a word blend of the first shifted down and the second gives the
// sixteen results in pixel order.

struct Yuy2Constants {
    __m256i chromaBy8 = _mm256_set1_epi32(0x08000800);  // bytes 0, 8, 0, 8
    __m256i lumaBy4 = _mm256_set1_epi32(0x00040004);    // bytes 4, 0, 4, 0
    __m256i k1024 = _mm256_set1_epi16(1024);
    __m256i lumaEven = WordPair(19077, 0), lumaOdd = WordPair(0, 19077);
    // 4 (8192 - 16 * 19077): the rounding half minus the offset 16, at four times scale.
    __m256i lumaOffset = _mm256_set1_epi32(4 * (8192 - 16 * 19077));
    __m256i toB = WordPair(16525, 0), toG = WordPair(-3209, -6660), toR = WordPair(0, 13075);
    __m256i opaque = _mm256_set1_epi16(255);
};

struct Bgra32 {
    __m256i low, high;  // pixels 0-7, 8-15
};

// B, G, R of sixteen pixels as signed words in pixel order, before any clamp (-277..534).
struct ChannelWords {
    __m256i b, g, r;
};

// Sixteen pixels from v (pairs 0-7) and next (dword k: the pair after pair k, or at the row end
// pair k itself, which makes the odd pixel's sum twice its own chroma: the twin's row-end rule).
inline ChannelWords SixteenPixelsToWords(const Yuy2Constants& k, __m256i v, __m256i next) {
    // 8 Cb, 8 Cr as words; 4 dB = 8 Cb - 1024 for the even pixel, 4 (Cb_k + Cb_k+1 - 256) for the
    // odd one (the average of 8 Cb_k and 8 Cb_k+1 is exact: their sum is even).
    const __m256i c8 = _mm256_maddubs_epi16(v, k.chromaBy8);
    const __m256i n8 = _mm256_maddubs_epi16(next, k.chromaBy8);
    const __m256i dEven = _mm256_sub_epi16(c8, k.k1024);
    const __m256i dOdd = _mm256_sub_epi16(_mm256_avg_epu16(c8, n8), k.k1024);
    // 4 Y0, 4 Y1 as words; the shared luma term of each pixel as a dword.
    const __m256i y4 = _mm256_maddubs_epi16(v, k.lumaBy4);
    const __m256i ytEven = _mm256_add_epi32(_mm256_madd_epi16(y4, k.lumaEven), k.lumaOffset);
    const __m256i ytOdd = _mm256_add_epi32(_mm256_madd_epi16(y4, k.lumaOdd), k.lumaOffset);
    const auto channel = [&](__m256i coefficients) {
        const __m256i even = _mm256_add_epi32(ytEven, _mm256_madd_epi16(dEven, coefficients));
        const __m256i odd = _mm256_add_epi32(ytOdd, _mm256_madd_epi16(dOdd, coefficients));
        return _mm256_blend_epi16(_mm256_srli_epi32(even, 16), odd, 0xAA);
    };
    return {channel(k.toB), channel(k.toG), channel(k.toR)};
}

// The same sixteen pixels as BGRA.
inline Bgra32 SixteenPixelsToBgra(const Yuy2Constants& k, __m256i v, __m256i next) {
    const ChannelWords words = SixteenPixelsToWords(k, v, next);
    // packus clamps to 0..255. Per 128-bit lane (pixels 8L..8L+7): B then G, R then alpha.
    const __m256i bg = _mm256_packus_epi16(words.b, words.g);
    const __m256i ra = _mm256_packus_epi16(words.r, k.opaque);
    const __m256i br = _mm256_unpacklo_epi8(bg, ra);  // B0 R0 B1 R1 ...
    const __m256i ga = _mm256_unpackhi_epi8(bg, ra);  // G0 A G1 A ...
    const __m256i lo = _mm256_unpacklo_epi8(br, ga);  // pixels 0-3 | 8-11
    const __m256i hi = _mm256_unpackhi_epi8(br, ga);  // pixels 4-7 | 12-15
    return {_mm256_permute2x128_si256(lo, hi, 0x20), _mm256_permute2x128_si256(lo, hi, 0x31)};
}

// The same sixteen pixels as words clamped to 0..255 (what the BGRA bytes hold), for blends in
// word lanes.
inline ChannelWords SixteenPixelsToClampedWords(const Yuy2Constants& k, __m256i v, __m256i next) {
    const __m256i zero = _mm256_setzero_si256(), max = _mm256_set1_epi16(255);
    const ChannelWords w = SixteenPixelsToWords(k, v, next);
    const auto clamp = [&](__m256i x) { return _mm256_min_epi16(_mm256_max_epi16(x, zero), max); };
    return {clamp(w.b), clamp(w.g), clamp(w.r)};
}

// --- BGRA to YUY2 ---
//
// Luma per pixel from the words (B, R) and (G, alpha): 3208 B + 8414 R + 16519 G + 540672, exact
// in 32 bits, shifted by 15 (16..235). Pair sums and luma words are gathered in the pair order of
// packssdw, per 128-bit lane pairs 0, 1, 4, 5 | 2, 3, 6, 7.
//
// Chroma: (B0 + B1) 16384 is a multiple of 2^14, so the twin's dB = ((B0 + B1) 16384 - S) >> 14 is
// (B0 + B1) - Q with Q = ceil(S / 2^14), S = 19077 (Y0 + Y1 - 32); the same Q serves dR. Since
// Y0 + Y1 >= 32, Q = (19077 (Y0 + Y1) - 610464 + 16383) >> 14 lies in 0..510, and dB, dR in
// -510..510.
//
// The twin's Cb = (16244 dB + 8421376) >> 16 is an unsigned high multiply of dB + 8192:
// 16244 (dB + 8192) = 16244 dB + 8421376 + 1902 * 65536, so pmulhuw gives Cb + 1902 (operand
// 7682..8702, product below 2^32). Likewise 20531 (dR + 32768) = 20531 dR + 8421376 + 10137 * 65536
// gives Cr + 10137 (operand 32258..33278). Cb lies in 1..254 and Cr in -32..288; packuswb clamps.

constexpr int kCbBias = 8192, kCrBias = 32768;  // 16244 * 8192 and 20531 * 32768 are 2^15 mod 2^16
constexpr int kCbExcess = 1902, kCrExcess = 10137;  // the multiples of 65536 beyond 8421376
static_assert(16244LL * kCbBias == 8421376LL + kCbExcess * 65536LL);
static_assert(20531LL * kCrBias == 8421376LL + kCrExcess * 65536LL);

// The constants of the BGRA to YUY2 step.
struct BgraConstants {
    __m256i lowBytes = _mm256_set1_epi32(0x00FF00FF);
    __m256i toLumaBR = WordPair(3208, 8414), toLumaG = WordPair(16519, 0);
    // 540672 = 16.5 * 2^15: the offset 16 and the rounding half.
    __m256i lumaOffset = _mm256_set1_epi32(540672);
    __m256i pairGain = _mm256_set1_epi16(19077);
    __m256i qOffset = _mm256_set1_epi32(16383 - 32 * 19077);
    // Q (the low word of each dword) into both words.
    __m256i qBoth = _mm256_setr_epi8(0, 1, 0, 1, 4, 5, 4, 5, 8, 9, 8, 9, 12, 13, 12, 13, 0, 1, 0, 1,
                                     4, 5, 4, 5, 8, 9, 8, 9, 12, 13, 12, 13);
    __m256i bias = WordPair(kCbBias, kCrBias);
    __m256i chromaScale = WordPair(16244, 20531);
    __m256i excess = WordPair(kCbExcess, kCrExcess);
    // packus(luma, chroma) holds per lane Y0 Y1 of four pairs, then Cb Cr of the same pairs.
    __m256i yuy2Order = _mm256_setr_epi8(0, 8, 1, 9, 2, 10, 3, 11, 4, 12, 5, 13, 6, 14, 7, 15, 0, 8,
                                         1, 9, 2, 10, 3, 11, 4, 12, 5, 13, 6, 14, 7, 15);
};

// Sixteen pixels (a: 0-3 | 4-7, b: 8-11 | 12-15) to eight macropixels in pair order.
inline __m256i SixteenPixelsToYuy2(const BgraConstants& k, __m256i a, __m256i b) {
    const __m256i brA = _mm256_and_si256(a, k.lowBytes), gaA = _mm256_srli_epi16(a, 8);
    const __m256i brB = _mm256_and_si256(b, k.lowBytes), gaB = _mm256_srli_epi16(b, 8);
    const auto luma = [&](__m256i br, __m256i ga) {
        const __m256i sum =
            _mm256_add_epi32(_mm256_madd_epi16(br, k.toLumaBR), _mm256_madd_epi16(ga, k.toLumaG));
        return _mm256_srai_epi32(_mm256_add_epi32(sum, k.lumaOffset), 15);
    };
    const __m256i lumaWords = _mm256_packs_epi32(luma(brA, gaA), luma(brB, gaB));  // Y0, Y1
    // B0 + B1, R0 + R1 of the same pairs: even pixels plus odd pixels.
    const __m256 fA = _mm256_castsi256_ps(brA), fB = _mm256_castsi256_ps(brB);
    const __m256i blueRed =
        _mm256_add_epi16(_mm256_castps_si256(_mm256_shuffle_ps(fA, fB, _MM_SHUFFLE(2, 0, 2, 0))),
                         _mm256_castps_si256(_mm256_shuffle_ps(fA, fB, _MM_SHUFFLE(3, 1, 3, 1))));
    const __m256i q = _mm256_srai_epi32(
        _mm256_add_epi32(_mm256_madd_epi16(lumaWords, k.pairGain), k.qOffset), 14);
    const __m256i diffs = _mm256_sub_epi16(blueRed, _mm256_shuffle_epi8(q, k.qBoth));  // dB, dR
    const __m256i chroma = _mm256_sub_epi16(
        _mm256_mulhi_epu16(_mm256_add_epi16(diffs, k.bias), k.chromaScale), k.excess);
    const __m256i packed = _mm256_shuffle_epi8(_mm256_packus_epi16(lumaWords, chroma), k.yuy2Order);
    // Quarters hold pairs 0-1, 4-5, 2-3, 6-7.
    return _mm256_permute4x64_epi64(packed, _MM_SHUFFLE(3, 1, 2, 0));
}

// --- B, G, R words to YUY2 ---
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
