// The fused compositing rows with AVX2: the AVX2 conversions, key and blends on each chunk, and
// the pair coverage and write-back four pixel pairs (one 32-byte layer load) at a time, a pair
// being one 64-bit lane.
#include <immintrin.h>

#include "kernels/c/composite_c.h"
#include "kernels/composite_row_loop.h"
#include "kernels/x86/composite_x86.h"
#include "kernels/x86/kernels_x86.h"

namespace {

using composite_loop::PairCoverage;

inline __m256i Load(const BYTE* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}
inline void Store(BYTE* p, __m256i v) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
}
inline __m256i PairOf(DWORD pixel) {
    return _mm256_set1_epi64x(static_cast<long long>((uint64_t{pixel} << 32) | pixel));
}

// All ones in each pair a keyed layer leaves out (both pixels the key) ...
inline __m256i KeyedOut(__m256i pixels, __m256i keyPair) {
    return _mm256_cmpeq_epi64(pixels, keyPair);
}
// ... or an alpha layer leaves out (both alpha bytes 0).
inline __m256i AlphaOut(__m256i pixels) {
    return _mm256_cmpeq_epi64(_mm256_and_si256(pixels, PairOf(0xFF000000u)),
                              _mm256_setzero_si256());
}

template <typename Out, typename Tail>
PairCoverage Coverage(const BYTE* layer, size_t pairs, Out out, Tail tail) {
    PairCoverage coverage;
    size_t k = 0;
    for (; k + 4 <= pairs; k += 4) {
        const int left = _mm256_movemask_pd(_mm256_castsi256_pd(out(Load(layer + 8 * k))));
        coverage.Add(k, ~unsigned(left) & 0xFu);
    }
    if (k < pairs) coverage.Add(k, tail(layer + 8 * k, pairs - k));
    return coverage;
}

// Eight pairs per step: the in-lane narrowing leaves the pairs in the order 0 1 4 5 2 3 6 7,
// which one cross-lane permute of 64-bit lanes puts right.
template <typename Out, typename Tail>
void Merge(BYTE* frame, const BYTE* yuy2, const BYTE* layer, size_t pairs, Out out, Tail tail) {
    size_t k = 0;
    for (; k + 8 <= pairs; k += 8) {
        const __m256 a = _mm256_castsi256_ps(out(Load(layer + 8 * k)));
        const __m256 b = _mm256_castsi256_ps(out(Load(layer + 8 * k + 32)));
        const __m256i keep = _mm256_permute4x64_epi64(
            _mm256_castps_si256(_mm256_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0))),
            _MM_SHUFFLE(3, 1, 2, 0));
        Store(frame + 4 * k, _mm256_blendv_epi8(Load(yuy2 + 4 * k), Load(frame + 4 * k), keep));
    }
    if (k < pairs) tail(frame + 4 * k, yuy2 + 4 * k, layer + 8 * k, pairs - k);
}

struct OpsAvx2 {
    static void ToBgra(const BYTE* yuy2, BYTE* bgra, size_t pixels) {
        const LONG bytes = static_cast<LONG>(2 * pixels);
        Yuy2ToRgb32Rows_AVX2(yuy2, bgra, yuy2 + bytes, bytes, 2 * bytes, bytes);
    }
    static void ToYuy2(const BYTE* bgra, BYTE* yuy2, size_t pixels) {
        const LONG n = static_cast<LONG>(pixels);
        Rgb32ToYuy2Rows_AVX2(bgra, yuy2, 4 * n, 2 * n, n, 1);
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
        const __m256i k = PairOf(key);
        return Coverage(
            layer, pairs, [&](__m256i v) { return KeyedOut(v, k); },
            [&](const BYTE* l, size_t n) { return KeyedPairCoverage_C(l, n, key); });
    }
    static PairCoverage AlphaCoverage(const BYTE* layer, size_t pairs) {
        return Coverage(layer, pairs, AlphaOut, AlphaPairCoverage_C);
    }
    static void MergeKeyed(BYTE* frame, const BYTE* yuy2, const BYTE* layer, size_t pairs,
                           DWORD key) {
        const __m256i k = PairOf(key);
        Merge(
            frame, yuy2, layer, pairs, [&](__m256i v) { return KeyedOut(v, k); },
            [&](BYTE* f, const BYTE* y, const BYTE* l, size_t n) {
                MergeKeyedPairs_C(f, y, l, n, key);
            });
    }
    static void MergeAlpha(BYTE* frame, const BYTE* yuy2, const BYTE* layer, size_t pairs) {
        Merge(frame, yuy2, layer, pairs, AlphaOut, MergeAlphaPairs_C);
    }
};

}  // namespace

void CompositeKeyedRow_AVX2(BYTE* frame, const BYTE* layer, size_t rowPixels, size_t first,
                            size_t end, DWORD key, LONG opacity) {
    composite_loop::KeyedRow<OpsAvx2>(frame, layer, rowPixels, first, end, key, opacity);
}

void CompositeAlphaRow_AVX2(BYTE* frame, const BYTE* layer, size_t rowPixels, size_t first,
                            size_t end) {
    composite_loop::AlphaRow<OpsAvx2>(frame, layer, rowPixels, first, end);
}
