// The prepared-block rows: every tier against the fused alpha row's scalar twin over the layer row
// the blocks were prepared from, on random rows with runs of transparent, opaque and partly
// covered pixels, with every block kept or only some (a layer whose other blocks are empty).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "kernel_test_support.h"
#include "kernels/c/composite_c.h"
#include "kernels/kernel_table.h"
#include "kernels/prepared_blocks.h"

namespace {

using kernel_test::PageEndBuffer;

// Runs of one kind each: transparent, opaque, random alpha, or mixed pixel by pixel (alpha 0, 255
// or anything), so that blocks of every kind occur, long opaque ones included.
void FillLayer(BYTE* p, size_t pixels, std::mt19937& rng) {
    for (size_t i = 0; i < pixels;) {
        const size_t run = std::min<size_t>(pixels - i, 1 + rng() % 120);
        const unsigned kind = rng() % 4;
        for (size_t j = i; j < i + run; ++j) {
            DWORD v = static_cast<DWORD>(rng());
            const unsigned pick = rng() % 3;
            if (kind == 0 || (kind == 3 && pick == 0)) v &= 0x00FFFFFF;
            if (kind == 1 || (kind == 3 && pick == 1)) v |= 0xFF000000u;
            std::memcpy(p + 4 * j, &v, 4);
        }
        i += run;
    }
}

struct Prepared {
    std::vector<PreparedBlock> blocks;
    std::vector<PreparedBlockPlace> places;
};

// The row's blocks with coverage; with `keep`, only the blocks it accepts (the layer's other
// blocks are made transparent, so the reference sees the same layer).
template <typename Keep>
Prepared PrepareRow(BYTE* layer, size_t rowPixels, Keep keep) {
    Prepared row;
    for (size_t column = 0; column < rowPixels; column += kBlockPixels) {
        if (!keep(column)) {
            const size_t pixels = std::min(kBlockPixels, rowPixels - column);
            for (size_t i = 0; i < pixels; ++i) layer[4 * (column + i) + 3] = 0;
            continue;
        }
        PreparedBlock block;
        PreparedBlockPlace place;
        if (!PrepareAlphaBlock(layer, rowPixels, column, block, place)) continue;
        row.blocks.push_back(block);
        row.places.push_back(place);
    }
    return row;
}

std::vector<size_t> RowWidths() {
    std::vector<size_t> widths;
    for (size_t w = 2; w <= 70; w += 2) widths.push_back(w);
    for (size_t w : {94, 96, 98, 126, 128, 130, 254, 256, 258, 720, 1920}) widths.push_back(w);
    return widths;
}

TEST(PreparedRows, EveryTierMatchesTheAlphaRowOverTheLayer) {
    const auto variants = kernel_test::Variants(&KernelTable::compositePreparedRow);
    std::mt19937 rng(21);
    for (size_t rowPixels : RowWidths()) {
        for (int keepKind = 0; keepKind < 3; ++keepKind) {
            std::vector<BYTE> layer(4 * rowPixels);
            FillLayer(layer.data(), rowPixels, rng);
            const Prepared row = PrepareRow(layer.data(), rowPixels, [&](size_t column) {
                return keepKind == 0 ||
                       (keepKind == 1 ? column / kBlockPixels % 2 == 1 : rng() % 3 == 0);
            });
            // The frame row ends at a page end: a read past the row faults.
            std::vector<BYTE> picture(2 * rowPixels);
            kernel_test::FillRandom(picture.data(), picture.size(), rng);
            std::vector<BYTE> expected = picture;
            CompositeAlphaRow_C(expected.data(), layer.data(), rowPixels, 0, rowPixels);
            for (const auto& v : variants) {
                PageEndBuffer frame(2 * rowPixels);
                std::memcpy(frame.data(), picture.data(), picture.size());
                v.fn(frame.data(), rowPixels, row.blocks.data(), row.places.data(),
                     row.blocks.size());
                ASSERT_EQ(std::vector<BYTE>(frame.data(), frame.data() + 2 * rowPixels), expected)
                    << v.name << " row " << rowPixels << " keep " << keepKind;
            }
        }
    }
}

TEST(PreparedRows, BlocksKeepWhatTheyWriteAndNothingElse) {
    // Pixel 5 (pair 2) at alpha 255 and pixel 40 (pair 4 of the second block) at alpha 1, in a
    // row of 42 pixels: two blocks, the second of 10 pixels.
    std::vector<BYTE> layer(4 * 42);
    layer[4 * 5 + 3] = 255;
    layer[4 * 40 + 3] = 1;
    PreparedBlock block;
    PreparedBlockPlace place;
    ASSERT_TRUE(PrepareAlphaBlock(layer.data(), 42, 0, block, place));
    EXPECT_EQ(place.column, 0u);
    EXPECT_EQ(place.pairs, 1u << 2);
    EXPECT_EQ(place.pixels, 32u);
    EXPECT_EQ(place.opaque, 0u);
    ASSERT_TRUE(PrepareAlphaBlock(layer.data(), 42, 32, block, place));
    EXPECT_EQ(place.pairs, 1u << 4);
    EXPECT_EQ(place.pixels, 10u);
    // An odd row width keeps its whole pairs only: pixel 40 of 41 is not a frame pixel.
    EXPECT_FALSE(PrepareAlphaBlock(layer.data(), 41, 32, block, place));
    EXPECT_FALSE(PrepareAlphaBlock(layer.data(), 42, 64, block, place));

    std::vector<BYTE> opaque(4 * 32, 0xFF);
    ASSERT_TRUE(PrepareAlphaBlock(opaque.data(), 32, 0, block, place));
    EXPECT_EQ(place.opaque, 1u);
    EXPECT_EQ(place.pairs, 0xFFFFu);
    EXPECT_EQ(block.weightedB[31], 0xFF);
}

}  // namespace
