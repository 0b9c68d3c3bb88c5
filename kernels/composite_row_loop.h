// The shape every tier's fused compositing rows share: the row cut into chunks of whole pairs; per
// chunk, a look at which pairs the layer writes (none: the chunk is skipped), the picture converted
// to BGRA with the next pair as the chroma neighbour, the layer keyed or blended on, the result
// converted back and stored only into the written pairs. A tier supplies the pieces as static
// members of an Ops type local to its translation unit, so code built for one instruction set never
// leaks into another.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "platform/win32/types.h"

namespace composite_loop {

// 128 pixels: two 520-byte BGRA buffers and one 256-byte YUY2 buffer, well inside L1 next to the
// frame and layer rows.
constexpr size_t kChunkPixels = 128;

// Which pairs of a chunk the layer writes.
struct PairCoverage {
    bool any = false;
    bool all = true;
};

// Calls chunk(p, n, convert) for [first, end) in chunks of n pixels from p (both even); convert is
// the number of pixels from p to convert to BGRA: n plus the pair after the chunk where the row
// goes on, whose chroma the chunk's last pixel averages with its own.
template <typename Chunk>
inline void ForEachChunk(size_t rowPixels, size_t first, size_t end, Chunk chunk) {
    rowPixels &= ~size_t{1};
    end = std::min((end + 1) & ~size_t{1}, rowPixels);
    first &= ~size_t{1};
    for (size_t p = first; p < end; p += kChunkPixels) {
        const size_t n = std::min(kChunkPixels, end - p);
        chunk(p, n, std::min(p + n + 2, rowPixels) - p);
    }
}

template <typename Ops>
void KeyedRow(BYTE* frame, const BYTE* layer, size_t rowPixels, size_t first, size_t end, DWORD key,
              LONG opacity) {
    ForEachChunk(rowPixels, first, end, [&](size_t p, size_t n, size_t convert) {
        const BYTE* l = layer + 4 * p;
        BYTE* f = frame + 2 * p;
        const PairCoverage coverage = Ops::KeyedCoverage(l, n / 2, key);
        if (!coverage.any) return;
        alignas(64) BYTE picture[4 * (kChunkPixels + 2)];
        alignas(64) BYTE yuy2[2 * kChunkPixels];
        Ops::ToBgra(f, picture, convert);
        if (opacity == 0) {
            Ops::Key(l, picture, n, key);
        } else {
            // The keyed layer over a copy of the picture, blended onto the picture.
            alignas(64) BYTE keyed[4 * kChunkPixels];
            std::memcpy(keyed, picture, 4 * n);
            Ops::Key(l, keyed, n, key);
            Ops::BlendConstant(keyed, picture, n, opacity);
        }
        Ops::ToYuy2(picture, yuy2, n);
        if (coverage.all) {
            std::memcpy(f, yuy2, 2 * n);
        } else {
            Ops::MergeKeyed(f, yuy2, l, n / 2, key);
        }
    });
}

template <typename Ops>
void AlphaRow(BYTE* frame, const BYTE* layer, size_t rowPixels, size_t first, size_t end) {
    ForEachChunk(rowPixels, first, end, [&](size_t p, size_t n, size_t convert) {
        const BYTE* l = layer + 4 * p;
        BYTE* f = frame + 2 * p;
        const PairCoverage coverage = Ops::AlphaCoverage(l, n / 2);
        if (!coverage.any) return;
        alignas(64) BYTE picture[4 * (kChunkPixels + 2)];
        alignas(64) BYTE yuy2[2 * kChunkPixels];
        Ops::ToBgra(f, picture, convert);
        Ops::BlendSource(l, picture, n);
        Ops::ToYuy2(picture, yuy2, n);
        if (coverage.all) {
            std::memcpy(f, yuy2, 2 * n);
        } else {
            Ops::MergeAlpha(f, yuy2, l, n / 2);
        }
    });
}

}  // namespace composite_loop
