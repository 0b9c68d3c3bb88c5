// The chunked shape of the fused compositing rows, used by the scalar and SSE2 tiers: the row cut
// into chunks of whole pairs; per chunk, a look at which pairs the layer writes (none: the chunk is
// skipped), then, from the first written pair to the last, the picture converted to BGRA with the
// next pair as the chroma neighbour into a buffer that stays in L1, the layer keyed or blended on,
// the result converted back and stored only into the written pairs. A tier supplies the pieces as
// static members of an Ops type local to its translation unit, so code built for one instruction
// set never leaks into another. (The AVX2 and AVX-512 tiers do the same in registers.)
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/win32/types.h"

namespace composite_loop {

// 128 pixels: two 520-byte BGRA buffers and one 256-byte YUY2 buffer, well inside L1 next to the
// frame and layer rows.
constexpr size_t kChunkPixels = 128;

// Which pairs of a chunk the layer writes: the first and the last, and how many. Plain data with
// static helpers, like everything else in this header that is not a template over a type local to
// its caller: this header is built into translation units for different instruction sets, and the
// linker keeps only one copy of an inline function with external linkage, possibly the one built
// for a wider set than the caller's.
struct PairCoverage {
    size_t first;
    size_t last;
    size_t count;
};

static inline PairCoverage NoPairs() {
    return {SIZE_MAX, 0, 0};
}
static inline bool AnyPairs(const PairCoverage& c) {
    return c.count != 0;
}
// Every pair from the first written to the last written is written.
static inline bool SolidPairs(const PairCoverage& c) {
    return c.count == c.last - c.first + 1;
}
// Bit i of `written` set: pair base + i is written. Calls come in increasing base order.
static inline void AddPairs(PairCoverage& c, size_t base, unsigned written) {
    if (written == 0) return;
    c.first = std::min(c.first, base + unsigned(__builtin_ctz(written)));
    c.last = base + unsigned(31 - __builtin_clz(written));
    c.count += unsigned(__builtin_popcount(written));
}
// The coverage of the pairs from base on.
static inline void AddPairs(PairCoverage& c, size_t base, const PairCoverage& rest) {
    if (!AnyPairs(rest)) return;
    c.first = std::min(c.first, base + rest.first);
    c.last = base + rest.last;
    c.count += rest.count;
}

// Calls chunk(p, n) for [first, end) in chunks of n pixels from p (both even).
template <typename Chunk>
inline void ForEachChunk(size_t rowPixels, size_t first, size_t end, Chunk chunk) {
    rowPixels &= ~size_t{1};
    end = (std::min(end, rowPixels) + 1) & ~size_t{1};  // rowPixels is even: end stays within it
    first &= ~size_t{1};
    for (size_t p = first; p < end; p += kChunkPixels) chunk(p, std::min(kChunkPixels, end - p));
}

// Runs step(q, m, convert) on the written part of each chunk: pixels [q, q + m) from its first
// written pair to its last, convert the pixels to take to BGRA from q (m plus the next pair where
// the row goes on, whose chroma the last pixel averages with its own). Unwritten pairs at either
// end of a chunk are neither converted nor stored.
template <typename Coverage, typename Step>
inline void ForEachWrittenRun(size_t rowPixels, size_t first, size_t end, Coverage coverage,
                              Step step) {
    ForEachChunk(rowPixels, first, end, [&](size_t p, size_t n) {
        const PairCoverage c = coverage(p, n / 2);
        if (!AnyPairs(c)) return;
        const size_t q = p + 2 * c.first, m = 2 * (c.last - c.first + 1);
        step(q, m, std::min(q + m + 2, rowPixels & ~size_t{1}) - q, SolidPairs(c));
    });
}

template <typename Ops>
void KeyedRow(BYTE* frame, const BYTE* layer, size_t rowPixels, size_t first, size_t end, DWORD key,
              LONG opacity) {
    ForEachWrittenRun(
        rowPixels, first, end,
        [&](size_t p, size_t pairs) { return Ops::KeyedCoverage(layer + 4 * p, pairs, key); },
        [&](size_t q, size_t m, size_t convert, bool solid) {
            const BYTE* l = layer + 4 * q;
            BYTE* f = frame + 2 * q;
            alignas(64) BYTE picture[4 * (kChunkPixels + 2)];
            alignas(64) BYTE yuy2[2 * kChunkPixels];
            Ops::ToBgra(f, picture, convert);
            if (opacity == 0) {
                Ops::Key(l, picture, m, key);
            } else {
                // The keyed layer over a copy of the picture, blended onto the picture.
                alignas(64) BYTE keyed[4 * kChunkPixels];
                std::memcpy(keyed, picture, 4 * m);
                Ops::Key(l, keyed, m, key);
                Ops::BlendConstant(keyed, picture, m, opacity);
            }
            Ops::ToYuy2(picture, yuy2, m);
            if (solid) {
                std::memcpy(f, yuy2, 2 * m);
            } else {
                Ops::MergeKeyed(f, yuy2, l, m / 2, key);
            }
        });
}

template <typename Ops>
void AlphaRow(BYTE* frame, const BYTE* layer, size_t rowPixels, size_t first, size_t end) {
    ForEachWrittenRun(
        rowPixels, first, end,
        [&](size_t p, size_t pairs) { return Ops::AlphaCoverage(layer + 4 * p, pairs); },
        [&](size_t q, size_t m, size_t convert, bool solid) {
            const BYTE* l = layer + 4 * q;
            BYTE* f = frame + 2 * q;
            alignas(64) BYTE picture[4 * (kChunkPixels + 2)];
            alignas(64) BYTE yuy2[2 * kChunkPixels];
            Ops::ToBgra(f, picture, convert);
            Ops::BlendSource(l, picture, m);
            Ops::ToYuy2(picture, yuy2, m);
            if (solid) {
                std::memcpy(f, yuy2, 2 * m);
            } else {
                Ops::MergeAlpha(f, yuy2, l, m / 2);
            }
        });
}

}  // namespace composite_loop
