// The fused compositing rows with AVX-512: the AVX512 conversions, a source-alpha blend of its own
// and the AVX2 key and constant blend on each chunk; the pair coverage is one opmask bit per pixel
// pair (a 64-bit lane), which is exactly the write mask of the macropixels (32-bit lanes) in the
// write-back, tails included.
#include <immintrin.h>

#include "kernels/composite_row_loop.h"
#include "kernels/x86/composite_x86.h"
#include "kernels/x86/kernels_x86.h"

namespace {

using composite_loop::PairCoverage;

inline __m512i PairOf(DWORD pixel) {
    return _mm512_set1_epi64(static_cast<long long>((uint64_t{pixel} << 32) | pixel));
}
inline __mmask8 LowLanes8(size_t n) {
    return static_cast<__mmask8>(n >= 8 ? 0xFFu : (1u << n) - 1);
}
inline __mmask16 LowLanes16(size_t n) {
    return static_cast<__mmask16>(n >= 16 ? 0xFFFFu : (1u << n) - 1);
}

// Bit k set when pair k of up to eight pairs (`lanes` of them) is written by the layer.
struct KeyedWritten {
    __m512i keyPair;
    __mmask8 operator()(const BYTE* layer, __mmask8 lanes) const {
        return _mm512_mask_cmpneq_epi64_mask(lanes, _mm512_maskz_loadu_epi64(lanes, layer),
                                             keyPair);
    }
};
struct AlphaWritten {
    __mmask8 operator()(const BYTE* layer, __mmask8 lanes) const {
        return _mm512_mask_test_epi64_mask(lanes, _mm512_maskz_loadu_epi64(lanes, layer),
                                           PairOf(0xFF000000u));
    }
};

template <typename Written>
PairCoverage Coverage(const BYTE* layer, size_t pairs, Written written) {
    PairCoverage coverage;
    for (size_t k = 0; k < pairs; k += 8) {
        coverage.Add(k, written(layer + 8 * k, LowLanes8(pairs - k)));
    }
    return coverage;
}

// Sixteen macropixels per step, stored under the mask of the pairs written.
template <typename Written>
void Merge(BYTE* frame, const BYTE* yuy2, const BYTE* layer, size_t pairs, Written written) {
    for (size_t k = 0; k < pairs; k += 16) {
        const size_t n = pairs - k;
        const __mmask16 lanes = LowLanes16(n);
        const __mmask8 low = written(layer + 8 * k, LowLanes8(n));
        const __mmask8 high = n > 8 ? written(layer + 8 * k + 64, LowLanes8(n - 8)) : 0;
        const __mmask16 store = static_cast<__mmask16>(low | (unsigned{high} << 8));
        _mm512_mask_storeu_epi32(frame + 4 * k, store,
                                 _mm512_maskz_loadu_epi32(lanes, yuy2 + 4 * k));
    }
}

// The source-alpha blend, sixteen pixels per step (the tail under a mask): d + ((s*a) >> 8) -
// ((d*a) >> 8) on 16-bit lanes with the products' low 16 bits shifted logically, as the scalar twin
// does; a = 0 keeps the destination, a = 255 takes the source's four bytes, otherwise the fourth
// byte becomes 0.
void BlendSource(const BYTE* s, BYTE* d, size_t pixels) {
    const __m512i zero = _mm512_setzero_si512();
    const __m512i alphaByte = _mm512_set1_epi32(static_cast<int>(0xFF000000u));
    const auto blend = [](__m512i s16, __m512i d16, __m512i a16) {
        const __m512i p = _mm512_srli_epi16(_mm512_mullo_epi16(s16, a16), 8);
        const __m512i q = _mm512_srli_epi16(_mm512_mullo_epi16(d16, a16), 8);
        return _mm512_sub_epi16(_mm512_add_epi16(d16, p), q);
    };
    const auto alphaLanes = [](__m512i pixels16) {
        return _mm512_shufflehi_epi16(_mm512_shufflelo_epi16(pixels16, _MM_SHUFFLE(3, 3, 3, 3)),
                                      _MM_SHUFFLE(3, 3, 3, 3));
    };
    for (size_t i = 0; i < pixels; i += 16, s += 64, d += 64) {
        const __mmask16 lanes = LowLanes16(pixels - i);
        const __m512i src = _mm512_maskz_loadu_epi32(lanes, s);
        const __m512i dst = _mm512_maskz_loadu_epi32(lanes, d);
        const __m512i sLo = _mm512_unpacklo_epi8(src, zero), sHi = _mm512_unpackhi_epi8(src, zero);
        const __m512i lo = blend(sLo, _mm512_unpacklo_epi8(dst, zero), alphaLanes(sLo));
        const __m512i hi = blend(sHi, _mm512_unpackhi_epi8(dst, zero), alphaLanes(sHi));
        const __m512i blended = _mm512_andnot_si512(alphaByte, _mm512_packus_epi16(lo, hi));
        const __mmask16 opaque =
            _mm512_cmpeq_epi32_mask(_mm512_and_si512(src, alphaByte), alphaByte);
        const __mmask16 clear = _mm512_testn_epi32_mask(src, alphaByte);
        const __m512i out =
            _mm512_mask_blend_epi32(opaque, _mm512_mask_blend_epi32(clear, blended, dst), src);
        _mm512_mask_storeu_epi32(d, lanes, out);
    }
}

struct OpsAvx512 {
    static void ToBgra(const BYTE* yuy2, BYTE* bgra, size_t pixels) {
        const LONG bytes = static_cast<LONG>(2 * pixels);
        Yuy2ToRgb32Rows_AVX512(yuy2, bgra, yuy2 + bytes, bytes, 2 * bytes, bytes);
    }
    static void ToYuy2(const BYTE* bgra, BYTE* yuy2, size_t pixels) {
        const LONG n = static_cast<LONG>(pixels);
        Rgb32ToYuy2Rows_AVX512(bgra, yuy2, 4 * n, 2 * n, n, 1);
    }
    static void Key(const BYTE* layer, BYTE* bgra, size_t pixels, DWORD key) {
        ColorKeyCopy_AVX2(layer, bgra, 0, 0, static_cast<LONG>(pixels), 1, key);
    }
    static void BlendConstant(const BYTE* src, BYTE* dst, size_t pixels, LONG alpha) {
        BlendConstantAlpha_AVX2(src, dst, static_cast<LONG>(pixels), 1, alpha);
    }
    static void BlendSource(const BYTE* src, BYTE* dst, size_t pixels) {
        ::BlendSource(src, dst, pixels);
    }
    static PairCoverage KeyedCoverage(const BYTE* layer, size_t pairs, DWORD key) {
        return Coverage(layer, pairs, KeyedWritten{PairOf(key)});
    }
    static PairCoverage AlphaCoverage(const BYTE* layer, size_t pairs) {
        return Coverage(layer, pairs, AlphaWritten{});
    }
    static void MergeKeyed(BYTE* frame, const BYTE* yuy2, const BYTE* layer, size_t pairs,
                           DWORD key) {
        Merge(frame, yuy2, layer, pairs, KeyedWritten{PairOf(key)});
    }
    static void MergeAlpha(BYTE* frame, const BYTE* yuy2, const BYTE* layer, size_t pairs) {
        Merge(frame, yuy2, layer, pairs, AlphaWritten{});
    }
};

}  // namespace

void CompositeKeyedRow_AVX512(BYTE* frame, const BYTE* layer, size_t rowPixels, size_t first,
                              size_t end, DWORD key, LONG opacity) {
    composite_loop::KeyedRow<OpsAvx512>(frame, layer, rowPixels, first, end, key, opacity);
}

void CompositeAlphaRow_AVX512(BYTE* frame, const BYTE* layer, size_t rowPixels, size_t first,
                              size_t end) {
    composite_loop::AlphaRow<OpsAvx512>(frame, layer, rowPixels, first, end);
}
