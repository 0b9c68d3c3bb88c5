// The fused compositing rows with AVX-512, in registers: per block of up to 32 pixels the picture
// is converted to BGRA with the conversions' own steps, keyed or blended with the layer, converted
// back and stored under an opmask with one bit per pixel pair the layer writes (a 64-bit lane of
// the layer, a 32-bit lane of the macropixels), row tails included. Blocks the layer leaves out
// are neither converted nor stored. Same bytes as the scalar twins.
#include <immintrin.h>

#include <algorithm>

#include "kernels/x86/composite_x86.h"
#include "kernels/x86/constants_in_memory.h"
#include "kernels/x86/convert_avx512_steps.h"

namespace {

inline __m512i PairOf(DWORD pixel) {
    return _mm512_set1_epi64(static_cast<long long>((uint64_t{pixel} << 32) | pixel));
}

// d + ((s*w) >> 8) - ((d*w) >> 8) on 16-bit lanes: the products keep their low 16 bits and shift
// logically, as the scalar twin computes them; the sum lies in -255..510 until packus clamps it.
inline __m512i BlendLanes(__m512i s16, __m512i d16, __m512i w16) {
    const __m512i p = _mm512_srli_epi16(_mm512_mullo_epi16(s16, w16), 8);
    const __m512i q = _mm512_srli_epi16(_mm512_mullo_epi16(d16, w16), 8);
    return _mm512_sub_epi16(_mm512_add_epi16(d16, p), q);
}

// Sixteen pixels of src blended onto dst with the 16-bit weights weightOf(src lanes), bytes
// B, G, R, A all blended (the caller fixes the fourth byte).
template <typename WeightOf>
inline __m512i Blend16(__m512i src, __m512i dst, WeightOf weightOf) {
    const __m512i zero = _mm512_setzero_si512();
    const __m512i sLo = _mm512_unpacklo_epi8(src, zero), sHi = _mm512_unpackhi_epi8(src, zero);
    const __m512i lo = BlendLanes(sLo, _mm512_unpacklo_epi8(dst, zero), weightOf(sLo));
    const __m512i hi = BlendLanes(sHi, _mm512_unpackhi_epi8(dst, zero), weightOf(sHi));
    return _mm512_packus_epi16(lo, hi);
}

// The source-alpha rule: a = 0 keeps dst, a = 255 takes src's four bytes, otherwise B, G, R blend
// by a and the fourth byte becomes 0.
inline __m512i BlendSource16(__m512i src, __m512i dst) {
    const __m512i alphaByte = _mm512_set1_epi32(static_cast<int>(0xFF000000u));
    const __m512i blended = _mm512_andnot_si512(
        alphaByte, Blend16(src, dst, [](__m512i s16) {
            return _mm512_shufflehi_epi16(_mm512_shufflelo_epi16(s16, _MM_SHUFFLE(3, 3, 3, 3)),
                                          _MM_SHUFFLE(3, 3, 3, 3));
        }));
    const __mmask16 opaque = _mm512_cmpeq_epi32_mask(_mm512_and_si512(src, alphaByte), alphaByte);
    const __mmask16 clear = _mm512_testn_epi32_mask(src, alphaByte);
    return _mm512_mask_blend_epi32(opaque, _mm512_mask_blend_epi32(clear, blended, dst), src);
}

// The constant blend: B, G, R by the weight, dst's fourth byte kept.
inline __m512i BlendConstant16(__m512i src, __m512i dst, __m512i weight) {
    const __m512i alphaByte = _mm512_set1_epi32(static_cast<int>(0xFF000000u));
    const __m512i blended = Blend16(src, dst, [weight](__m512i) { return weight; });
    return _mm512_ternarylogic_epi32(alphaByte, dst, blended, 0xCA);  // alphaByte ? dst : blended
}

// The conversions' constants, kept in memory (KeepConstantsInMemory): GCC would otherwise rebuild
// most of them from immediates in every block.
struct RowConstants {
    ToWordsConstants toWords;
    FromBgraConstants fromBgra;
    FromWordsConstants fromWords;
};

// Blocks of up to 32 pixels over [first, end), widened to whole pairs and cut at rowPixels.
// written(layerLow, layerHigh) gives the pairs the layer writes (bit k: pair k), compose(layerLow,
// layerHigh, picture pairs, next pairs) the YUY2 result of the block, and covers(layer pixels,
// lanes) the pixels whose result is the layer pixel itself whatever the picture: a block covered
// that way needs no picture, so it is neither read nor converted.
template <typename Written, typename Compose, typename Covers>
void FusedRow(const RowConstants& k, BYTE* frame, const BYTE* layer, size_t rowPixels, size_t first,
              size_t end, Written written, Compose compose, Covers covers) {
    rowPixels &= ~size_t{1};
    end = (std::min(end, rowPixels) + 1) & ~size_t{1};  // rowPixels is even: end stays within it
    for (size_t p = first & ~size_t{1}; p < end; p += 32) {
        const size_t n = std::min<size_t>(32, end - p), pairs = n / 2;
        const BYTE* l = layer + 4 * p;
        BYTE* f = frame + 2 * p;
        const __m512i layerLow = _mm512_maskz_loadu_epi32(LowDwords(n), l);
        const __m512i layerHigh = _mm512_maskz_loadu_epi32(LowDwords(n > 16 ? n - 16 : 0), l + 64);
        const __mmask16 store = written(layerLow, layerHigh) & LowDwords(pairs);
        if (store == 0) continue;
        const __mmask16 lowLanes = LowDwords(n), highLanes = LowDwords(n > 16 ? n - 16 : 0);
        if (covers(layerLow, lowLanes) == lowLanes && covers(layerHigh, highLanes) == highLanes) {
            _mm512_mask_storeu_epi32(f, store,
                                     ThirtyTwoPixelsToYuy2(k.fromBgra, layerLow, layerHigh));
            continue;
        }
        const __m512i v = _mm512_maskz_loadu_epi32(LowDwords(pairs), f);
        // Pair k + 1's chroma for the odd pixel of pair k; at the row end the pair's own.
        const size_t nexts = p + n < rowPixels ? pairs : pairs - 1;
        const __m512i next = _mm512_mask_loadu_epi32(v, LowDwords(nexts), f + 4);
        _mm512_mask_storeu_epi32(f, store, compose(layerLow, layerHigh, v, next));
    }
}

// The block through BGRA: combine(layer, picture) gives the BGRA result of sixteen pixels.
template <typename Combine>
auto ThroughBgra(const RowConstants& k, Combine combine) {
    return [combine, &k](__m512i layerLow, __m512i layerHigh, __m512i v, __m512i next) {
        const Bgra64 picture = ThirtyTwoPixelsToBgra(k.toWords, v, next);
        return ThirtyTwoPixelsToYuy2(k.fromBgra, combine(layerLow, picture.low),
                                     combine(layerHigh, picture.high));
    };
}

// Byte c (0 B, 1 G, 2 R) of 32 BGRA pixels (low: 0-15, high: 16-31) as words in pixel order.
constexpr ByteIndex LayerChannelIndex(int c) {
    ByteIndex idx{};
    for (int i = 0; i < 32; ++i) idx[2 * i] = static_cast<uint8_t>(4 * i + c);
    return idx;
}
constexpr ByteIndex kLayerB = LayerChannelIndex(0), kLayerG = LayerChannelIndex(1),
                    kLayerR = LayerChannelIndex(2);
inline __m512i LayerChannel(__m512i low, __m512i high, const ByteIndex& channel) {
    return _mm512_maskz_permutex2var_epi8(0x5555555555555555ull, low, Indices(channel), high);
}

}  // namespace

void CompositeKeyedRow_AVX512(BYTE* frame, const BYTE* layer, size_t rowPixels, size_t first,
                              size_t end, DWORD key, LONG opacity) {
    const __m512i keyPixel = _mm512_set1_epi32(static_cast<int>(key));
    const __m512i keyPair = PairOf(key);
    const auto written = [keyPair](__m512i low, __m512i high) {
        return static_cast<__mmask16>(_mm512_cmpneq_epi64_mask(low, keyPair) |
                                      (unsigned{_mm512_cmpneq_epi64_mask(high, keyPair)} << 8));
    };
    // The keyed layer: the picture where the layer holds the key.
    const auto keyed = [keyPixel](__m512i layerPixels, __m512i picture) {
        return _mm512_mask_blend_epi32(_mm512_cmpeq_epi32_mask(layerPixels, keyPixel), layerPixels,
                                       picture);
    };
    RowConstants k;
    KeepConstantsInMemory(k);
    if (opacity == 0) {
        // Every pixel but the key is copied as it is.
        FusedRow(k, frame, layer, rowPixels, first, end, written, ThroughBgra(k, keyed),
                 [keyPixel](__m512i layerPixels, __mmask16 lanes) {
                     return _mm512_mask_cmpneq_epi32_mask(lanes, layerPixels, keyPixel);
                 });
        return;
    }
    if (opacity >= 1 && opacity <= 255) {
        // In word lanes: d + ((s w) >> 8) - ((d w) >> 8) as two high multiplies by 256 w (exact:
        // s w < 2^16, and the sum stays within 0..255, so the BGRA path's clamp never acts); a
        // keyed pixel keeps d.
        const __m512i weight = _mm512_set1_epi16(static_cast<short>(opacity << 8));
        FusedRow(
            k, frame, layer, rowPixels, first, end, written,
            [&](__m512i layerLow, __m512i layerHigh, __m512i v, __m512i next) {
                const __mmask32 layerPixels = static_cast<__mmask32>(
                    _mm512_cmpneq_epi32_mask(layerLow, keyPixel) |
                    (unsigned{_mm512_cmpneq_epi32_mask(layerHigh, keyPixel)} << 16));
                const Words32 picture = ThirtyTwoPixelsToWords(k.toWords, v, next);
                const auto blend = [&](__m512i d, const ByteIndex& channel) {
                    const __m512i s = LayerChannel(layerLow, layerHigh, channel);
                    return _mm512_mask_add_epi16(d, layerPixels, d,
                                                 _mm512_sub_epi16(_mm512_mulhi_epu16(s, weight),
                                                                  _mm512_mulhi_epu16(d, weight)));
                };
                return ThirtyTwoWordPixelsToYuy2(k.fromWords,
                                                 blend(Clamp255(k.toWords, picture.b), kLayerB),
                                                 blend(Clamp255(k.toWords, picture.g), kLayerG),
                                                 blend(Clamp255(k.toWords, picture.r), kLayerR));
            },
            [](__m512i, __mmask16) { return __mmask16{0}; });
        return;
    }
    const __m512i weight = _mm512_set1_epi16(static_cast<short>(opacity & 0xFFFF));
    FusedRow(k, frame, layer, rowPixels, first, end, written,
             ThroughBgra(k,
                         [&](__m512i layerPixels, __m512i picture) {
                             return BlendConstant16(keyed(layerPixels, picture), picture, weight);
                         }),
             [](__m512i, __mmask16) { return __mmask16{0}; });
}

void CompositeAlphaRow_AVX512(BYTE* frame, const BYTE* layer, size_t rowPixels, size_t first,
                              size_t end) {
    RowConstants k;
    KeepConstantsInMemory(k);
    const __m512i alphaPair = PairOf(0xFF000000u);
    FusedRow(
        k, frame, layer, rowPixels, first, end,
        [alphaPair](__m512i low, __m512i high) {
            return static_cast<__mmask16>(_mm512_test_epi64_mask(low, alphaPair) |
                                          (unsigned{_mm512_test_epi64_mask(high, alphaPair)} << 8));
        },
        ThroughBgra(k, BlendSource16),
        // An opaque pixel replaces the picture's.
        [](__m512i layerPixels, __mmask16 lanes) {
            const __m512i alphaByte = _mm512_set1_epi32(static_cast<int>(0xFF000000u));
            return _mm512_mask_cmpeq_epi32_mask(lanes, _mm512_and_si512(layerPixels, alphaByte),
                                                alphaByte);
        });
}
