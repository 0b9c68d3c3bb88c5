// Brush kernels: imprint shapes and clipping, the alpha rule, the spray, and brushes whose radius
// or centre lies far outside the canvas.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <set>
#include <utility>
#include <vector>

#include "kernels/brush.h"
#include "kernels/kernel_table.h"
#include "kernels/spray_random.h"

namespace {

using Point = std::pair<LONG, LONG>;     // (x, y)
constexpr COLORREF kColor = 0x00102030;  // R 0x30, G 0x20, B 0x10

// Tightly packed 32-bit pixels, width * 4 bytes per row, followed by 64 zero bytes that
// BeyondTheEndUntouched checks.
struct Canvas {
    LONG width, height;
    std::vector<BYTE> bytes;
    Canvas(LONG w, LONG h) : width(w), height(h), bytes(size_t(w) * h * 4 + 64, 0) {}
    BYTE* data() { return bytes.data(); }
    // Computed in LONGLONG so that coordinates far off the canvas cannot overflow the byte offset.
    LONGLONG OffsetOf(LONG x, LONG y) const { return (LONGLONG(y) * width + x) * 4; }
    // Looks only at byte 0 of each pixel. Every painting brush here writes kColor's blue byte 0x10
    // there, so a non-zero byte marks a painted pixel.
    std::set<Point> Painted() const {
        std::set<Point> points;
        for (LONG y = 0; y < height; ++y) {
            for (LONG x = 0; x < width; ++x) {
                if (bytes[OffsetOf(x, y)] != 0) points.insert({x, y});
            }
        }
        return points;
    }
    bool BeyondTheEndUntouched() const {
        for (size_t i = size_t(width) * height * 4; i < bytes.size(); ++i) {
            if (bytes[i] != 0) return false;
        }
        return true;
    }
};

// One generator shared by every brush from MakeBrush. Tests that need the same dots twice give the
// brush their own generator.
SprayRandom g_sprayRandom(1234);

Brush MakeBrush(LONG kind, LONG radius, const Canvas& canvas, DWORD alpha = 200) {
    // Fields in the order kind, colour, alpha, radius, canvas width, canvas height, generator,
    // matching the members the tests assign later.
    return Brush{kind, kColor, alpha, radius, canvas.width, canvas.height, &g_sprayRandom};
}

TEST(Stamps, ShapesAndClipping) {
    const struct {
        const char* what;
        StampFn stamp;
        LONG radius, x, y;
        std::set<Point> expected;
    } cases[] = {
        {"disc r1: h is 0 at dx -1", StampRound, 1, 10, 10, {{10, 9}, {10, 10}}},
        {"disc r2",
         StampRound,
         2,
         10,
         10,
         {{9, 9}, {9, 10}, {10, 8}, {10, 9}, {10, 10}, {10, 11}, {11, 9}, {11, 10}}},
        {"disc r2 at the top edge", StampRound, 2, 5, 0, {{4, 0}, {5, 0}, {5, 1}, {6, 0}}},
        {"square r1", StampSquare, 1, 3, 3, {{2, 2}, {3, 2}, {2, 3}, {3, 3}}},
        {"square r2 on column 0",
         StampSquare,
         2,
         0,
         5,
         {{0, 3}, {1, 3}, {0, 4}, {1, 4}, {0, 5}, {1, 5}, {0, 6}, {1, 6}}},
        {"square r2 on the last column",
         StampSquare,
         2,
         19,
         5,
         {{17, 3},
          {18, 3},
          {19, 3},
          {17, 4},
          {18, 4},
          {19, 4},
          {17, 5},
          {18, 5},
          {19, 5},
          {17, 6},
          {18, 6},
          {19, 6}}},
        {"square r2 at the bottom edge",
         StampSquare,
         2,
         10,
         15,
         {{8, 13},
          {9, 13},
          {10, 13},
          {11, 13},
          {8, 14},
          {9, 14},
          {10, 14},
          {11, 14},
          {8, 15},
          {9, 15},
          {10, 15},
          {11, 15}}},
        {"disc r0", StampRound, 0, 10, 10, {}},
        {"square r0", StampSquare, 0, 10, 10, {}},
        {"negative radius", StampSquare, -3, 10, 10, {}},
    };
    for (const auto& c : cases) {
        Canvas canvas(20, 16);
        // The stamp function is called directly, so the shape comes from c.stamp and the kind
        // passed here, 0, does not choose it.
        c.stamp(canvas.data(), c.x, c.y, MakeBrush(0, c.radius, canvas));
        EXPECT_EQ(canvas.Painted(), c.expected) << c.what;
        EXPECT_TRUE(canvas.BeyondTheEndUntouched()) << c.what;
    }
}

TEST(Stamps, AlphaRuleOfAPaintedPixel) {
    const struct {
        LONG kind;
        BYTE old, paint, expected;
    } cases[] = {
        {0, 100, 50, 100},  {0, 50, 100, 100},  {1, 0, 255, 255}, {0, 180, 0, 0},  // max; 0 erases
        {3, 100, 100, 200}, {3, 200, 100, 255}, {3, 255, 1, 255}, {3, 90, 0, 0},   // accumulates
    };
    for (const auto& c : cases) {
        Canvas canvas(4, 4);
        canvas.bytes[3] = c.old;
        PlotBrushPixel(canvas.data(), 0, MakeBrush(c.kind, 1, canvas), c.paint);
        EXPECT_EQ(canvas.bytes[3], c.expected) << "kind " << c.kind << " old " << int(c.old);
        EXPECT_EQ(canvas.bytes[0], 0x10);  // the colour is written even when erasing
        EXPECT_EQ(canvas.bytes[1], 0x20);
        EXPECT_EQ(canvas.bytes[2], 0x30);
    }
    // A square brush with alpha 0 clears coverage and writes its colour.
    Canvas canvas(8, 8);
    // Sets every pixel's alpha to 77. Pixel (3, 3) lies inside the radius-2 square at (4, 4),
    // which spans x and y from 2 to 5, while (0, 0) lies outside and must keep 77.
    for (size_t i = 3; i < 8 * 8 * 4; i += 4) canvas.bytes[i] = 77;
    StampSquare(canvas.data(), 4, 4, MakeBrush(1, 2, canvas, 0));
    EXPECT_EQ(canvas.bytes[canvas.OffsetOf(3, 3) + 3], 0);
    EXPECT_EQ(canvas.bytes[canvas.OffsetOf(3, 3) + 2], 0x30);
    EXPECT_EQ(canvas.bytes[canvas.OffsetOf(0, 0) + 3], 77);
}

TEST(Stamps, OffsetsOutsideTheCanvasAreSkipped) {
    Canvas canvas(4, 4);
    const Brush brush = MakeBrush(0, 1, canvas);
    // Byte offsets: -4 is before the start, 64 is exactly the end of a 4 by 4 canvas, and 61
    // starts inside, but its four bytes would reach byte 65.
    for (LONGLONG offset : {LONGLONG{-4}, LONGLONG{64}, LONGLONG{61},
                            LONGLONG{1} << 40}) {  // 61: the pixel would end past the canvas
        PlotBrushPixel(canvas.data(), offset, brush, 255);
    }
    EXPECT_TRUE(canvas.Painted().empty());
    EXPECT_TRUE(canvas.BeyondTheEndUntouched());
}

TEST(Stamps, SprayStaysInItsDiscAndItsRow) {
    Canvas canvas(20, 20);
    // The centre is on the last column. Any dot to its right would land in the first columns of
    // the next row, which the first check inside the loop rules out.
    const LONG r = 4, x = 19, y = 10;
    for (int i = 0; i < 200; ++i) StampSpray(canvas.data(), x, y, MakeBrush(3, r, canvas, 10));
    const std::set<Point> dots = canvas.Painted();
    EXPECT_GT(dots.size(), 10u);
    for (const Point& p : dots) {
        EXPECT_GE(p.first, x - r) << "column " << p.first;  // never wraps into column 0
        const LONG dx = p.first - x, dy = p.second - y;
        EXPECT_LE(dx * dx + dy * dy, r * r) << p.first << "," << p.second;
    }
    // Zero radius paints nothing.
    Canvas empty(20, 20);
    StampSpray(empty.data(), 5, 5, MakeBrush(3, 0, empty));
    EXPECT_TRUE(empty.Painted().empty());
}

TEST(Stamps, SprayDrawsFromItsBrushsGeneratorOnly) {
    // The same seed gives the same dots, whatever the C runtime's generator does in between.
    std::vector<BYTE> runs[2];
    for (unsigned run = 0; run < 2; ++run) {
        SprayRandom random(77);
        Canvas canvas(32, 32);
        Brush brush = MakeBrush(3, 6, canvas, 40);
        brush.random = &random;
        for (LONG i = 0; i < 20; ++i) {
            // Seeds the C runtime's generator differently on each stamp and each run. Only the
            // brush's own SprayRandom, reseeded with 77 per run, is the same, so equal bytes show
            // that the spray draws from it alone.
            std::srand(run * 1000 + static_cast<unsigned>(i));
            StampSpray(canvas.data(), 4 + i, 16, brush);
        }
        runs[run] = canvas.bytes;
    }
    EXPECT_EQ(runs[0], runs[1]);
    EXPECT_NE(runs[0], std::vector<BYTE>(runs[0].size(), 0));

    // Without a generator the spray paints nothing.
    Canvas canvas(32, 32);
    Brush brush = MakeBrush(3, 6, canvas);
    brush.random = nullptr;
    StampSpray(canvas.data(), 16, 16, brush);
    EXPECT_TRUE(canvas.Painted().empty());
}

TEST(SprayRandomTest, FifteenBitsOfALinearCongruentialSequence) {
    SprayRandom random(1);
    // These first three values from seed 1 and the full range 0 to 32767 are what the test pins.
    // Seed(1) must restart the same sequence.
    EXPECT_EQ(random.Next(), 41);
    EXPECT_EQ(random.Next(), 18467);
    EXPECT_EQ(random.Next(), 6334);
    int32_t lowest = 32767, highest = 0;
    for (int i = 0; i < 200000; ++i) {
        const int32_t value = random.Next();
        lowest = std::min(lowest, value);
        highest = std::max(highest, value);
    }
    EXPECT_EQ(lowest, 0);
    EXPECT_EQ(highest, 32767);
    random.Seed(1);
    EXPECT_EQ(random.Next(), 41);
}

TEST(Stamps, StampBrushAtCallsTheEntryOfTheKind) {
    for (LONG kind = 0; kind < kBrushKinds; ++kind) {
        if (kind == 3) continue;  // the spray is random
        Canvas viaTable(24, 24), direct(24, 24);
        const Brush brush = MakeBrush(kind, 3, viaTable);
        StampBrushAt(viaTable.data(), 7, 9, brush);
        (kind == 0 ? StampRound : StampSquare)(direct.data(), 7, 9, brush);
        EXPECT_EQ(viaTable.bytes, direct.bytes) << "kind " << kind;
        EXPECT_FALSE(direct.Painted().empty());
    }
}

TEST(Stamps, FarOutRadiusOrCentreNeitherHangsNorOverflows) {
    const auto start = std::chrono::steady_clock::now();
    // A radius beyond every edge covers the whole canvas, in bounded time.
    for (StampFn stamp : {StampRound, StampSquare}) {
        Canvas canvas(16, 16);
        // A radius of 0x7FFFFFFF must paint all 16 * 16 = 256 pixels and write nothing past the
        // canvas.
        stamp(canvas.data(), 5, 5, MakeBrush(0, 0x7FFFFFFF, canvas));
        EXPECT_EQ(canvas.Painted().size(), 256u);
        EXPECT_TRUE(canvas.BeyondTheEndUntouched());
    }
    Canvas sprayed(16, 16);
    StampSpray(sprayed.data(), 5, 5, MakeBrush(3, 0x7FFFFFFF, sprayed));
    EXPECT_TRUE(sprayed.BeyondTheEndUntouched());
    // Centres far outside paint nothing.
    const LONGLONG far = LONGLONG{1} << 50;
    for (const auto& [x, y] :
         {std::pair{far, LONGLONG{5}}, std::pair{-far, LONGLONG{5}}, std::pair{LONGLONG{5}, far},
          std::pair{LONGLONG{5}, -far}, std::pair{LONGLONG{INT64_MAX}, LONGLONG{INT64_MIN}}}) {
        for (StampFn stamp : {StampRound, StampSquare, StampSpray}) {
            Canvas canvas(16, 16);
            // The same kind-3 brush is passed to all three stamps. The stamp function, not the
            // kind, chooses the shape, and each must leave the canvas blank.
            stamp(canvas.data(), x, y, MakeBrush(3, 1000, canvas));
            EXPECT_TRUE(canvas.Painted().empty());
            EXPECT_TRUE(canvas.BeyondTheEndUntouched());
        }
    }
    Canvas canvas(16, 16);
    StampBrushAt(canvas.data(), 0x7FFFFFFF, 0x7FFFFFFF, MakeBrush(0, 0x7FFFFFFF, canvas));
    EXPECT_TRUE(canvas.Painted().empty());
    // An empty canvas has nothing to paint (and no row length to divide by).
    Brush none = MakeBrush(0, 3, canvas);
    // Only the brush's width is zero, while the buffer is still 16 by 16, so any write would show
    // up in Painted.
    none.canvasWidth = 0;
    StampRound(canvas.data(), 0, 0, none);
    EXPECT_TRUE(canvas.Painted().empty());
    // One time bound for the whole test, catching stamps that loop over the huge radius or
    // coordinates.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

}  // namespace
