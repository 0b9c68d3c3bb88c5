// The fused compositing rows with AVX2, in registers: per block of up to 16 pixels the picture is
// converted to BGRA with the conversions' own steps, keyed or blended with the layer, converted
// back and stored under a lane mask of the pixel pairs the layer writes (a 64-bit lane of the
// layer, a 32-bit lane of the macropixels); row tails with masked loads and stores. Blocks the
// layer leaves out are neither converted nor stored. Same bytes as the scalar twins.
#include <immintrin.h>

#include <algorithm>
#include <cstdint>

#include "kernels/x86/composite_x86.h"
#include "kernels/x86/constants_in_memory.h"
#include "kernels/x86/convert_avx2_steps.h"

namespace {

inline __m256i PairOf(DWORD pixel) {
    return _mm256_set1_epi64x(static_cast<long long>((uint64_t{pixel} << 32) | pixel));
}
inline __m256i Select(__m256i mask, __m256i ifSet, __m256i ifClear) {
    return _mm256_blendv_epi8(ifClear, ifSet, mask);
}

// d + ((s*w) >> 8) - ((d*w) >> 8) on 16-bit lanes: the products keep their low 16 bits and shift
// logically, as the scalar twin computes them; the sum lies in -255..510 until packus clamps it.
inline __m256i BlendLanes(__m256i s16, __m256i d16, __m256i w16) {
    const __m256i p = _mm256_srli_epi16(_mm256_mullo_epi16(s16, w16), 8);
    const __m256i q = _mm256_srli_epi16(_mm256_mullo_epi16(d16, w16), 8);
    return _mm256_sub_epi16(_mm256_add_epi16(d16, p), q);
}

// Eight pixels of src blended onto dst with the 16-bit weights weightOf(src lanes); all four bytes
// blended (the caller fixes the fourth).
template <typename WeightOf>
inline __m256i Blend8(__m256i src, __m256i dst, WeightOf weightOf) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i sLo = _mm256_unpacklo_epi8(src, zero), sHi = _mm256_unpackhi_epi8(src, zero);
    const __m256i lo = BlendLanes(sLo, _mm256_unpacklo_epi8(dst, zero), weightOf(sLo));
    const __m256i hi = BlendLanes(sHi, _mm256_unpackhi_epi8(dst, zero), weightOf(sHi));
    return _mm256_packus_epi16(lo, hi);
}

// The source-alpha rule: a = 0 keeps dst, a = 255 takes src's four bytes, otherwise B, G, R blend
// by a and the fourth byte becomes 0.
inline __m256i BlendSource8(__m256i src, __m256i dst) {
    const __m256i alphaByte = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    const __m256i blended = _mm256_andnot_si256(
        alphaByte, Blend8(src, dst, [](__m256i s16) {
            return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(s16, _MM_SHUFFLE(3, 3, 3, 3)),
                                          _MM_SHUFFLE(3, 3, 3, 3));
        }));
    const __m256i a = _mm256_and_si256(src, alphaByte);
    const __m256i opaque = _mm256_cmpeq_epi32(a, alphaByte);
    const __m256i clear = _mm256_cmpeq_epi32(a, _mm256_setzero_si256());
    return Select(opaque, src, Select(clear, dst, blended));
}

// The constant blend: B, G, R by the weight, dst's fourth byte kept.
inline __m256i BlendConstant8(__m256i src, __m256i dst, __m256i weight) {
    const __m256i alphaByte = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    return Select(alphaByte, dst, Blend8(src, dst, [weight](__m256i) { return weight; }));
}

// One 32-bit lane per pair (pairs 0-3 from a, 4-7 from b) from 64-bit lane masks: the in-lane
// narrowing leaves the order 0 1 4 5 2 3 6 7, which one cross-lane permute puts right.
inline __m256i PairLanes(__m256i a, __m256i b) {
    const __m256 fa = _mm256_castsi256_ps(a), fb = _mm256_castsi256_ps(b);
    return _mm256_permute4x64_epi64(
        _mm256_castps_si256(_mm256_shuffle_ps(fa, fb, _MM_SHUFFLE(2, 0, 2, 0))),
        _MM_SHUFFLE(3, 1, 2, 0));
}

// The conversions' constants, more than the sixteen registers hold beside a block's values (see
// KeepConstantsInMemory).
struct RowConstants {
    Yuy2Constants toBgra;
    BgraConstants toYuy2;
    WordConstants fromWords;
};

// Blocks of up to 16 pixels over [first, end), widened to whole pairs and cut at rowPixels.
// leftOut(layer pixels) gives all ones in each 64-bit lane (pixel pair) the layer leaves out,
// compose(layerLow, layerHigh, picture pairs, next pairs) the YUY2 result of the block, and
// covers(layer pixels) all ones in the lanes whose result is the layer pixel itself whatever the
// picture: a block covered that way needs no picture, so it is neither read nor converted.
//
// Whole blocks take plain loads and one plain store, the pairs left out holding the bytes just
// read (a masked store costs several plain ones on some processors, and the lane masks of a
// partial block cost about a sixth of a block); the row's last partial block goes through masks.
template <typename LeftOut, typename Compose, typename Covers>
void FusedRow(const RowConstants& k, BYTE* frame, const BYTE* layer, size_t rowPixels, size_t first,
              size_t end, LeftOut leftOut, Compose compose, Covers covers) {
    const BgraConstants& toYuy2 = k.toYuy2;
    const __m256i ones = _mm256_set1_epi32(-1);
    rowPixels &= ~size_t{1};
    end = (std::min(end, rowPixels) + 1) & ~size_t{1};  // rowPixels is even: end stays within it
    size_t p = first & ~size_t{1};
    for (; p + 16 <= end; p += 16) {
        const BYTE* l = layer + 4 * p;
        BYTE* f = frame + 2 * p;
        const __m256i layerLow = LoadLanes(l, 8), layerHigh = LoadLanes(l + 32, 8);
        const __m256i kept = PairLanes(leftOut(layerLow), leftOut(layerHigh));
        if (_mm256_testc_si256(kept, ones)) continue;
        if (_mm256_testc_si256(_mm256_and_si256(covers(layerLow), covers(layerHigh)), ones)) {
            const __m256i yuy2 = SixteenPixelsToYuy2(toYuy2, layerLow, layerHigh);
            if (_mm256_testz_si256(kept, kept)) {
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(f), yuy2);
            } else {
                _mm256_maskstore_epi32(reinterpret_cast<int*>(f), _mm256_xor_si256(kept, ones),
                                       yuy2);
            }
            continue;
        }
        const __m256i v = LoadLanes(f, 8);
        // Pair k + 1's chroma for the odd pixel of pair k; at the row end the pair's own.
        const __m256i next = p + 16 < rowPixels ? LoadLanes(f + 4, 8)
                                                : _mm256_permutevar8x32_epi32(
                                                      v, _mm256_setr_epi32(1, 2, 3, 4, 5, 6, 7, 7));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(f),
                            Select(kept, v, compose(layerLow, layerHigh, v, next)));
    }
    if (p >= end) return;
    const size_t n = end - p, pairs = n / 2;
    const BYTE* l = layer + 4 * p;
    BYTE* f = frame + 2 * p;
    const __m256i layerLow = LoadLanes(l, std::min<size_t>(n, 8));
    const __m256i layerHigh = n > 8 ? LoadLanes(l + 32, n - 8) : _mm256_setzero_si256();
    const __m256i store =
        _mm256_andnot_si256(PairLanes(leftOut(layerLow), leftOut(layerHigh)), LowLanes(pairs));
    if (_mm256_testz_si256(store, store)) return;
    const __m256i needsPicture =
        _mm256_or_si256(_mm256_andnot_si256(covers(layerLow), LowLanes(std::min<size_t>(n, 8))),
                        _mm256_andnot_si256(covers(layerHigh), LowLanes(n > 8 ? n - 8 : 0)));
    if (_mm256_testz_si256(needsPicture, needsPicture)) {
        _mm256_maskstore_epi32(reinterpret_cast<int*>(f), store,
                               SixteenPixelsToYuy2(toYuy2, layerLow, layerHigh));
        return;
    }
    const __m256i v = LoadLanes(f, pairs);
    const size_t nexts = p + n < rowPixels ? pairs : pairs - 1;
    const __m256i next = Select(LowLanes(nexts), LoadLanes(f + 4, nexts), v);
    _mm256_maskstore_epi32(reinterpret_cast<int*>(f), store, compose(layerLow, layerHigh, v, next));
}

// The block through BGRA: combine(layer, picture) gives the BGRA result of eight pixels.
template <typename Combine>
auto ThroughBgra(const RowConstants& k, Combine combine) {
    return [combine, &k](__m256i layerLow, __m256i layerHigh, __m256i v, __m256i next) {
        const Bgra32 picture = SixteenPixelsToBgra(k.toBgra, v, next);
        return SixteenPixelsToYuy2(k.toYuy2, combine(layerLow, picture.low),
                                   combine(layerHigh, picture.high));
    };
}

// B, G, R of sixteen BGRA pixels (low: 0-7, high: 8-15) as words in the order of the
// conversion's words (lane L: pixels 8L..8L+7).
inline ChannelWords LayerWords(__m256i low, __m256i high) {
    // Per lane the bytes B, G, R, A of four pixels each as one dword.
    const __m256i planes = _mm256_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 0,
                                            4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15);
    const __m256i a = _mm256_shuffle_epi8(_mm256_permute2x128_si256(low, high, 0x20), planes);
    const __m256i b = _mm256_shuffle_epi8(_mm256_permute2x128_si256(low, high, 0x31), planes);
    const __m256i blueGreen = _mm256_unpacklo_epi32(a, b);  // per lane B of 8 pixels, then G
    const __m256i red = _mm256_unpackhi_epi32(a, b);        // R of 8 pixels, then alpha
    const __m256i zero = _mm256_setzero_si256();
    return {_mm256_unpacklo_epi8(blueGreen, zero), _mm256_unpackhi_epi8(blueGreen, zero),
            _mm256_unpacklo_epi8(red, zero)};
}

// All ones in the word of each of sixteen pixels (low: 0-7, high: 8-15) equal to key, in the
// order of LayerWords.
inline __m256i KeyWords(__m256i low, __m256i high, __m256i keyPixel) {
    // packssdw leaves the quarters as pixels 0-3, 8-11, 4-7, 12-15.
    return _mm256_permute4x64_epi64(
        _mm256_packs_epi32(_mm256_cmpeq_epi32(low, keyPixel), _mm256_cmpeq_epi32(high, keyPixel)),
        _MM_SHUFFLE(3, 1, 2, 0));
}

}  // namespace

void CompositeKeyedRow_AVX2(BYTE* frame, const BYTE* layer, size_t rowPixels, size_t first,
                            size_t end, DWORD key, LONG opacity) {
    RowConstants k;
    KeepConstantsInMemory(k);
    const __m256i keyPixel = _mm256_set1_epi32(static_cast<int>(key));
    const __m256i keyPair = PairOf(key);
    const auto leftOut = [keyPair](__m256i pixels) { return _mm256_cmpeq_epi64(pixels, keyPair); };
    // The keyed layer: the picture where the layer holds the key.
    const auto keyed = [keyPixel](__m256i layerPixels, __m256i picture) {
        return Select(_mm256_cmpeq_epi32(layerPixels, keyPixel), picture, layerPixels);
    };
    if (opacity == 0) {
        // Every pixel but the key is copied as it is.
        FusedRow(k, frame, layer, rowPixels, first, end, leftOut, ThroughBgra(k, keyed),
                 [keyPixel](__m256i layerPixels) {
                     return _mm256_xor_si256(_mm256_cmpeq_epi32(layerPixels, keyPixel),
                                             _mm256_set1_epi32(-1));
                 });
        return;
    }
    const auto coversNothing = [](__m256i) { return _mm256_setzero_si256(); };
    if (opacity >= 1 && opacity <= 255) {
        // In word lanes: d + ((s w) >> 8) - ((d w) >> 8) as two high multiplies by 256 w (exact:
        // s w < 2^16, and the sum stays within 0..255, so the BGRA path's clamp never acts).
        const __m256i weight = _mm256_set1_epi16(static_cast<short>(opacity << 8));
        FusedRow(
            k, frame, layer, rowPixels, first, end, leftOut,
            [&](__m256i layerLow, __m256i layerHigh, __m256i v, __m256i next) {
                const ChannelWords d = SixteenPixelsToClampedWords(k.toBgra, v, next);
                const ChannelWords s = LayerWords(layerLow, layerHigh);
                // A keyed pixel weighs 0: both products vanish and it keeps d.
                const __m256i w =
                    _mm256_andnot_si256(KeyWords(layerLow, layerHigh, keyPixel), weight);
                const auto blend = [&](__m256i dc, __m256i sc) {
                    return _mm256_add_epi16(
                        dc, _mm256_sub_epi16(_mm256_mulhi_epu16(sc, w), _mm256_mulhi_epu16(dc, w)));
                };
                return WordsToYuy2(k.fromWords,
                                   {blend(d.b, s.b), blend(d.g, s.g), blend(d.r, s.r)});
            },
            coversNothing);
        return;
    }
    const __m256i weight = _mm256_set1_epi16(static_cast<short>(opacity & 0xFFFF));
    FusedRow(k, frame, layer, rowPixels, first, end, leftOut,
             ThroughBgra(k,
                         [&](__m256i layerPixels, __m256i picture) {
                             return BlendConstant8(keyed(layerPixels, picture), picture, weight);
                         }),
             coversNothing);
}

void CompositeAlphaRow_AVX2(BYTE* frame, const BYTE* layer, size_t rowPixels, size_t first,
                            size_t end) {
    RowConstants k;
    KeepConstantsInMemory(k);
    const __m256i alphaPair = PairOf(0xFF000000u);
    FusedRow(
        k, frame, layer, rowPixels, first, end,
        [alphaPair](__m256i pixels) {
            return _mm256_cmpeq_epi64(_mm256_and_si256(pixels, alphaPair), _mm256_setzero_si256());
        },
        ThroughBgra(k, [](__m256i layerPixels,
                          __m256i picture) { return BlendSource8(layerPixels, picture); }),
        // An opaque pixel replaces the picture's.
        [](__m256i layerPixels) {
            const __m256i alphaByte = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
            return _mm256_cmpeq_epi32(_mm256_and_si256(layerPixels, alphaByte), alphaByte);
        });
}
