/*
 * Builds the two 16-bit planes of a weighted row from a keyed BGRA layer row, and forwards
 * compositing of those planes to the kernel table.
 */
#include "kernels/weighted_rows.h"

#include <cstring>

#include "kernels/kernel_table.h"

void PrepareWeightedRow(const BYTE* layer, size_t pixels, DWORD key, LONG opacity, uint16_t* colour,
                        uint16_t* redWeight) {
    const unsigned a = static_cast<unsigned>(opacity);
    for (size_t i = 0; i < pixels; ++i) {
        DWORD pixel;
        std::memcpy(&pixel, layer + 4 * i, 4);
        // A pixel equal to key in all 32 bits gets colour and weight 0, so compositing keeps the
        // frame there.
        if (pixel == key) {
            colour[i] = 0;
            redWeight[i] = 0;
            continue;
        }
        const auto weighted = [&](unsigned shift) { return ((pixel >> shift) & 0xFFu) * a >> 8; };
        colour[i] = static_cast<uint16_t>(weighted(0) | weighted(8) << 8);
        // Read as a little-endian word, shifts 0, 8 and 16 take B, G and R; opacity 128 with red
        // 200 gives 100 | 128 << 8.
        redWeight[i] = static_cast<uint16_t>(weighted(16) | a << 8);
    }
}

void CompositeWeightedRow(BYTE* frame, const uint16_t* colour, const uint16_t* redWeight,
                          size_t rowPixels, size_t first, size_t end) {
    Kernels().compositeWeightedRow(frame, colour, redWeight, rowPixels, first, end);
}
