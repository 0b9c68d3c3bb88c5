// The prepared-block rows: every tier against the fused alpha row's scalar twin over the layer row
// the blocks were prepared from, on random rows with runs of transparent, opaque and partly
// covered pixels or with thin strokes (a few pixels, then a gap), with every block kept or only
// some (a layer whose other blocks are empty), several rows to a call, at even and odd widths.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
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
// or anything), so that blocks of every kind occur, long opaque ones included. Or, with `strokes`,
// what a thin pen leaves: runs of 1..12 covered pixels (opaque or not) between gaps of 0..70, so
// that blocks hold one short run, two, or one across their end.
void FillLayer(BYTE* p, size_t pixels, std::mt19937& rng, bool strokes) {
    for (size_t i = 0; i < pixels;) {
        const size_t run = std::min<size_t>(pixels - i, strokes ? 1 + rng() % 12 : 1 + rng() % 120);
        const unsigned kind = rng() % 4;
        for (size_t j = i; j < i + run; ++j) {
            DWORD v = static_cast<DWORD>(rng());
            const unsigned pick = rng() % 3;
            if (!strokes && (kind == 0 || (kind == 3 && pick == 0))) v &= 0x00FFFFFF;
            if (kind == 1 || (kind == 3 && pick == 1)) v |= 0xFF000000u;
            if (strokes && (v >> 24) == 0) v |= 0x01000000u;
            std::memcpy(p + 4 * j, &v, 4);
        }
        i += run;
        if (strokes) {
            const size_t gap = std::min<size_t>(pixels - i, rng() % 71);
            std::memset(p + 4 * i, 0, 4 * gap);
            i += gap;
        }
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
    for (size_t w :
         {3, 17, 33, 35, 47, 49, 65, 94, 96, 98, 126, 128, 130, 161, 254, 256, 258, 720, 1920}) {
        widths.push_back(w);
    }
    return widths;
}

TEST(PreparedRows, EveryTierMatchesTheAlphaRowOverTheLayer) {
    const auto variants = kernel_test::Variants(&KernelTable::compositePreparedRows);
    constexpr size_t kRows = 6;
    std::mt19937 rng(21);
    for (size_t rowPixels : RowWidths()) {
        // A frame row holds the whole pairs; an odd last pixel is no frame pixel.
        const size_t framePixels = rowPixels & ~size_t{1};
        for (int keepKind = 0; keepKind < 3; ++keepKind) {
            // Rows of runs and rows of strokes, one of them left without blocks.
            std::vector<Prepared> prepared(kRows);
            std::vector<BYTE> pictures(kRows * 2 * framePixels), expected;
            kernel_test::FillRandom(pictures.data(), pictures.size(), rng);
            expected = pictures;
            for (size_t r = 0; r < kRows; ++r) {
                std::vector<BYTE> layer(4 * rowPixels);
                if (r != 2) FillLayer(layer.data(), rowPixels, rng, r % 2 == 1);
                prepared[r] = PrepareRow(layer.data(), rowPixels, [&](size_t column) {
                    return keepKind == 0 ||
                           (keepKind == 1 ? column / kBlockPixels % 2 == 1 : rng() % 3 == 0);
                });
                CompositeAlphaRow_C(expected.data() + r * 2 * framePixels, layer.data(),
                                    framePixels, 0, framePixels);
            }
            for (const auto& v : variants) {
                // Each frame row ends at a page end: a read past the row faults.
                std::vector<std::unique_ptr<PageEndBuffer>> frames;
                std::vector<PreparedRow> rows;
                for (size_t r = 0; r < kRows; ++r) {
                    frames.push_back(std::make_unique<PageEndBuffer>(2 * framePixels));
                    std::memcpy(frames.back()->data(), pictures.data() + r * 2 * framePixels,
                                2 * framePixels);
                    // In the reverse order of the rows: they are composited as they come.
                    rows.insert(rows.begin(),
                                PreparedRow{frames.back()->data(), prepared[r].blocks.data(),
                                            prepared[r].places.data(), prepared[r].blocks.size()});
                }
                v.fn(rows.data(), rows.size(), rowPixels);
                for (size_t r = 0; r < kRows; ++r) {
                    const BYTE* want = expected.data() + r * 2 * framePixels;
                    ASSERT_EQ(
                        std::vector<BYTE>(frames[r]->data(), frames[r]->data() + 2 * framePixels),
                        std::vector<BYTE>(want, want + 2 * framePixels))
                        << v.name << " width " << rowPixels << " keep " << keepKind << " row " << r;
                }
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
    EXPECT_EQ(place.windows, 1u);
    EXPECT_EQ(place.windowStart[0], 2u);
    EXPECT_EQ(place.windowLanes[0], 0x010101u);  // written, read, its next pair read
    EXPECT_EQ(place.windowLanes[1], 0u);
    ASSERT_TRUE(PrepareAlphaBlock(layer.data(), 42, 32, block, place));
    EXPECT_EQ(place.pairs, 1u << 4);
    EXPECT_EQ(place.pixels, 10u);
    // The row's last pair is its own chroma neighbour: no next pair is read.
    EXPECT_EQ(place.windowStart[0], 0u);
    EXPECT_EQ(place.windowLanes[0], 0x001010u);
    // An odd row width keeps its whole pairs only: pixel 40 of 41 is not a frame pixel.
    EXPECT_FALSE(PrepareAlphaBlock(layer.data(), 41, 32, block, place));
    EXPECT_FALSE(PrepareAlphaBlock(layer.data(), 42, 64, block, place));

    std::vector<BYTE> opaque(4 * 32, 0xFF);
    ASSERT_TRUE(PrepareAlphaBlock(opaque.data(), 32, 0, block, place));
    EXPECT_EQ(place.opaque, 1u);
    EXPECT_EQ(place.pairs, 0xFFFFu);
    EXPECT_EQ(block.weightedB[31], 0xFF);
    // Written pairs across more than eight pairs: the two halves, whose pairs are not read.
    EXPECT_EQ(place.windows, 2u);
    EXPECT_EQ(place.windowStart[1], 8u);
    EXPECT_EQ(place.windowLanes[0], 0xFFu);
    EXPECT_EQ(place.windowLanes[1], 0xFFu);
}

TEST(PreparedRows, WindowsStartAtTheFirstWrittenPair) {
    struct Case {
        std::vector<size_t> pixels;  // with alpha 128, in a row of 64
        unsigned windows, start0, written0, written1;
    };
    const Case cases[] = {
        {{16, 31}, 1, 8, 0x81, 0},    // pairs 8 and 15: one window, from pair 8
        {{28}, 1, 8, 0x40, 0},        // pair 14 alone: no further than the last eight pairs
        {{4, 19}, 1, 2, 0x81, 0},     // pairs 2 and 9 fit one window from pair 2
        {{4, 20}, 2, 0, 0x04, 0x04},  // pairs 2 and 10 do not: the block's halves
        {{0, 31}, 2, 0, 0x01, 0x80},  // the block's first and last pairs
    };
    for (const Case& c : cases) {
        std::vector<BYTE> layer(4 * 64);
        for (size_t i : c.pixels) layer[4 * i + 3] = 128;
        PreparedBlock block;
        PreparedBlockPlace place;
        ASSERT_TRUE(PrepareAlphaBlock(layer.data(), 64, 0, block, place));
        EXPECT_EQ(place.windows, c.windows) << c.pixels[0];
        EXPECT_EQ(place.windowStart[0], c.start0) << c.pixels[0];
        EXPECT_EQ(place.windowLanes[0], c.written0 * 0x010101u) << c.pixels[0];
        EXPECT_EQ(place.windowLanes[1], c.written1 * 0x010101u) << c.pixels[0];
    }
}

}  // namespace
