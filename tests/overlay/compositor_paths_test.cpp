// The fast path of every compositor against its reference path on random layers, positions and
// frame sizes, with every CPU tier's kernels.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "compositor_test_support.h"
#include "kernels/weighted_rows.h"
#include "overlay/canvas_row_bounds.h"
#include "overlay/compositors/compositors.h"
#include "overlay/prepared_canvas.h"

namespace {

using compositor_test::ImageLayer;
using compositor_test::KeyedPixels;
using compositor_test::Layer;
using compositor_test::TestFrame;

// Uniform in the inclusive range [lo, hi], which requires hi >= lo; for example, Between(rng, 4,
// 200) has 197 possible results. The difference is taken as unsigned, so a negative lo, as for the
// ticker position, works.
LONG Between(std::mt19937& rng, LONG lo, LONG hi) {
    return lo + LONG(rng() % unsigned(hi - lo + 1));
}

// One random scene drawn by both paths from the same picture; the pictures must agree.
struct Scene {
    LONG W, H;
    std::vector<BYTE> caption, image, ticker, canvas;
    std::vector<uint16_t> weighted;  // the image prepared at its opacity, when 1..255
    LONG captionW, captionH, imageW4, imageFitW, imageH, tickerW, tickerH;
    int32_t captionX, captionY, imageX, imageY, opacity, tickerPos, align;
    bool vertical;
    COLORREF tickerBack;  // top byte 0xFF: transparent
    Brush eraser;
    LONG cursorX, cursorY;

    explicit Scene(std::mt19937& rng) {
        // Always even, from 8 to 400.
        W = 2 * Between(rng, 4, 200);
        H = Between(rng, 1, 80);
        // Caption and ticker widths are multiples of 4. The image is stored at its fitted width
        // rounded up to a multiple of 4 (for example, 101 becomes 104), and only imageFitW columns
        // are drawn.
        captionW = 4 * Between(rng, 2, 60);
        captionH = Between(rng, 1, 90);
        imageFitW = Between(rng, 8, 250);
        imageW4 = (imageFitW + 3) / 4 * 4;
        imageH = Between(rng, 4, 90);
        tickerW = 4 * Between(rng, 1, 120);
        tickerH = Between(rng, 1, 40);
        caption = KeyedPixels(captionW, captionH, kTextKeyColor, rng);
        image = KeyedPixels(imageW4, imageH, kImageKeyColor, rng);
        ticker = KeyedPixels(tickerW, tickerH, kTextKeyColor, rng);
        // Four bytes per canvas pixel, all zero. About a quarter of the pixels are then set, half
        // of them with alpha 255 and the rest with a random alpha.
        canvas.assign(size_t(4) * W * H, 0);
        for (size_t i = 0; i < size_t(W) * H; ++i) {
            if (rng() % 4 == 0) {
                const DWORD alpha = rng() % 2 ? 255 : rng() % 256;
                compositor_test::SetPixel(canvas.data(), i, (alpha << 24) | (rng() & 0xFFFFFF));
            }
        }
        captionX = Between(rng, 0, 100);
        captionY = Between(rng, 0, 100);
        imageX = Between(rng, 0, 100);
        imageY = Between(rng, 0, 100);
        // About a third of the scenes have opacity 0, and the rest have 255 one time in five or
        // else a value from 1 to 255.
        opacity = rng() % 3 == 0 ? 0 : rng() % 5 == 0 ? 255 : Between(rng, 1, 255);
        if (opacity != 0) {
            // Each image row takes 2 * imageW4 values: the first imageW4 are the colour output,
            // and the next imageW4 are the second output of PrepareWeightedRow.
            weighted.resize(size_t(2) * imageW4 * imageH);
            for (LONG y = 0; y < imageH; ++y) {
                uint16_t* colour = weighted.data() + size_t(2) * imageW4 * y;
                PrepareWeightedRow(image.data() + size_t(4) * imageW4 * y, size_t(imageW4),
                                   kImageKeyColor, opacity, colour, colour + imageW4);
            }
        }
        vertical = rng() % 2 == 0;
        // The ticker may start fully off either end: from left of the layer's own width up to past
        // the frame, which is measured along H when vertical and W otherwise.
        tickerPos = Between(rng, -tickerW - 4, vertical ? H + 4 : W + 4);
        align = Between(rng, 0, 3);
        // One scene in three has an opaque back colour; the others have top byte 0xFF.
        tickerBack = rng() % 3 == 0 ? 0x00336699 : 0xFF000000;
        eraser = Brush{rng() % 2 ? 4 : 0, 0, 0, Between(rng, 0, 6), 0, 0};
        // The cursor can lie up to 8 pixels outside the frame on any side.
        cursorX = Between(rng, -8, W + 8);
        cursorY = Between(rng, -8, H + 8);
    }

    // With `prepared`, the fast path draws the canvas from its prepared blocks, and with
    // `fromWeighted` the image from its weighted rows (when its opacity has them). With
    // bandRows > 0 the frame is drawn band by band as the filter does: the ticker's frame step
    // once, then every layer into each band of that many rows.
    std::vector<BYTE> Draw(TestFrame& frame, CompositePath path,
                           const PreparedCanvas* prepared = nullptr, LONG bandRows = 0,
                           bool fromWeighted = false) const {
        const FrameTarget whole = frame.Target();
        const WeightedPixels weightedImage{weighted.data(), imageW4, imageH};
        // Weighted rows are used only when asked for and when they exist, that is, when the
        // opacity is not 0.
        const WeightedPixels* imageWeights =
            fromWeighted && !weighted.empty() ? &weightedImage : nullptr;
        const bool fast = path == CompositePath::kFast;
        // Only the fast path gets coverage functions; the reference path draws its layers without
        // them.
        const LayerPixels imageLayer = WithCoverage(image, imageW4, imageH, kImageKeyColor, fast);
        const LayerPixels captionLayer =
            WithCoverage(caption, captionW, captionH, kTextKeyColor, fast);
        const LayerPixels tickerLayer = WithCoverage(ticker, tickerW, tickerH, kTextKeyColor, fast);
        TickerLook look;
        look.vertical = vertical;
        look.backColor = tickerBack;
        look.align = align;
        look.speed = 1.5;
        // Built anew on every Draw, so each path starts the ticker at the same position.
        // BeginTickerFrame then takes the frame step once, before any band.
        TickerMotion motion{tickerPos, 0.0, 0.0};
        const TickerFrame at = BeginTickerFrame(whole, tickerLayer, look, motion);
        // Without bands, one pass covers all H rows. With bands, the last band can reach past H (H
        // = 10 in bands of 3 ends at 12), and a band of H + 5 rows covers the whole frame at once.
        const LONG rows = bandRows > 0 ? bandRows : H;
        for (LONG top = 0; top < H; top += rows) {
            FrameTarget target = whole;
            // The comma operator sets both band limits only when banding is asked for.
            if (bandRows > 0) target.bandTop = top, target.bandEnd = top + rows;
            // Image, caption, ticker and drawing, in that order within each band, so each later
            // layer lies over the earlier ones.
            CompositeImage(target, imageLayer, imageFitW, imageH, imageX, imageY, opacity, path,
                           imageWeights);
            CompositeCaption(target, captionLayer, captionX, captionY, path);
            CompositeTickerBand(target, tickerLayer, look, at, path);
            CompositeDrawing(target, Layer(canvas, W, H), &eraser, cursorX, cursorY, path,
                             prepared);
        }
        return frame.Picture();
    }

  private:
    static LayerPixels WithCoverage(const std::vector<BYTE>& pixels, LONG width, LONG height,
                                    DWORD key, bool fast) {
        // The key is set for both paths. Only a fast-path layer also gets a coverage function
        // computed from the same pixels and key.
        LayerPixels layer = Layer(pixels, width, height);
        layer.key = key;
        if (fast) layer.coverage = compositor_test::KeyedCoverage(pixels, width, key);
        return layer;
    }
};

TEST(CompositorPaths, FastEqualsReferenceInEveryTier) {
    // The lambda runs once per CPU tier, and each run reseeds with 7, so every tier draws the same
    // 150 scenes.
    compositor_test::ForEachCpuTier([](const KernelTier& tier) {
        std::mt19937 rng(7);
        for (int i = 0; i < 150; ++i) {
            const Scene scene(rng);
            CanvasRowBounds bounds;
            ASSERT_TRUE(bounds.Reset(scene.W, scene.H));
            // The row bounds must be scanned from the canvas before the prepared blocks can be
            // built from them.
            bounds.Scan(scene.canvas.data());
            PreparedCanvas prepared;
            ASSERT_TRUE(prepared.Update(scene.canvas.data(), bounds));
            // All four frames start from engines seeded alike, so their random starting pictures
            // are identical and any difference in the results comes from the drawing.
            const unsigned seed = unsigned(rng());
            std::mt19937 frameRng(seed), sameRng(seed), againRng(seed);
            TestFrame reference(scene.W, scene.H, frameRng), fast(scene.W, scene.H, sameRng),
                fromBlocks(scene.W, scene.H, againRng);
            std::mt19937 weightedRng(seed);
            TestFrame fromWeights(scene.W, scene.H, weightedRng);
            const std::vector<BYTE> expected = scene.Draw(reference, CompositePath::kReference);
            ASSERT_EQ(scene.Draw(fast, CompositePath::kFast), expected)
                << tier.name << " scene " << i << " (" << scene.W << "x" << scene.H << ")";
            ASSERT_EQ(scene.Draw(fromBlocks, CompositePath::kFast, &prepared), expected)
                << tier.name << " scene " << i << " from prepared blocks";
            ASSERT_EQ(scene.Draw(fromWeights, CompositePath::kFast, &prepared, 0, true), expected)
                << tier.name << " scene " << i << " image from weighted rows, opacity "
                << scene.opacity;
            // A fast draw must not write outside the frame's buffer.
            ASSERT_TRUE(fast.GuardsIntact()) << tier.name << " scene " << i;
            ASSERT_TRUE(fromBlocks.GuardsIntact()) << tier.name << " scene " << i;
            ASSERT_TRUE(fromWeights.GuardsIntact()) << tier.name << " scene " << i;
        }
    });
}

// Band by band, as frames are composited, every path gives the bytes of the whole frame: bands of
// one row, of a few rows that split every layer, the cursor and the ticker, and larger than the
// picture.
TEST(CompositorPaths, BandByBandEqualsTheWholeFrameInEveryTier) {
    compositor_test::ForEachCpuTier([](const KernelTier& tier) {
        std::mt19937 rng(11);
        for (int i = 0; i < 80; ++i) {
            const Scene scene(rng);
            CanvasRowBounds bounds;
            ASSERT_TRUE(bounds.Reset(scene.W, scene.H));
            bounds.Scan(scene.canvas.data());
            PreparedCanvas prepared;
            ASSERT_TRUE(prepared.Update(scene.canvas.data(), bounds));
            // Scenes cycle through bands of one row, bands of H + 5 rows (larger than the
            // picture), and bands of 2 to 9 rows. rng is used here only in the third case, so the
            // scene sequence depends on this choice.
            const LONG bandRows = i % 4 == 0 ? 1 : i % 4 == 1 ? scene.H + 5 : Between(rng, 2, 9);
            const unsigned seed = unsigned(rng());
            // With prepared blocks, the image from weighted rows too.
            for (const auto& [path, blocks] :
                 {std::pair{CompositePath::kFast, false}, std::pair{CompositePath::kFast, true},
                  std::pair{CompositePath::kReference, false}}) {
                // The reference converts the whole frame for every band: not with one-row bands.
                if (path == CompositePath::kReference && bandRows == 1) continue;
                // Both frames get the same seed and therefore the same starting picture; only the
                // banding differs between the two draws.
                std::mt19937 wholeRng(seed), bandRng(seed);
                TestFrame whole(scene.W, scene.H, wholeRng), banded(scene.W, scene.H, bandRng);
                const PreparedCanvas* from = blocks ? &prepared : nullptr;
                ASSERT_EQ(scene.Draw(banded, path, from, bandRows, blocks),
                          scene.Draw(whole, path, from, 0, blocks))
                    << tier.name << " scene " << i << " (" << scene.W << "x" << scene.H
                    << ") in bands of " << bandRows << (blocks ? " from prepared blocks" : "")
                    << (path == CompositePath::kReference ? " reference" : "");
                ASSERT_TRUE(banded.GuardsIntact()) << tier.name << " scene " << i;
            }
        }
    });
}

}  // namespace
