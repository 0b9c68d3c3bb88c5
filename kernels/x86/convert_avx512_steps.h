// The step functions of the AVX-512 colour conversions (F, BW, VBMI, VNNI): 32 pixels YUY2 to BGRA
// and 32 pixels BGRA to YUY2, exact to the scalar twins (docs/fixed-point.md). Shared by the
// conversion kernels and the fused compositing rows; include only in translation units compiled
// for AVX-512. Everything here has internal linkage, so no copy is shared with code built for
// another instruction set.
#pragma once

#include <immintrin.h>

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/win32/types.h"

namespace {

using ByteIndex = std::array<uint8_t, 64>;
using WordIndex = std::array<uint16_t, 32>;

inline __m512i Indices(const ByteIndex& i) {
    return _mm512_loadu_si512(i.data());
}
inline __m512i Indices(const WordIndex& i) {
    return _mm512_loadu_si512(i.data());
}
// Word pairs (lo, hi) in every 32-bit lane.
inline __m512i WordPair(int lo, int hi) {
    return _mm512_set1_epi32(static_cast<int>((static_cast<unsigned>(hi) << 16) |
                                              (static_cast<unsigned>(lo) & 0xFFFFu)));
}
inline __mmask16 LowDwords(size_t n) {
    return static_cast<__mmask16>(n >= 16 ? 0xFFFFu : (1u << n) - 1);
}

// Byte masks and in-lane shuffles that move words within their dword: with the mask, one vpshufb
// merges two registers word by word on the shuffle port, where a shift and a blend would also take
// the port the multiplies need.
constexpr __mmask64 kLowWordBytes = 0x3333333333333333ull;   // bytes 0, 1 of every dword
constexpr __mmask64 kHighWordBytes = 0xCCCCCCCCCCCCCCCCull;  // bytes 2, 3
constexpr __mmask64 kHighBytes = 0xAAAAAAAAAAAAAAAAull;      // byte 1 of every word
// Each dword's high word into its low word (and its high word).
inline __m512i HighWordToLow() {
    return _mm512_set4_epi32(0x0F0E0F0E, 0x0B0A0B0A, 0x07060706, 0x03020302);
}
// Each dword's low word into its high word (and its low word).
inline __m512i LowWordToHigh() {
    return _mm512_set4_epi32(0x0D0C0D0C, 0x09080908, 0x05040504, 0x01000100);
}
// Each word's low byte into its high byte (and its low byte).
inline __m512i LowByteToHigh() {
    return _mm512_set4_epi32(0x0E0E0C0C, 0x0A0A0808, 0x06060404, 0x02020000);
}

// --- YUY2 to BGRA ---
//
// Dword k of a 64-byte load holds pair k: Y0, Cb, Y1, Cr. Every sum is formed at four times the
// scale of the scalar twin, x4 = 4 (19077 (Y - 16) + 8192 + chroma term), with operands 4Y
// (<= 1020) and 4dB, 4dR (-1024..1016) that still fit 16 bits, so that the high word of x4 is
// floor(x / 2^14), the scalar twin's shift, with no shift of our own. |x4| < 2^26: no overflow.

// packus(B, G) holds, per 128-bit lane L, B of pixels 8L..8L+7 then G of the same pixels;
// packus(R, 255) the same with R and alpha. Output half h (pixels 16h..16h+15) in BGRA order.
constexpr ByteIndex BgraIndex(int half) {
    ByteIndex idx{};
    for (int q = 0; q < 16; ++q) {
        const int p = 16 * half + q;
        const int at = 16 * (p / 8) + p % 8;
        idx[4 * q] = static_cast<uint8_t>(at);
        idx[4 * q + 1] = static_cast<uint8_t>(at + 8);
        idx[4 * q + 2] = static_cast<uint8_t>(64 + at);
        idx[4 * q + 3] = static_cast<uint8_t>(64 + at + 8);
    }
    return idx;
}
constexpr ByteIndex kBgraLow = BgraIndex(0), kBgraHigh = BgraIndex(1);

struct Bgra64 {
    __m512i low, high;  // pixels 0-15, 16-31
};

// B, G and R of 32 pixels as 16-bit words in pixel order, not yet clamped to 0..255.
struct Words32 {
    __m512i b, g, r;
};

// The constants of ThirtyTwoPixelsToWords and Clamp255. A row that keeps them in memory (seen
// through an empty asm) has each read where it is used: otherwise GCC rebuilds most of them from
// immediates in every block, a move and a broadcast each.
struct ToWordsConstants {
    __m512i chromaBy8 = _mm512_set1_epi32(0x08000800);  // bytes 0, 8, 0, 8
    __m512i k1024 = _mm512_set1_epi16(1024);
    __m512i lumaByEven = _mm512_set1_epi32(0x00000004), lumaByOdd = _mm512_set1_epi32(0x00040000);
    // 4 (19077 (Y - 16) + 8192) = 19077 * 4Y - 1188160.
    __m512i lumaOffset = _mm512_set1_epi32(4 * (8192 - 16 * 19077));
    __m512i lumaGain = _mm512_set1_epi16(19077);
    __m512i toB = WordPair(16525, 0), toG = WordPair(-3209, -6660), toR = WordPair(0, 13075);
    __m512i highWordToLow = HighWordToLow();
    __m512i max255 = _mm512_set1_epi16(255);
};

// Words clamped to 0..255, as the byte packing would: what the picture words become before a blend.
inline __m512i Clamp255(const ToWordsConstants& k, __m512i words) {
    return _mm512_min_epi16(_mm512_max_epi16(words, _mm512_setzero_si512()), k.max255);
}
inline __m512i Clamp255(__m512i words) {
    return Clamp255(ToWordsConstants{}, words);
}

// v: pairs 0..15; next: pairs 1..16 (pair k + 1 in dword k; at the row end pair k itself, which
// makes the odd pixel's sum twice its own chroma, the scalar twin's row-end rule).
inline Words32 ThirtyTwoPixelsToWords(const ToWordsConstants& k, __m512i v, __m512i next) {
    // 8 Cb, 8 Cr of pair k (and of pair k + 1) as words.
    const __m512i c8 = _mm512_maddubs_epi16(v, k.chromaBy8);
    const __m512i n8 = _mm512_maddubs_epi16(next, k.chromaBy8);
    // 4 dB = 4 (2 Cb - 256) for the even pixel; 4 (Cb_k + Cb_k+1 - 256) for the odd one (the
    // average of 8 Cb_k and 8 Cb_k+1 is exact: their sum is even).
    const __m512i dEven = _mm512_sub_epi16(c8, k.k1024);
    const __m512i dOdd = _mm512_sub_epi16(_mm512_avg_epu16(c8, n8), k.k1024);
    // 4 Y in the low word (even pixel) or in the high word (odd pixel), 0 in the other.
    const __m512i yEven = _mm512_maddubs_epi16(v, k.lumaByEven);
    const __m512i yOdd = _mm512_maddubs_epi16(v, k.lumaByOdd);
    const __m512i ytEven = _mm512_dpwssd_epi32(k.lumaOffset, yEven, k.lumaGain);
    const __m512i ytOdd = _mm512_dpwssd_epi32(k.lumaOffset, yOdd, k.lumaGain);
    // The sums' high words are the results: the even pixel's moves down into the low word.
    const auto inPixelOrder = [&k](__m512i even, __m512i odd) {
        return _mm512_mask_shuffle_epi8(odd, kLowWordBytes, even, k.highWordToLow);
    };
    const __m512i b = inPixelOrder(_mm512_dpwssd_epi32(ytEven, dEven, k.toB),
                                   _mm512_dpwssd_epi32(ytOdd, dOdd, k.toB));
    const __m512i g = inPixelOrder(_mm512_dpwssd_epi32(ytEven, dEven, k.toG),
                                   _mm512_dpwssd_epi32(ytOdd, dOdd, k.toG));
    const __m512i r = inPixelOrder(_mm512_dpwssd_epi32(ytEven, dEven, k.toR),
                                   _mm512_dpwssd_epi32(ytOdd, dOdd, k.toR));
    return {b, g, r};
}
inline Words32 ThirtyTwoPixelsToWords(__m512i v, __m512i next) {
    return ThirtyTwoPixelsToWords(ToWordsConstants{}, v, next);
}

inline Bgra64 ThirtyTwoPixelsToBgra(const ToWordsConstants& k, __m512i v, __m512i next) {
    const Words32 words = ThirtyTwoPixelsToWords(k, v, next);
    // packus clamps to 0..255; the fourth byte is 255.
    const __m512i bg = _mm512_packus_epi16(words.b, words.g);
    const __m512i ra = _mm512_packus_epi16(words.r, k.max255);
    return {_mm512_permutex2var_epi8(bg, Indices(kBgraLow), ra),
            _mm512_permutex2var_epi8(bg, Indices(kBgraHigh), ra)};
}
inline Bgra64 ThirtyTwoPixelsToBgra(__m512i v, __m512i next) {
    return ThirtyTwoPixelsToBgra(ToWordsConstants{}, v, next);
}

// --- BGRA to YUY2 ---
//
// Luma: 3208 B + 16519 G + 8414 R + 540672 = 256 (13 B + 65 G + 33 R + 2112) - (120 B + 121 G +
// 34 R), each weight split as 256 a - b with a and b signed bytes, so two vpdpbusd (unsigned pixel
// bytes times signed weight bytes, four per dword, exact in 32 bits) give the scalar twin's sum.
//
// Chroma: (B0 + B1) 16384 is a multiple of 2^14, so dB = ((B0 + B1) 16384 - S) >> 14 equals
// (B0 + B1) - Q with Q = ceil(S / 2^14), S = 19077 (Y0 + Y1 - 32); the same Q serves dR. Since
// Y0 + Y1 >= 32, Q = (19077 (Y0 + Y1) - 610464 + 16383) >> 14 >= 0, and Q <= 510; B0 + B1 <= 510,
// so dB and dR lie within -510..510 and fit 16 bits.

// packs(lumaA, lumaB) puts, in 128-bit lane L, the luma of pixels 4L..4L+3 then of pixels
// 16+4L..16+4L+3 into words; dword m of it is a pair, the one PairInSlot(m).
constexpr int PixelOfLumaWord(int w) {
    const int lane = w / 8, k = w % 8;
    return k < 4 ? 4 * lane + k : 16 + 4 * lane + k - 4;
}
constexpr int PairInSlot(int m) {
    return PixelOfLumaWord(2 * m) / 2;
}

// B0, B1, R0, R1 of the pair in slot m, from the two 64-byte loads (pixel q at bytes 4q..4q+3).
constexpr ByteIndex kBlueRedOfPairs = [] {
    ByteIndex idx{};
    for (int m = 0; m < 16; ++m) {
        const int q = 2 * PairInSlot(m);
        idx[4 * m] = static_cast<uint8_t>(4 * q);
        idx[4 * m + 1] = static_cast<uint8_t>(4 * q + 4);
        idx[4 * m + 2] = static_cast<uint8_t>(4 * q + 2);
        idx[4 * m + 3] = static_cast<uint8_t>(4 * q + 6);
    }
    return idx;
}();

// The high words of the Cb sums (first source) and the Cr sums (second): Cb, Cr of slot m.
constexpr WordIndex kChromaHighWords = [] {
    WordIndex idx{};
    for (int m = 0; m < 16; ++m) {
        idx[2 * m] = static_cast<uint16_t>(2 * m + 1);
        idx[2 * m + 1] = static_cast<uint16_t>(32 + 2 * m + 1);
    }
    return idx;
}();

// packus(luma, chroma) holds, in lane L, luma words 8L..8L+7 then chroma words 8L..8L+7 as bytes.
// Pair p goes out as Y0, Cb, Y1, Cr.
constexpr ByteIndex kYuy2Order = [] {
    ByteIndex idx{};
    const auto byteOf = [](int word, int part) { return 16 * (word / 8) + 8 * part + word % 8; };
    for (int m = 0; m < 16; ++m) {
        const int p = PairInSlot(m);
        idx[4 * p] = static_cast<uint8_t>(byteOf(2 * m, 0));
        idx[4 * p + 1] = static_cast<uint8_t>(byteOf(2 * m, 1));
        idx[4 * p + 2] = static_cast<uint8_t>(byteOf(2 * m + 1, 0));
        idx[4 * p + 3] = static_cast<uint8_t>(byteOf(2 * m + 1, 1));
    }
    return idx;
}();

// The constants of ThirtyTwoPixelsToYuy2 (kept in memory as ToWordsConstants are).
struct FromBgraConstants {
    // Bytes B, G, R, alpha of each pixel times (13, 65, 33, 0) and (-120, -121, -34, 0).
    __m512i lumaHigh = _mm512_set1_epi32(0x0021410D);
    __m512i lumaLow = _mm512_set1_epi32(static_cast<int>(0x00DE8788u));
    // 2112 * 256 = 540672: the offset 16 and the rounding half.
    __m512i lumaBase = _mm512_set1_epi32(2112);
    __m512i byteOnes = _mm512_set1_epi8(1);
    __m512i pairLumaOffset = _mm512_set1_epi32(16383 - 32 * 19077);
    __m512i lumaGain = _mm512_set1_epi16(19077);
    __m512i lowWordToHigh = LowWordToHigh();
    // 8421376 = 128.5 * 2^16.
    __m512i chromaOffset = _mm512_set1_epi32(8421376);
    __m512i toCb = WordPair(16244, 0), toCr = WordPair(0, 20531);
};

inline __m512i SixteenPixelsLuma(const FromBgraConstants& k, __m512i px) {
    const __m512i t = _mm512_slli_epi32(_mm512_dpbusd_epi32(k.lumaBase, px, k.lumaHigh), 8);
    return _mm512_srai_epi32(_mm512_dpbusd_epi32(t, px, k.lumaLow), 15);  // 16..235
}

// 32 pixels (a: 0-15, b: 16-31) to 16 macropixels.
inline __m512i ThirtyTwoPixelsToYuy2(const FromBgraConstants& k, __m512i a, __m512i b) {
    const __m512i luma = _mm512_packs_epi32(SixteenPixelsLuma(k, a), SixteenPixelsLuma(k, b));
    // Words B0 + B1, R0 + R1 per slot.
    const __m512i blueRed =
        _mm512_maddubs_epi16(_mm512_permutex2var_epi8(a, Indices(kBlueRedOfPairs), b), k.byteOnes);
    const __m512i q =
        _mm512_srai_epi32(_mm512_dpwssd_epi32(k.pairLumaOffset, luma, k.lumaGain), 14);
    // Q into both words of its dword (byte indices count from the 128-bit lane's start).
    const __m512i qBoth = _mm512_shuffle_epi8(q, k.lowWordToHigh);
    const __m512i diffs = _mm512_sub_epi16(blueRed, qBoth);  // dB, dR
    // The high word is the scalar twin's >> 16.
    const __m512i cb = _mm512_dpwssd_epi32(k.chromaOffset, diffs, k.toCb);
    const __m512i cr = _mm512_dpwssd_epi32(k.chromaOffset, diffs, k.toCr);
    const __m512i chroma = _mm512_permutex2var_epi16(cb, Indices(kChromaHighWords), cr);
    // packus clamps chroma to 0..255; luma is already within range.
    return _mm512_permutexvar_epi8(Indices(kYuy2Order), _mm512_packus_epi16(luma, chroma));
}
inline __m512i ThirtyTwoPixelsToYuy2(__m512i a, __m512i b) {
    return ThirtyTwoPixelsToYuy2(FromBgraConstants{}, a, b);
}

// The constants of ThirtyTwoWordPixelsToYuy2 (kept in memory as ToWordsConstants are).
struct FromWordsConstants {
    // 540672 = 16.5 * 2^15.
    __m512i lumaOffset = _mm512_set1_epi32(540672);
    __m512i blueGreen = WordPair(3208, 16519), red = WordPair(8414, 0);
    __m512i ones = _mm512_set1_epi16(1);
    __m512i pairLumaOffset = _mm512_set1_epi32(16383 - 32 * 19077);
    __m512i lumaGain = _mm512_set1_epi16(19077);
    // 8421376 = 128.5 * 2^16.
    __m512i chromaOffset = _mm512_set1_epi32(8421376);
    __m512i toCb = WordPair(16244, 0), toCr = WordPair(0, 20531);
    __m512i lowWordToHigh = LowWordToHigh(), highWordToLow = HighWordToLow();
    __m512i lowByteToHigh = LowByteToHigh();
    __m512i max255 = _mm512_set1_epi16(255);
};

// 32 pixels given as B, G, R words in pixel order (each 0..255) to 16 macropixels: the same
// arithmetic in word lanes, with no packing to bytes and no cross-lane permutes.
inline __m512i ThirtyTwoWordPixelsToYuy2(const FromWordsConstants& k, __m512i b, __m512i g,
                                         __m512i r) {
    const __m512i zero = _mm512_setzero_si512();
    // Luma from (B, G) and (R, 0) word pairs: unpacklo/hi take pixels 0-3 / 4-7 of each 128-bit
    // lane, and packs puts them back in pixel order.
    const auto luma4 = [&](__m512i bg, __m512i r0) {
        return _mm512_srai_epi32(
            _mm512_dpwssd_epi32(_mm512_dpwssd_epi32(k.lumaOffset, bg, k.blueGreen), r0, k.red), 15);
    };
    const __m512i luma =
        _mm512_packs_epi32(luma4(_mm512_unpacklo_epi16(b, g), _mm512_unpacklo_epi16(r, zero)),
                           luma4(_mm512_unpackhi_epi16(b, g), _mm512_unpackhi_epi16(r, zero)));
    // Per pair (a dword): B0 + B1, R0 + R1 and Q = ceil(19077 (Y0 + Y1 - 32) / 2^14).
    const __m512i blueSums = _mm512_madd_epi16(b, k.ones), redSums = _mm512_madd_epi16(r, k.ones);
    const __m512i q =
        _mm512_srai_epi32(_mm512_dpwssd_epi32(k.pairLumaOffset, luma, k.lumaGain), 14);
    // dB in the low word, dR in the high word (both within +-510).
    const __m512i diffs = _mm512_mask_shuffle_epi8(_mm512_sub_epi32(blueSums, q), kHighWordBytes,
                                                   _mm512_sub_epi32(redSums, q), k.lowWordToHigh);
    // The high words are the scalar twin's >> 16.
    const __m512i cb = _mm512_dpwssd_epi32(k.chromaOffset, diffs, k.toCb);
    const __m512i cr = _mm512_dpwssd_epi32(k.chromaOffset, diffs, k.toCr);
    // Cb in the even pixel's word, Cr in the odd one's, clamped; each goes above its luma byte
    // (luma lies within 16..235, so its high byte is 0).
    const __m512i chroma = _mm512_min_epi16(
        _mm512_max_epi16(_mm512_mask_shuffle_epi8(cr, kLowWordBytes, cb, k.highWordToLow), zero),
        k.max255);
    return _mm512_mask_shuffle_epi8(luma, kHighBytes, chroma, k.lowByteToHigh);
}
inline __m512i ThirtyTwoWordPixelsToYuy2(__m512i b, __m512i g, __m512i r) {
    return ThirtyTwoWordPixelsToYuy2(FromWordsConstants{}, b, g, r);
}

}  // namespace
