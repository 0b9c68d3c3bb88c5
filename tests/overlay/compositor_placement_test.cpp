// Caption and image compositors: placement in percent, clipping at the frame's edges, the keyed
// and blended result against the scalar kernels, and pixel pairs the layer leaves out.
#include <gtest/gtest.h>

#include <algorithm>
#include <new>
#include <random>
#include <vector>

#include "compositor_test_support.h"
#include "overlay/compositors/compositors.h"

namespace {

using compositor_test::ExpectKeyedRegion;
using compositor_test::ImageLayer;
using compositor_test::KeyedPixels;
using compositor_test::Layer;
using compositor_test::TestFrame;

constexpr DWORD kBox = 0x44332211;  // a YUY2 macropixel no random picture is likely to hold

// True when the picture holds kBox exactly in the w x h rectangle at (x, y) and `before`
// everywhere else.
::testing::AssertionResult BoxAt(const std::vector<BYTE>& picture, const std::vector<BYTE>& before,
                                 LONG W, LONG x, LONG y, LONG w, LONG h) {
    for (size_t k = 0; k < picture.size() / 4; ++k) {
        const LONG px = LONG(2 * k % size_t(W)), py = LONG(2 * k / size_t(W));
        const bool inside = px >= x && px < x + w && py >= y && py < y + h;
        const DWORD want = inside ? kBox : compositor_test::PixelAt(before.data(), k);
        if (compositor_test::PixelAt(picture.data(), k) != want) {
            return ::testing::AssertionFailure() << "pair at (" << px << ", " << py << ")";
        }
    }
    return ::testing::AssertionSuccess();
}

std::vector<BYTE> Yuy2Box(LONG w, LONG h) {
    std::vector<BYTE> box(size_t(2) * w * h);
    for (size_t k = 0; k < box.size() / 4; ++k) compositor_test::SetPixel(box.data(), k, kBox);
    return box;
}

struct CaptionPlacement {
    LONG frameW, frameH, w, h;
    int32_t posX, posY;
    LONG x, y, visibleW, visibleH;  // where it lands and how much of it shows
};

// An opaque caption (a YUY2 box) lands where the placement rule puts it and is cut at the frame.
TEST(CompositeCaption, PlacesAndClipsTheBox) {
    const CaptionPlacement cases[] = {
        {720, 576, 200, 40, 100, 0, 520, 0, 200, 40},
        {720, 576, 200, 40, 50, 50, 260, 268, 200, 40},
        {720, 576, 200, 40, 0, 100, 0, 536, 200, 40},
        {720, 576, 108, 40, 33, 0, 202, 0, 108, 40},   // 33 * 612 / 100 = 201, rounded up to 202
        {720, 576, 800, 600, 50, 50, 0, 0, 720, 576},  // larger than the frame: from (0, 0), cut
        {64, 32, 100, 8, 100, 100, 0, 24, 64, 8},      // wider only
        {64, 32, 16, 40, 100, 100, 48, 0, 16, 32},     // taller only
    };
    std::mt19937 rng(1);
    for (const auto& c : cases) {
        TestFrame frame(c.frameW, c.frameH, rng);
        const std::vector<BYTE> before = frame.Picture(), box = Yuy2Box(c.w, c.h);
        CompositeCaption(frame.Target(), Layer(box, c.w, c.h, true), c.posX, c.posY);
        EXPECT_TRUE(BoxAt(frame.Picture(), before, c.frameW, c.x, c.y, c.visibleW, c.visibleH))
            << c.w << "x" << c.h << " at " << c.posX << "," << c.posY;
        EXPECT_TRUE(frame.GuardsIntact());
    }
}

// A transparent caption: only glyph pixels reach the picture, through the conversions; pairs of
// key pixels keep their bytes; both paths give the same bytes.
TEST(CompositeCaption, KeysTheTextKeyOut) {
    const CaptionPlacement cases[] = {
        {720, 576, 200, 40, 50, 50, 260, 268, 200, 40},
        {720, 576, 800, 600, 50, 50, 0, 0, 720, 576},
        {96, 40, 36, 12, 100, 100, 60, 28, 36, 12},
    };
    std::mt19937 rng(2);
    for (const auto& c : cases) {
        const std::vector<BYTE> text = KeyedPixels(c.w, c.h, kTextKeyColor, rng);
        for (CompositePath path : {CompositePath::kReference, CompositePath::kFast}) {
            TestFrame frame(c.frameW, c.frameH, rng);
            std::vector<BYTE> expected = frame.Picture();
            ExpectKeyedRegion(expected, c.frameW, text, c.w, c.x, c.y, 0, 0, c.visibleW, c.visibleH,
                              kTextKeyColor, 0);
            LayerPixels layer = Layer(text, c.w, c.h);
            if (path == CompositePath::kFast) {
                layer.coverage = compositor_test::KeyedCoverage(text, c.w, kTextKeyColor);
            }
            CompositeCaption(frame.Target(), layer, c.posX, c.posY, path);
            EXPECT_EQ(frame.Picture(), expected) << c.w << "x" << c.h;
            EXPECT_TRUE(frame.GuardsIntact());
        }
    }
}

struct ImageCase {
    LONG frameW, frameH, fittedW, fittedH, layerH;
    int32_t posX, posY, opacity;
    LONG x, y, visibleW;  // visible height: fittedH
};

TEST(CompositeImage, PlacesKeysAndBlends) {
    const ImageCase cases[] = {
        {720, 576, 200, 150, 150, 0, 0, 128, 0, 0, 200},
        {720, 576, 200, 150, 150, 100, 100, 0, 520, 426, 200},
        {720, 576, 101, 50, 50, 100, 0, 179, 616, 0, 104},   // rows of 104, magenta columns
        {722, 100, 101, 50, 50, 51, 50, 255, 316, 25, 104},  // 51 * 618 / 100 = 315 -> 316
        {718, 300, 718, 200, 200, 50, 50, 64, 0, 50, 718},   // rounded to 720 > W: cut at W
        {320, 240, 99, 99, 100, 0, 0, 256, 0, 0, 100},       // only the first 99 rows are used
    };
    std::mt19937 rng(3);
    for (const auto& c : cases) {
        const LONG w4 = (c.fittedW + 3) / 4 * 4;
        const std::vector<BYTE> image = KeyedPixels(w4, c.layerH, kImageKeyColor, rng);
        for (CompositePath path : {CompositePath::kReference, CompositePath::kFast}) {
            TestFrame frame(c.frameW, c.frameH, rng);
            std::vector<BYTE> expected = frame.Picture();
            ExpectKeyedRegion(expected, c.frameW, image, w4, c.x, c.y, 0, 0, c.visibleW, c.fittedH,
                              kImageKeyColor, c.opacity);
            LayerPixels layer = ImageLayer(image, w4, c.layerH);
            if (path == CompositePath::kFast) {
                layer.coverage = compositor_test::KeyedCoverage(image, w4, kImageKeyColor);
            }
            CompositeImage(frame.Target(), layer, c.fittedW, c.fittedH, c.posX, c.posY, c.opacity,
                           path);
            EXPECT_EQ(frame.Picture(), expected) << c.fittedW << "x" << c.fittedH;
            EXPECT_TRUE(frame.GuardsIntact());
        }
    }
}

// Below 8 x 4 nothing is drawn; nor is a layer that does not hold the fitted size.
TEST(CompositeImage, DrawsNothingTooSmallOrInconsistent) {
    std::mt19937 rng(4);
    const std::vector<BYTE> image = KeyedPixels(16, 16, kImageKeyColor, rng);
    const struct {
        LONG fittedW, fittedH, layerW, layerH;
    } cases[] = {
        {4, 3, 16, 16}, {7, 16, 16, 16}, {16, 3, 16, 16}, {16, 16, 12, 16}, {16, 16, 16, 8}};
    for (const auto& c : cases) {
        TestFrame frame(64, 32, rng);
        const std::vector<BYTE> before = frame.Picture();
        CompositeImage(frame.Target(), ImageLayer(image, c.layerW, c.layerH), c.fittedW, c.fittedH,
                       0, 0, 0);
        EXPECT_EQ(frame.Picture(), before) << c.fittedW << "x" << c.fittedH;
    }
}

// A layer that is all key changes no byte of the picture, whatever the path and opacity.
TEST(KeyedLayers, LeaveTheWholePictureAloneWhenAllKeyed) {
    std::mt19937 rng(5);
    std::vector<BYTE> text(size_t(4) * 64 * 16), image(size_t(4) * 64 * 16);
    for (size_t i = 0; i < text.size() / 4; ++i) {
        compositor_test::SetPixel(text.data(), i, kTextKeyColor);
        compositor_test::SetPixel(image.data(), i, kImageKeyColor);
    }
    for (CompositePath path : {CompositePath::kReference, CompositePath::kFast}) {
        TestFrame frame(128, 64, rng);
        const std::vector<BYTE> before = frame.Picture();
        CompositeCaption(frame.Target(), Layer(text, 64, 16), 50, 50, path);
        CompositeImage(frame.Target(), ImageLayer(image, 64, 16), 64, 16, 10, 90, 0, path);
        CompositeImage(frame.Target(), ImageLayer(image, 64, 16), 64, 16, 90, 10, 128, path);
        TickerMotion motion{30, 0.0, 0.0};
        CompositeTicker(frame.Target(), Layer(text, 64, 16), TickerLook{false, 0xFF000000, 1},
                        motion, path);
        EXPECT_EQ(frame.Picture(), before);
    }
}

}  // namespace

namespace {

// A compositor that fails inside returns normally: its layer is missing or partly drawn on this
// frame, nothing is written outside the frame, and the next layer still draws.
TEST(Compositors, CatchTheirOwnFailures) {
    std::mt19937 rng(6);
    const std::vector<BYTE> text = KeyedPixels(64, 16, kTextKeyColor, rng);
    const std::vector<BYTE> canvas(size_t(4) * 128 * 64, 0xFF);
    LayerPixels failing = Layer(text, 64, 16);
    failing.coverage = [](LONG row) -> RowSpan {
        if (row >= 8) throw std::bad_alloc();
        return {0, 63};
    };
    TestFrame frame(128, 64, rng);
    const std::vector<BYTE> before = frame.Picture();
    CompositeCaption(frame.Target(), failing, 0, 0);
    CompositeImage(frame.Target(), failing, 64, 16, 0, 0, 0);
    TickerMotion motion{10, 0.0, 0.0};
    EXPECT_EQ(CompositeTicker(frame.Target(), failing, TickerLook{false, 0xFF000000, 0}, motion),
              TickerOutcome::kShown);
    LayerPixels failingCanvas = Layer(canvas, 128, 64);
    failingCanvas.coverage = [](LONG) -> RowSpan { throw std::bad_alloc(); };
    CompositeDrawing(frame.Target(), failingCanvas, nullptr, 0, 0);
    EXPECT_TRUE(frame.GuardsIntact());
    // Rows from 8 down were never reached.
    const std::vector<BYTE> after = frame.Picture();
    EXPECT_TRUE(std::equal(after.begin() + 8 * 256, after.end(), before.begin() + 8 * 256));
    // The next layer draws as usual.
    const std::vector<BYTE> opaque(size_t(4) * 128 * 64, 0xFF);
    CompositeDrawing(frame.Target(), Layer(opaque, 128, 64), nullptr, 0, 0);
    EXPECT_NE(frame.Picture(), after);
}

}  // namespace
