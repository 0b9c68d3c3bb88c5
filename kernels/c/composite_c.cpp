/*
 * Supplies the scalar tier's pieces to the shared chunked row templates and runs those templates
 * for the scalar rows. OpsC wraps the scalar conversion, key and blend spans under the names the
 * templates call. The coverage scans and merges treat the layer as pixel pairs: pair k is layer
 * pixels 2k and 2k + 1, and it matches frame macropixel k. A pair counts as written when either
 * pixel differs from the key in all 32 bits, or when either pixel's alpha byte is not 0.
 */
#include "kernels/c/composite_c.h"

#include <cstring>

#include "kernels/c/kernels_c.h"

namespace {

// memcpy reads the pixel whatever the alignment of p.
inline DWORD PixelAt(const BYTE* p, size_t i) {
    DWORD v;
    std::memcpy(&v, p + 4 * i, 4);
    return v;
}

inline bool KeyedPairWritten(const BYTE* layer, size_t k, DWORD key) {
    return PixelAt(layer, 2 * k) != key || PixelAt(layer, 2 * k + 1) != key;
}

inline bool AlphaPairWritten(const BYTE* layer, size_t k) {
    // Both pixels are ORed before the top byte is masked, so the test is true when either alpha is
    // not 0.
    return ((PixelAt(layer, 2 * k) | PixelAt(layer, 2 * k + 1)) & 0xFF000000u) != 0;
}

struct OpsC {
    static void ToBgra(const BYTE* yuy2, BYTE* bgra, size_t pixels) {
        // The template passes a count that already includes the next pair where the row goes on,
        // so the last pixel's chroma comes out right.
        Yuy2ToRgb32Row_C(yuy2, bgra, 0, pixels);
    }
    static void ToYuy2(const BYTE* bgra, BYTE* yuy2, size_t pixels) {
        // The template always hands over an even m, so pixels / 2 loses no pixel.
        Rgb32ToYuy2Row_C(bgra, yuy2, pixels / 2);
    }
    static void Key(const BYTE* layer, BYTE* bgra, size_t pixels, DWORD key) {
        ColorKeySpan_C(layer, bgra, pixels, key);
    }
    static void BlendConstant(const BYTE* src, BYTE* dst, size_t pixels, LONG alpha) {
        BlendConstantAlphaSpan_C(src, dst, pixels, alpha);
    }
    static void BlendSource(const BYTE* src, BYTE* dst, size_t pixels) {
        BlendSourceAlphaSpan_C(src, dst, pixels);
    }
    static composite_loop::PairCoverage KeyedCoverage(const BYTE* layer, size_t pairs, DWORD key) {
        return KeyedPairCoverage_C(layer, pairs, key);
    }
    static composite_loop::PairCoverage AlphaCoverage(const BYTE* layer, size_t pairs) {
        return AlphaPairCoverage_C(layer, pairs);
    }
    static void MergeKeyed(BYTE* frame, const BYTE* yuy2, const BYTE* layer, size_t pairs,
                           DWORD key) {
        MergeKeyedPairs_C(frame, yuy2, layer, pairs, key);
    }
    static void MergeAlpha(BYTE* frame, const BYTE* yuy2, const BYTE* layer, size_t pairs) {
        MergeAlphaPairs_C(frame, yuy2, layer, pairs);
    }
};

}  // namespace

composite_loop::PairCoverage KeyedPairCoverage_C(const BYTE* layer, size_t pairs, DWORD key) {
    composite_loop::PairCoverage coverage = composite_loop::NoPairs();
    // The bool becomes bit 0 at base k, and k only grows, so each call moves last forward.
    // Example: pairs 1 and 3 give first 1, last 3 and count 2, which is not solid.
    for (size_t k = 0; k < pairs; ++k) AddPairs(coverage, k, KeyedPairWritten(layer, k, key));
    return coverage;
}

composite_loop::PairCoverage AlphaPairCoverage_C(const BYTE* layer, size_t pairs) {
    composite_loop::PairCoverage coverage = composite_loop::NoPairs();
    for (size_t k = 0; k < pairs; ++k) AddPairs(coverage, k, AlphaPairWritten(layer, k));
    return coverage;
}

void MergeKeyedPairs_C(BYTE* frame, const BYTE* yuy2, const BYTE* layer, size_t pairs, DWORD key) {
    for (size_t k = 0; k < pairs; ++k) {
        // A frame macropixel and a yuy2 macropixel both take 4 bytes at 4k, while the layer pair
        // sits at byte 8k.
        if (KeyedPairWritten(layer, k, key)) std::memcpy(frame + 4 * k, yuy2 + 4 * k, 4);
    }
}

void MergeAlphaPairs_C(BYTE* frame, const BYTE* yuy2, const BYTE* layer, size_t pairs) {
    for (size_t k = 0; k < pairs; ++k) {
        if (AlphaPairWritten(layer, k)) std::memcpy(frame + 4 * k, yuy2 + 4 * k, 4);
    }
}

void CompositeKeyedRow_C(BYTE* frame, const BYTE* layer, size_t rowPixels, size_t first, size_t end,
                         DWORD key, LONG opacity) {
    composite_loop::KeyedRow<OpsC>(frame, layer, rowPixels, first, end, key, opacity);
}

void CompositeAlphaRow_C(BYTE* frame, const BYTE* layer, size_t rowPixels, size_t first,
                         size_t end) {
    composite_loop::AlphaRow<OpsC>(frame, layer, rowPixels, first, end);
}
