// The fast path of every compositor against its reference path on random layers, positions and
// frame sizes, with every CPU tier's kernels.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "compositor_test_support.h"
#include "overlay/canvas_row_bounds.h"
#include "overlay/compositors/compositors.h"
#include "overlay/prepared_canvas.h"

namespace {

using compositor_test::ImageLayer;
using compositor_test::KeyedPixels;
using compositor_test::Layer;
using compositor_test::TestFrame;

LONG Between(std::mt19937& rng, LONG lo, LONG hi) {
    return lo + LONG(rng() % unsigned(hi - lo + 1));
}

// One random scene drawn by both paths from the same picture; the pictures must agree.
struct Scene {
    LONG W, H;
    std::vector<BYTE> caption, image, ticker, canvas;
    LONG captionW, captionH, imageW4, imageFitW, imageH, tickerW, tickerH;
    int32_t captionX, captionY, imageX, imageY, opacity, tickerPos, align;
    bool vertical;
    Brush eraser;
    LONG cursorX, cursorY;

    explicit Scene(std::mt19937& rng) {
        W = 2 * Between(rng, 4, 200);
        H = Between(rng, 1, 80);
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
        opacity = rng() % 3 == 0 ? 0 : Between(rng, 1, 255);
        vertical = rng() % 2 == 0;
        tickerPos = Between(rng, -tickerW - 4, vertical ? H + 4 : W + 4);
        align = Between(rng, 0, 3);
        eraser = Brush{rng() % 2 ? 4 : 0, 0, 0, Between(rng, 0, 6), 0, 0};
        cursorX = Between(rng, -8, W + 8);
        cursorY = Between(rng, -8, H + 8);
    }

    // With `prepared`, the fast path draws the canvas from its prepared blocks.
    std::vector<BYTE> Draw(TestFrame& frame, CompositePath path,
                           const PreparedCanvas* prepared = nullptr) const {
        const FrameTarget target = frame.Target();
        const bool fast = path == CompositePath::kFast;
        LayerPixels layer = ImageLayer(image, imageW4, imageH);
        if (fast) layer.coverage = compositor_test::KeyedCoverage(image, imageW4, kImageKeyColor);
        CompositeImage(target, layer, imageFitW, imageH, imageX, imageY, opacity, path);
        layer = Layer(caption, captionW, captionH);
        if (fast) layer.coverage = compositor_test::KeyedCoverage(caption, captionW, kTextKeyColor);
        CompositeCaption(target, layer, captionX, captionY, path);
        layer = Layer(ticker, tickerW, tickerH);
        if (fast) layer.coverage = compositor_test::KeyedCoverage(ticker, tickerW, kTextKeyColor);
        TickerLook look;
        look.vertical = vertical;
        look.backColor = 0xFF000000;
        look.align = align;
        look.speed = 1.5;
        TickerMotion motion{tickerPos, 0.0, 0.0};
        CompositeTicker(target, layer, look, motion, path);
        CompositeDrawing(target, Layer(canvas, W, H), &eraser, cursorX, cursorY, path, prepared);
        return frame.Picture();
    }
};

TEST(CompositorPaths, FastEqualsReferenceInEveryTier) {
    compositor_test::ForEachCpuTier([](const KernelTier& tier) {
        std::mt19937 rng(7);
        for (int i = 0; i < 150; ++i) {
            const Scene scene(rng);
            CanvasRowBounds bounds;
            ASSERT_TRUE(bounds.Reset(scene.W, scene.H));
            bounds.Scan(scene.canvas.data());
            PreparedCanvas prepared;
            ASSERT_TRUE(prepared.Update(scene.canvas.data(), bounds));
            const unsigned seed = unsigned(rng());
            std::mt19937 frameRng(seed), sameRng(seed), againRng(seed);
            TestFrame reference(scene.W, scene.H, frameRng), fast(scene.W, scene.H, sameRng),
                fromBlocks(scene.W, scene.H, againRng);
            const std::vector<BYTE> expected = scene.Draw(reference, CompositePath::kReference);
            ASSERT_EQ(scene.Draw(fast, CompositePath::kFast), expected)
                << tier.name << " scene " << i << " (" << scene.W << "x" << scene.H << ")";
            ASSERT_EQ(scene.Draw(fromBlocks, CompositePath::kFast, &prepared), expected)
                << tier.name << " scene " << i << " from prepared blocks";
            ASSERT_TRUE(fast.GuardsIntact()) << tier.name << " scene " << i;
            ASSERT_TRUE(fromBlocks.GuardsIntact()) << tier.name << " scene " << i;
        }
    });
}

}  // namespace
