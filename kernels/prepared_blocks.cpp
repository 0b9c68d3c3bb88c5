/*
 * Converts one 32-pixel block of a BGRA layer row into alpha-weighted colour planes and an alpha
 * plane, and fills in its place record: the covered pairs, whether every pixel is opaque, and one
 * or two windows with their lane masks. Compositing the prepared rows goes through the kernel
 * table's compositePreparedRows.
 */
#include "kernels/prepared_blocks.h"

#include <algorithm>
#include <cstring>

#include "kernels/kernel_table.h"

bool PrepareAlphaBlock(const BYTE* layerRow, size_t rowPixels, size_t column, PreparedBlock& block,
                       PreparedBlockPlace& place) {
    // Only whole pairs count, as a YUY2 frame row stores them: 65 pixels become 64.
    rowPixels &= ~size_t{1};
    if (column >= rowPixels) return false;
    // Column is a multiple of 32 and rowPixels is even, so pixels is even: rowPixels 70 at column
    // 64 gives 6.
    const size_t pixels = std::min(kBlockPixels, rowPixels - column);
    const BYTE* source = layerRow + 4 * column;
    std::memset(&block, 0, sizeof block);
    unsigned pairs = 0;
    bool opaque = true;
    for (size_t i = 0; i < pixels; ++i) {
        const BYTE* pixel = source + 4 * i;
        const unsigned a = pixel[3];
        const auto weighted = [a](unsigned c) {
            // Alpha 255 keeps c, standing for the weight 256; otherwise c = 200 at a = 128 gives
            // 100.
            return static_cast<BYTE>(a == 255 ? c : c * a >> 8);
        };
        block.weightedB[i] = weighted(pixel[0]);
        block.weightedG[i] = weighted(pixel[1]);
        block.weightedR[i] = weighted(pixel[2]);
        block.alpha[i] = static_cast<BYTE>(a);
        if (a != 0) pairs |= 1u << (i / 2);
        opaque = opaque && a == 255;
    }
    if (pairs == 0) return false;
    place.column = static_cast<uint32_t>(column);
    place.pairs = static_cast<uint16_t>(pairs);
    place.pixels = static_cast<uint8_t>(pixels);
    place.opaque = opaque ? 1 : 0;
    const unsigned blockPairs = static_cast<unsigned>(pixels / 2);
    const unsigned lastStart = blockPairs > kWindowPairs ? blockPairs - kWindowPairs : 0;
    // Written pairs at bits 3 and 9 give earliest 3 and one window; bits 1 and 12 leave a pair
    // past the window's eighth lane, so the block takes its two halves instead.
    const unsigned earliest = std::min(static_cast<unsigned>(__builtin_ctz(pairs)), lastStart);
    const bool halves = (pairs >> earliest) >> kWindowPairs != 0;
    // The block's last pair, where the row ends with it.
    const unsigned rowEnd = column + pixels < rowPixels ? 0 : 1u << (blockPairs - 1);
    const auto lanes = [&](unsigned first) {
        const unsigned written = (pairs >> first) & 0xFFu, reads = opaque ? 0 : written;
        return written | reads << 8 | (reads & ~(rowEnd >> first)) << 16;
    };
    place.windows = halves ? 2 : 1;
    place.windowStart[0] = static_cast<uint8_t>(halves ? 0 : earliest);
    place.windowStart[1] = halves ? kWindowPairs : 0;
    place.windowLanes[0] = lanes(place.windowStart[0]);
    place.windowLanes[1] = halves ? lanes(kWindowPairs) : 0;
    return true;
}

void CompositePreparedRows(const PreparedRow* rows, size_t rowCount, size_t rowPixels) {
    Kernels().compositePreparedRows(rows, rowCount, rowPixels);
}
