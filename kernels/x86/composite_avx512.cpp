// The fused compositing rows with AVX-512: the AVX512 conversions and the AVX2 key and blends on
// each chunk; the pair coverage is one opmask bit per pixel pair (a 64-bit lane), which is exactly
// the write mask of the macropixels (32-bit lanes) in the write-back, tails included.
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
        const __mmask8 lanes = LowLanes8(pairs - k);
        const __mmask8 m = written(layer + 8 * k, lanes);
        coverage.any |= m != 0;
        coverage.all &= m == lanes;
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
        BlendSourceAlpha_AVX2(src, dst, static_cast<LONG>(pixels), 1);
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
