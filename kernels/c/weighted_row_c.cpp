#include <algorithm>

#include "kernels/c/composite_c.h"
#include "kernels/c/kernels_c.h"

void CompositeWeightedRow_C(BYTE* frame, const uint16_t* colour, const uint16_t* redWeight,
                            size_t rowPixels, size_t first, size_t end) {
    rowPixels &= ~size_t{1};
    end = (std::min(end, rowPixels) + 1) & ~size_t{1};  // rowPixels is even: end stays within it
    // Pair by pair in increasing order: a pair's conversion reads the next pair before it is
    // written.
    for (size_t p = first & ~size_t{1}; p < end; p += 2) {
        if (((redWeight[p] | redWeight[p + 1]) & 0xFF00u) == 0) continue;
        // The pair and the next one, whose chroma the odd pixel averages with its own; at the row
        // end the pair alone.
        BYTE bgra[16];
        Yuy2ToRgb32Row_C(frame + 2 * p, bgra, 0, p + 2 < rowPixels ? 4 : 2);
        for (size_t i = 0; i < 2; ++i) {
            const unsigned colourWord = colour[p + i], redWeightWord = redWeight[p + i];
            const unsigned weight = redWeightWord >> 8;
            const unsigned weighted[3] = {colourWord & 0xFFu, colourWord >> 8,
                                          redWeightWord & 0xFFu};
            for (size_t c = 0; c < 3; ++c) {
                const unsigned d = bgra[4 * i + c];
                bgra[4 * i + c] = static_cast<BYTE>(d + weighted[c] - (d * weight >> 8));
            }
        }
        Rgb32ToYuy2Row_C(bgra, frame + 2 * p, 1);
    }
}
