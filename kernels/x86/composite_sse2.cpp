// The fused compositing rows with SSE2: the SSE2 conversions, key and blends on each chunk, and
// the pair coverage and write-back two pixel pairs (one 16-byte layer load) at a time.
#include <emmintrin.h>

#include "kernels/c/composite_c.h"
#include "kernels/composite_row_loop.h"
#include "kernels/x86/composite_x86.h"
#include "kernels/x86/kernels_x86.h"

namespace {

using composite_loop::PairCoverage;

inline __m128i Load(const BYTE* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
inline void Store(BYTE* p, __m128i v) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}

// All ones in each 64-bit lane (one pixel pair) whose two 32-bit pixels are both all ones.
inline __m128i BothPixels(__m128i pixelMask) {
    return _mm_and_si128(pixelMask, _mm_shuffle_epi32(pixelMask, _MM_SHUFFLE(2, 3, 0, 1)));
}
// Pairs left out by a keyed layer: both pixels equal the key.
inline __m128i KeyedOut(__m128i pixels, __m128i key) {
    return BothPixels(_mm_cmpeq_epi32(pixels, key));
}
// Pairs left out by an alpha layer: both alpha bytes 0.
inline __m128i AlphaOut(__m128i pixels) {
    const __m128i alphaByte = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    return BothPixels(_mm_cmpeq_epi32(_mm_and_si128(pixels, alphaByte), _mm_setzero_si128()));
}

// Two pairs per step; the odd last pair through the scalar piece.
template <typename Out, typename Tail>
PairCoverage Coverage(const BYTE* layer, size_t pairs, Out out, Tail tail) {
    PairCoverage coverage = composite_loop::NoPairs();
    size_t k = 0;
    for (; k + 2 <= pairs; k += 2) {
        const int left = _mm_movemask_pd(_mm_castsi128_pd(out(Load(layer + 8 * k))));
        AddPairs(coverage, k, ~unsigned(left) & 3u);
    }
    if (k < pairs) AddPairs(coverage, k, tail(layer + 8 * k, pairs - k));
    return coverage;
}

// Four pairs per step: the two 64-bit masks of each layer load narrowed to one 32-bit lane per
// macropixel.
template <typename Out, typename Tail>
void Merge(BYTE* frame, const BYTE* yuy2, const BYTE* layer, size_t pairs, Out out, Tail tail) {
    size_t k = 0;
    for (; k + 4 <= pairs; k += 4) {
        const __m128 a = _mm_castsi128_ps(out(Load(layer + 8 * k)));
        const __m128 b = _mm_castsi128_ps(out(Load(layer + 8 * k + 16)));
        const __m128i keep = _mm_castps_si128(_mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)));
        const __m128i merged = _mm_or_si128(_mm_and_si128(keep, Load(frame + 4 * k)),
                                            _mm_andnot_si128(keep, Load(yuy2 + 4 * k)));
        Store(frame + 4 * k, merged);
    }
    if (k < pairs) tail(frame + 4 * k, yuy2 + 4 * k, layer + 8 * k, pairs - k);
}

struct OpsSse2 {
    static void ToBgra(const BYTE* yuy2, BYTE* bgra, size_t pixels) {
        const LONG bytes = static_cast<LONG>(2 * pixels);
        Yuy2ToRgb32Rows_SSE2(yuy2, bgra, yuy2 + bytes, bytes, 2 * bytes, bytes);
    }
    static void ToYuy2(const BYTE* bgra, BYTE* yuy2, size_t pixels) {
        const LONG n = static_cast<LONG>(pixels);
        Rgb32ToYuy2Rows_SSE2(bgra, yuy2, 4 * n, 2 * n, n, 1);
    }
    static void Key(const BYTE* layer, BYTE* bgra, size_t pixels, DWORD key) {
        ColorKeyCopy_SSE2(layer, bgra, 0, 0, static_cast<LONG>(pixels), 1, key);
    }
    static void BlendConstant(const BYTE* src, BYTE* dst, size_t pixels, LONG alpha) {
        BlendConstantAlpha_SSE2(src, dst, static_cast<LONG>(pixels), 1, alpha);
    }
    static void BlendSource(const BYTE* src, BYTE* dst, size_t pixels) {
        BlendSourceAlpha_SSE2(src, dst, static_cast<LONG>(pixels), 1);
    }
    static PairCoverage KeyedCoverage(const BYTE* layer, size_t pairs, DWORD key) {
        const __m128i k = _mm_set1_epi32(static_cast<int>(key));
        return Coverage(
            layer, pairs, [&](__m128i v) { return KeyedOut(v, k); },
            [&](const BYTE* l, size_t n) { return KeyedPairCoverage_C(l, n, key); });
    }
    static PairCoverage AlphaCoverage(const BYTE* layer, size_t pairs) {
        return Coverage(layer, pairs, AlphaOut, AlphaPairCoverage_C);
    }
    static void MergeKeyed(BYTE* frame, const BYTE* yuy2, const BYTE* layer, size_t pairs,
                           DWORD key) {
        const __m128i k = _mm_set1_epi32(static_cast<int>(key));
        Merge(
            frame, yuy2, layer, pairs, [&](__m128i v) { return KeyedOut(v, k); },
            [&](BYTE* f, const BYTE* y, const BYTE* l, size_t n) {
                MergeKeyedPairs_C(f, y, l, n, key);
            });
    }
    static void MergeAlpha(BYTE* frame, const BYTE* yuy2, const BYTE* layer, size_t pairs) {
        Merge(frame, yuy2, layer, pairs, AlphaOut, MergeAlphaPairs_C);
    }
};

}  // namespace

void CompositeKeyedRow_SSE2(BYTE* frame, const BYTE* layer, size_t rowPixels, size_t first,
                            size_t end, DWORD key, LONG opacity) {
    composite_loop::KeyedRow<OpsSse2>(frame, layer, rowPixels, first, end, key, opacity);
}

void CompositeAlphaRow_SSE2(BYTE* frame, const BYTE* layer, size_t rowPixels, size_t first,
                            size_t end) {
    composite_loop::AlphaRow<OpsSse2>(frame, layer, rowPixels, first, end);
}
