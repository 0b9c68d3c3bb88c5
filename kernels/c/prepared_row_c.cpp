// The scalar twin of the prepared-block rows: row by row and per block, the picture converted to
// BGRA (with the next pair as the last pixel's chroma neighbour where the row goes on), each
// channel blended as d + weighted - ((d weight) >> 8), converted back and stored into the pairs the
// block writes.
#include <cstring>

#include "kernels/c/composite_c.h"
#include "kernels/c/kernels_c.h"

namespace {

void CompositeRow(BYTE* frame, size_t rowPixels, const PreparedBlock* blocks,
                  const PreparedBlockPlace* places, size_t count) {
    for (size_t b = 0; b < count; ++b) {
        const PreparedBlock& block = blocks[b];
        const size_t column = places[b].column, pixels = places[b].pixels;
        BYTE* f = frame + 2 * column;
        alignas(64) BYTE picture[4 * (kBlockPixels + 2)];
        Yuy2ToRgb32Row_C(f, picture, 0, column + pixels < rowPixels ? pixels + 2 : pixels);
        for (size_t i = 0; i < pixels; ++i) {
            const unsigned weight = block.alpha[i] == 255 ? 256u : block.alpha[i];
            const BYTE weighted[3] = {block.weightedB[i], block.weightedG[i], block.weightedR[i]};
            for (size_t c = 0; c < 3; ++c) {
                const unsigned d = picture[4 * i + c];
                picture[4 * i + c] = static_cast<BYTE>(d + weighted[c] - (d * weight >> 8));
            }
        }
        alignas(64) BYTE yuy2[2 * kBlockPixels];
        Rgb32ToYuy2Row_C(picture, yuy2, pixels / 2);
        for (size_t k = 0; k < pixels / 2; ++k) {
            if (places[b].pairs >> k & 1) std::memcpy(f + 4 * k, yuy2 + 4 * k, 4);
        }
    }
}

}  // namespace

void CompositePreparedRows_C(const PreparedRow* rows, size_t rowCount, size_t rowPixels) {
    for (size_t r = 0; r < rowCount; ++r) {
        CompositeRow(rows[r].frame, rowPixels & ~size_t{1}, rows[r].blocks, rows[r].places,
                     rows[r].count);
    }
}
