#include "kernels/prepared_blocks.h"

#include <algorithm>
#include <cstring>

#include "kernels/kernel_table.h"

bool PrepareAlphaBlock(const BYTE* layerRow, size_t rowPixels, size_t column, PreparedBlock& block,
                       PreparedBlockPlace& place) {
    rowPixels &= ~size_t{1};
    if (column >= rowPixels) return false;
    const size_t pixels = std::min(kBlockPixels, rowPixels - column);
    const BYTE* source = layerRow + 4 * column;
    std::memset(&block, 0, sizeof block);
    unsigned pairs = 0;
    bool opaque = true;
    for (size_t i = 0; i < pixels; ++i) {
        const BYTE* pixel = source + 4 * i;
        const unsigned a = pixel[3];
        const auto weighted = [a](unsigned c) {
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
    return true;
}

void CompositePreparedRow(BYTE* frame, size_t rowPixels, const PreparedBlock* blocks,
                          const PreparedBlockPlace* places, size_t count) {
    Kernels().compositePreparedRow(frame, rowPixels, blocks, places, count);
}
