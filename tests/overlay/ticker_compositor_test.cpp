// The ticker: motion with the carried fraction, passes and pauses, placement by align, clipping
// at every edge, and the opaque background.
#include <gtest/gtest.h>

#include <random>
#include <utility>
#include <vector>

#include "compositor_test_support.h"
#include "kernels/c/kernels_c.h"
#include "overlay/compositors/compositors.h"

namespace {

using compositor_test::ExpectKeyedRegion;
using compositor_test::KeyedPixels;
using compositor_test::Layer;
using compositor_test::PixelAt;
using compositor_test::TestFrame;

constexpr COLORREF kTransparent = 0xFF000000;
constexpr COLORREF kNavy = 0x00800000;

TickerLook Look(bool vertical, COLORREF back, int32_t align, int32_t repeat, double speed) {
    TickerLook look;
    look.vertical = vertical;
    look.backColor = back;
    look.align = align;
    look.repeatSeconds = repeat;
    look.speed = speed;
    look.frameRate = 25.0;
    return look;
}

// The YUY2 macropixel of a colour, by the scalar conversion.
DWORD Macropixel(COLORREF color) {
    const BYTE b = BYTE(color >> 16), g = BYTE(color >> 8), r = BYTE(color);
    const BYTE pixels[8] = {b, g, r, 0, b, g, r, 0};
    BYTE out[4];
    Rgb32ToYuy2Row_C(pixels, out, 1);
    return PixelAt(out, 0);
}

// Speed 2.5 moves 2, 3, 2, 3 ... pixels; speed 0 never moves.
TEST(CompositeTicker, MovesByWholePixelsCarryingTheFraction) {
    std::mt19937 rng(1);
    const std::vector<BYTE> text = KeyedPixels(64, 16, kTextKeyColor, rng);
    TestFrame frame(720, 64, rng);
    TickerMotion motion{720, 0.0, 0.0};
    std::vector<int32_t> steps;
    for (int i = 0; i < 8; ++i) {
        const int32_t before = motion.pos;
        CompositeTicker(frame.Target(), Layer(text, 64, 16), Look(false, kTransparent, 0, 0, 2.5),
                        motion);
        steps.push_back(before - motion.pos);
    }
    EXPECT_EQ(steps, (std::vector<int32_t>{2, 3, 2, 3, 2, 3, 2, 3}));

    TickerMotion still{100, 0.0, 0.0};
    for (int i = 0; i < 5; ++i) {
        CompositeTicker(frame.Target(), Layer(text, 64, 16), Look(false, kTransparent, 0, 0, 0.0),
                        still);
    }
    EXPECT_EQ(still.pos, 100);
}

// A speed of 0 or below moves nothing and carries nothing, so the first frame at a positive speed
// moves, however long the ticker stood: each sequence gives the speed (tenths) of every frame, and
// each frame's step is what that frame moved.
TEST(CompositeTicker, ResumesOnTheFirstFrameOfAPositiveSpeed) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> speeds;  // {tenths, frames}
        std::vector<int32_t> steps;
    };
    const std::vector<int32_t> twentyStill(20, 0);
    const auto then = [](std::vector<int32_t> a, std::vector<int32_t> b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const Case cases[] = {
        {"-25 for 20 frames, then 25", {{-25, 20}, {25, 4}}, then(twentyStill, {2, 3, 2, 3})},
        {"0 for 20 frames, then 25", {{0, 20}, {25, 4}}, then(twentyStill, {2, 3, 2, 3})},
        {"25, then -25, then 25", {{25, 3}, {-25, 3}, {25, 3}}, {2, 3, 2, 0, 0, 0, 2, 3, 2}},
        {"a carried half is dropped at 0", {{25, 1}, {0, 1}, {5, 2}}, {2, 0, 0, 1}},
        {"-1 then 10", {{-1, 5}, {10, 2}}, {0, 0, 0, 0, 0, 1, 1}},
    };
    std::mt19937 rng(9);
    const std::vector<BYTE> text = KeyedPixels(64, 16, kTextKeyColor, rng);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestFrame frame(720, 32, rng);
        TickerMotion motion{700, 0.0, 0.0};
        std::vector<int32_t> steps;
        for (const auto& [tenths, frames] : c.speeds) {
            const TickerLook look = Look(false, kTransparent, 0, 0, tenths / 10.0);
            for (int i = 0; i < frames; ++i) {
                const int32_t before = motion.pos;
                CompositeTicker(frame.Target(), Layer(text, 64, 16), look, motion);
                steps.push_back(before - motion.pos);
            }
        }
        EXPECT_EQ(steps, c.steps);
    }
}

// A pass over a 720-pixel frame; with repeat 2 at 25 frames per second the ticker then shows
// nothing for 49 frames and moves again on the 50th; with a negative repeat the pass ends it.
TEST(CompositeTicker, PassesAndPauses) {
    std::mt19937 rng(2);
    constexpr LONG kW = 720, kTickerW = 100;
    const std::vector<BYTE> text = KeyedPixels(kTickerW, 16, kTextKeyColor, rng);
    for (int32_t repeat : {2, -1}) {
        TestFrame frame(kW, 32, rng);
        const TickerLook look = Look(false, kTransparent, 0, repeat, 2.5);
        TickerMotion motion{kW, 0.0, 0.0};
        int frames = 0;
        TickerOutcome outcome = TickerOutcome::kShown;
        while (motion.pos == kW || motion.pos + kTickerW >= 0) {
            outcome = CompositeTicker(frame.Target(), Layer(text, kTickerW, 16), look, motion);
            ++frames;
            if (motion.pos == kW) break;  // the pass ended and the position went back
            ASSERT_EQ(outcome, TickerOutcome::kShown);
        }
        // (720 + 100) / 2.5 = 328 frames take it to -100; one more leaves the frame.
        EXPECT_EQ(frames, 329);
        EXPECT_EQ(motion.pos, kW);
        if (repeat < 0) {
            EXPECT_EQ(outcome, TickerOutcome::kPassEnd);
            continue;
        }
        EXPECT_EQ(outcome, TickerOutcome::kShown);
        EXPECT_EQ(motion.pauseFrames, 50.0);
        const std::vector<BYTE> before = frame.Picture();
        for (int i = 0; i < 49; ++i) {
            CompositeTicker(frame.Target(), Layer(text, kTickerW, 16), look, motion);
            ASSERT_EQ(motion.pos, kW) << "frame " << i;
        }
        EXPECT_EQ(frame.Picture(), before);
        CompositeTicker(frame.Target(), Layer(text, kTickerW, 16), look, motion);
        EXPECT_LT(motion.pos, kW);
        EXPECT_EQ(motion.pauseFrames, 0.0);
    }
}

struct ClipCase {
    const char* name;
    bool vertical;
    int32_t align, pos;
    LONG frameW, frameH, w, h;
    LONG fx, fy, lx, ly, vw, vh;  // the visible part
};

// A transparent ticker is keyed onto the visible part of its image only, wherever it stands.
TEST(CompositeTicker, ClipsAtEveryEdge) {
    const ClipCase cases[] = {
        {"entering right", false, 0, 700, 720, 64, 100, 16, 700, 0, 0, 0, 20, 16},
        {"odd pos rounds up", false, 0, 301, 720, 64, 100, 16, 302, 0, 0, 0, 100, 16},
        {"leaving left, odd", false, 0, -3, 720, 64, 100, 16, 0, 0, 4, 0, 96, 16},
        {"wider than the frame", false, 0, -50, 96, 64, 200, 16, 0, 0, 50, 0, 96, 16},
        {"bottom, taller", false, 1, 10, 96, 12, 40, 16, 10, 0, 0, 4, 40, 12},
        {"vertical left", true, 0, 20, 96, 64, 40, 16, 0, 20, 0, 0, 40, 16},
        {"vertical centre", true, 1, 20, 96, 64, 40, 16, 28, 20, 0, 0, 40, 16},
        {"vertical right", true, 2, 20, 96, 64, 40, 16, 56, 20, 0, 0, 40, 16},
        {"vertical entering", true, 0, 60, 96, 64, 40, 16, 0, 60, 0, 0, 40, 4},
        {"vertical taller", true, 0, -10, 96, 64, 40, 100, 0, 0, 0, 10, 40, 64},
    };
    std::mt19937 rng(3);
    for (const ClipCase& c : cases) {
        const std::vector<BYTE> text = KeyedPixels(c.w, c.h, kTextKeyColor, rng);
        for (CompositePath path : {CompositePath::kReference, CompositePath::kFast}) {
            TestFrame frame(c.frameW, c.frameH, rng);
            std::vector<BYTE> expected = frame.Picture();
            ExpectKeyedRegion(expected, c.frameW, text, c.w, c.fx, c.fy, c.lx, c.ly, c.vw, c.vh,
                              kTextKeyColor, 0);
            LayerPixels layer = Layer(text, c.w, c.h);
            if (path == CompositePath::kFast) {
                layer.coverage = compositor_test::KeyedCoverage(text, c.w, kTextKeyColor);
            }
            TickerMotion motion{c.pos, 0.0, 0.0};
            CompositeTicker(frame.Target(), layer, Look(c.vertical, kTransparent, c.align, 0, 0.0),
                            motion, path);
            EXPECT_EQ(frame.Picture(), expected) << c.name;
            EXPECT_TRUE(frame.GuardsIntact()) << c.name;
        }
    }
}

// An opaque horizontal ticker paints its band across the whole width with the background colour
// and copies its visible part; rows outside the band keep their bytes.
TEST(CompositeTicker, OpaqueHorizontalPaintsItsBand) {
    std::mt19937 rng(4);
    constexpr LONG kW = 96, kH = 40, kTickerW = 200, kTickerH = 8;
    std::vector<BYTE> box(size_t(2) * kTickerW * kTickerH);
    for (size_t i = 0; i < box.size(); ++i) box[i] = BYTE(i);
    TestFrame frame(kW, kH, rng);
    const std::vector<BYTE> before = frame.Picture();
    TickerMotion motion{-50, 0.0, 0.0};
    CompositeTicker(frame.Target(), Layer(box, kTickerW, kTickerH, true),
                    Look(false, kNavy, 1, 0, 0), motion);
    const std::vector<BYTE> after = frame.Picture();
    for (LONG y = 0; y < kH; ++y) {
        for (LONG x = 0; x < kW; x += 2) {
            const size_t at = (size_t(y) * kW + x) * 2;
            const bool band = y >= kH - kTickerH;
            const BYTE* want =
                band ? &box[(size_t(y - (kH - kTickerH)) * kTickerW + 50 + x) * 2] : &before[at];
            ASSERT_EQ(std::memcmp(&after[at], want, 4), 0) << x << "," << y;
        }
    }
    EXPECT_TRUE(frame.GuardsIntact());
}

// A vertical ticker on an opaque box taller than the frame: the whole frame shows the background
// except the rows of the image inside it, clipped at top and bottom; the pass then ends it. While
// it waits in a pause it paints nothing, so the frame needs its input picture.
TEST(CompositeTicker, OpaqueVerticalCoversTheFrame) {
    std::mt19937 rng(5);
    constexpr LONG kW = 64, kH = 32, kTickerW = 16, kTickerH = 48;
    std::vector<BYTE> box(size_t(2) * kTickerW * kTickerH);
    for (size_t i = 0; i < box.size(); ++i) box[i] = BYTE(i * 7);
    const TickerLook look = Look(true, kNavy, 2, 0, 4.0);
    const DWORD back = Macropixel(kNavy);
    TickerMotion motion{-8, 0.0, 0.0};
    TestFrame frame(kW, kH, rng);
    EXPECT_TRUE(TickerPaintsWholeFrame(look, motion));
    CompositeTicker(frame.Target(), Layer(box, kTickerW, kTickerH, true), look, motion);
    const std::vector<BYTE> after = frame.Picture();
    for (LONG y = 0; y < kH; ++y) {
        for (LONG x = 0; x < kW; x += 2) {
            const size_t at = (size_t(y) * kW + x) * 2;
            if (x >= kW - kTickerW) {
                const size_t from = (size_t(y + 8) * kTickerW + (x - (kW - kTickerW))) * 2;
                ASSERT_EQ(std::memcmp(&after[at], &box[from], 4), 0) << x << "," << y;
            } else {
                ASSERT_EQ(PixelAt(&after[at], 0), back) << x << "," << y;
            }
        }
    }
    EXPECT_EQ(motion.pos, -12);
    TickerOutcome outcome = TickerOutcome::kShown;
    for (int i = 0; i < 20 && outcome == TickerOutcome::kShown; ++i) {
        outcome =
            CompositeTicker(frame.Target(), Layer(box, kTickerW, kTickerH, true), look, motion);
    }
    EXPECT_EQ(outcome, TickerOutcome::kPassEnd);  // vertical: one pass
    EXPECT_EQ(motion.pos, kH);
    EXPECT_TRUE(frame.GuardsIntact());

    TickerMotion waiting{kH, 0.0, 3.0};
    EXPECT_FALSE(TickerPaintsWholeFrame(look, waiting));
    const std::vector<BYTE> before = frame.Picture();
    CompositeTicker(frame.Target(), Layer(box, kTickerW, kTickerH, true), look, waiting);
    EXPECT_EQ(frame.Picture(), before);
    waiting.pauseFrames = 1.0;
    EXPECT_TRUE(TickerPaintsWholeFrame(look, waiting));
    EXPECT_FALSE(TickerPaintsWholeFrame(Look(true, kTransparent, 0, 0, 1), motion));
    EXPECT_FALSE(TickerPaintsWholeFrame(Look(false, kNavy, 0, 0, 1), motion));
}

// Positions and speeds at the ends of their ranges neither overflow nor write outside the frame.
TEST(CompositeTicker, ExtremePositionsStayInTheFrame) {
    std::mt19937 rng(6);
    const std::vector<BYTE> text = KeyedPixels(40, 8, kTextKeyColor, rng);
    for (int32_t pos : {INT32_MIN, INT32_MIN + 1, -41, 719, INT32_MAX}) {
        for (double speed : {0.0, 1e12}) {
            for (bool vertical : {false, true}) {
                TestFrame frame(96, 16, rng);
                TickerMotion motion{pos, 0.0, 0.0};
                CompositeTicker(frame.Target(), Layer(text, 40, 8),
                                Look(vertical, kTransparent, 2, 1, speed), motion);
                EXPECT_TRUE(frame.GuardsIntact()) << pos;
            }
        }
    }
}

}  // namespace
