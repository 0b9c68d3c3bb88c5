// The drawing layer's geometry: the two point mappings, the clipped line rasteriser against the
// literal walk, far and non-finite points, and the canvas's row bounds.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "kernels/brush.h"
#include "kernels/kernel_table.h"
#include "kernels/spray_random.h"
#include "overlay/canvas_row_bounds.h"
#include "overlay/pen_line.h"
#include "overlay/pen_point.h"

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

struct Canvas {
    LONG width, height;
    std::vector<BYTE> bytes;  // the canvas and a guard band after it
    Canvas(LONG w, LONG h) : width(w), height(h), bytes(size_t(w) * h * 4 + 256, 0) {}
    BYTE* data() { return bytes.data(); }
};

Brush MakeBrush(LONG kind, LONG radius, const Canvas& canvas, DWORD alpha = 255,
                COLORREF color = 0x00405060) {
    return Brush{kind, color, alpha, radius, canvas.width, canvas.height};
}

// The line exactly as documented: an error-term walk that ends when the current point equals the
// end point, then one more stamp at the end. Only for points whose walk stays small.
void LiteralPenLine(BYTE* canvas, LONG x0, LONG y0, LONG x1, LONG y1, const Brush& brush) {
    const StampFn stamp = StampEntry(brush.kind);
    const LONGLONG dx = LONGLONG{x1} - x0, dy = LONGLONG{y1} - y0;
    const LONGLONG adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
    const LONGLONG columnStep = dx >= 0 ? 1 : -1, rowStep = dy >= 0 ? 1 : -1;
    LONGLONG x = x0, y = y0;
    const auto atEnd = [&] { return x == x1 && y == y1; };
    LONGLONG guard = adx + ady + 2;
    if (2 * adx > 2 * ady) {
        LONGLONG error = 2 * ady - ((2 * adx) >> 1);
        while (!atEnd() && guard-- > 0) {
            stamp(canvas, x, y, brush);
            if (error > 0 || (error == 0 && dx >= 0)) {
                y += rowStep;
                error -= 2 * adx;
            }
            x += columnStep;
            error += 2 * ady;
        }
    } else {
        LONGLONG error = 2 * adx - ady;
        while (!atEnd() && guard-- > 0) {
            stamp(canvas, x, y, brush);
            if (error > 0 || (error == 0 && dy >= 0)) {
                x += columnStep;
                error -= 2 * ady;
            }
            y += rowStep;
            error += 2 * adx;
        }
    }
    ASSERT_GT(guard, 0) << "the literal walk did not reach its end";
    stamp(canvas, x1, y1, brush);
}

// The same walk in coordinates without any bound, stamping the points that lie within `margin`
// of the canvas: what the clipped rasteriser must reproduce.
void UnboundedPenLine(BYTE* canvas, PenPoint from, PenPoint to, LONG margin, const Brush& brush) {
    const StampFn stamp = StampEntry(brush.kind);
    const LONGLONG W = brush.canvasWidth, H = brush.canvasHeight;
    const auto visit = [&](LONGLONG x, LONGLONG y) {
        if (x < -margin || x > W - 1 + margin || y < -margin || y > H - 1 + margin) return;
        stamp(canvas, x, y, brush);
    };
    if (from == to) {
        visit(to.x, to.y);
        return;
    }
    const LONGLONG dx = LONGLONG{to.x} - from.x, dy = LONGLONG{to.y} - from.y;
    const LONGLONG adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
    const LONGLONG sx = dx >= 0 ? 1 : -1, sy = dy >= 0 ? 1 : -1;
    LONGLONG x = from.x, y = from.y;
    if (adx > ady) {
        LONGLONG error = 2 * ady - adx;
        for (; x != to.x; x += sx, error += 2 * ady) {
            visit(x, y);
            if (error > 0 || (error == 0 && dx >= 0)) y += sy, error -= 2 * adx;
        }
    } else {
        LONGLONG error = 2 * adx - ady;
        for (; y != to.y; y += sy, error += 2 * adx) {
            visit(x, y);
            if (error > 0 || (error == 0 && dy >= 0)) x += sx, error -= 2 * ady;
        }
    }
    visit(x, y);
}

// Every pixel with coverage lies in its row's span.
void ExpectBoundsHoldEveryPixel(const Canvas& canvas, const CanvasRowBounds& bounds,
                                const char* what) {
    ASSERT_EQ(bounds.Height(), canvas.height);
    for (LONG y = 0; y < canvas.height; ++y) {
        const RowSpan span = bounds.Row(y);
        for (LONG x = 0; x < canvas.width; ++x) {
            if (canvas.bytes[(size_t(y) * canvas.width + x) * 4 + 3] == 0) continue;
            ASSERT_TRUE(!span.Empty() && x >= span.first && x <= span.last)
                << what << ": pixel " << x << "," << y << " outside row span " << span.first << ".."
                << span.last;
            ASSERT_TRUE(y >= bounds.FirstRow() && y <= bounds.LastRow()) << what;
        }
    }
}

TEST(PenPointMapping, Examples) {
    const struct {
        const char* what;
        bool first;
        float x, y;
        LONG width, height;
        PenPoint expected;
    } cases[] = {
        {"down at 50 %", true, 50, 50, 720, 576, {359, 287}},
        {"move to 50 %", false, 50, 50, 720, 576, {360, 288}},
        {"down at 100 %", true, 100, 100, 720, 576, {719, 575}},
        {"move to 100 %: last column, row H", false, 100, 100, 720, 576, {719, 576}},
        {"above 100 % counts as 100", false, 250, 1e9f, 720, 576, {719, 576}},
        {"+inf counts as 100", true, kInf, kInf, 720, 576, {719, 575}},
        {"down at 0 %: column -1", true, 0, 0, 720, 576, {-1, -1}},
        {"truncation toward zero", false, -0.1f, -0.1f, 720, 576, {0, 0}},
        {"a little below 0", true, -0.1f, 0.1f, 720, 576, {-1, -0}},
        {"far below 0", false, -50, -1000, 720, 576, {-360, -5760}},
        {"NaN counts as 0 (down)", true, kNaN, kNaN, 720, 576, {-1, -1}},
        {"NaN counts as 0 (move)", false, kNaN, 25, 720, 576, {0, 144}},
        {"-inf clamps", false, -kInf, -kInf, 720, 576, {INT32_MIN, INT32_MIN}},
        {"huge negative clamps", true, -1e30f, -3e38f, 720, 576, {INT32_MIN, INT32_MIN}},
        {"no canvas yet", false, 50, 50, 0, 0, {-1, 0}},
        {"no canvas yet (down)", true, 50, 50, 0, 0, {-1, -1}},
    };
    for (const auto& c : cases) {
        const PenPoint got = c.first ? MapFirstPoint(c.x, c.y, c.width, c.height)
                                     : MapNextPoint(c.x, c.y, c.width, c.height);
        EXPECT_EQ(got, c.expected) << c.what << ": got " << got.x << "," << got.y;
    }
}

// Points a host can reach with percentages in 0..100, on canvases of odd and even sizes: the
// clipped rasteriser stamps exactly what the literal walk stamps.
TEST(DrawPenLine, EqualsTheLiteralWalkForPointsOnTheCanvas) {
    std::mt19937 random(2024);
    std::uniform_real_distribution<float> percent(0.0f, 100.0f);
    const auto pick = [&] {
        const int which = random() % 8;
        return which == 0 ? 0.0f : which == 1 ? 100.0f : percent(random);
    };
    const LONG sizes[][2] = {{1, 1}, {2, 3}, {7, 5}, {16, 9}, {33, 20}};
    for (const auto& size : sizes) {
        for (int trial = 0; trial < 300; ++trial) {
            Canvas literal(size[0], size[1]), clipped(size[0], size[1]);
            const LONG kinds[] = {0, 1, 2, 4};
            const Brush brush = MakeBrush(kinds[random() % 4], 1 + random() % 4, literal,
                                          random() % 256, random() & 0xFFFFFF);
            const PenPoint from = (random() % 2) ? MapFirstPoint(pick(), pick(), size[0], size[1])
                                                 : MapNextPoint(pick(), pick(), size[0], size[1]);
            const PenPoint to = MapNextPoint(pick(), pick(), size[0], size[1]);
            LiteralPenLine(literal.data(), from.x, from.y, to.x, to.y, brush);
            CanvasRowBounds bounds;
            ASSERT_TRUE(bounds.Reset(size[0], size[1]));
            DrawPenLine(clipped.data(), from, to, brush, bounds);
            ASSERT_EQ(literal.bytes, clipped.bytes)
                << size[0] << "x" << size[1] << " from " << from.x << "," << from.y << " to "
                << to.x << "," << to.y << " kind " << brush.kind << " r " << brush.radius;
            ExpectBoundsHoldEveryPixel(clipped, bounds, "literal comparison");
        }
    }
}

// A stroke just off the left edge paints the part of its imprints inside the canvas, in its own
// rows, and nothing at the right edge of the rows above.
TEST(DrawPenLine, AStrokeOffTheLeftEdgePaintsOnlyItsVisiblePart) {
    for (LONG kind : {0, 1}) {
        Canvas canvas(8, 6);
        CanvasRowBounds bounds;
        ASSERT_TRUE(bounds.Reset(8, 6));
        DrawPenLine(canvas.data(), {-1, 1}, {-1, 4}, MakeBrush(kind, 2, canvas), bounds);
        // Square r2 at column -1: columns -3..0, rows y - 2..y + 1, so column 0 of rows 0..5. The
        // disc's column dx = 1 reaches rows -1..0 (h = 1).
        for (LONG y = 0; y < 6; ++y) {
            for (LONG x = 0; x < 8; ++x) {
                const bool painted = canvas.bytes[(size_t(y) * 8 + x) * 4 + 3] != 0;
                const bool expected = x == 0 && (kind == 1 || y <= 4);
                EXPECT_EQ(painted, expected) << "kind " << kind << " " << x << "," << y;
            }
        }
        ExpectBoundsHoldEveryPixel(canvas, bounds, "off the left edge");
    }
}

// Points outside the canvas, as negative percentages give them: the same pixels as the unbounded
// walk, which stamps every point within the radius of the canvas.
TEST(DrawPenLine, PointsOutsideTheCanvasMatchTheUnboundedWalk) {
    std::mt19937 random(7);
    std::uniform_int_distribution<LONG> coordinate(-70, 80);
    for (int trial = 0; trial < 3000; ++trial) {
        const LONG W = 1 + random() % 17, H = 1 + random() % 13;
        Canvas reference(W, H), clipped(W, H);
        const LONG radius = 1 + random() % (trial % 10 == 0 ? 60 : 6);  // some beyond W + H
        const LONG kinds[] = {0, 1, 2, 4};
        const Brush brush = MakeBrush(kinds[random() % 4], radius, reference, 1 + random() % 255);
        const PenPoint from{coordinate(random), coordinate(random)};
        const PenPoint to{coordinate(random), coordinate(random)};
        const LONG margin = std::min<LONG>(radius, W + H);
        UnboundedPenLine(reference.data(), from, to, margin, brush);
        CanvasRowBounds bounds;
        ASSERT_TRUE(bounds.Reset(W, H));
        DrawPenLine(clipped.data(), from, to, brush, bounds);
        ASSERT_EQ(reference.bytes, clipped.bytes)
            << W << "x" << H << " from " << from.x << "," << from.y << " to " << to.x << "," << to.y
            << " kind " << brush.kind << " r " << radius;
        ExpectBoundsHoldEveryPixel(clipped, bounds, "outside points");
    }
}

// A line of disc or square imprints is painted as their union, once: on a canvas that already
// holds a drawing, with every kind (the spray still steps), painting and erasing, radii from 1 to
// beyond the canvas, ends on, beside and far off the canvas, it leaves the bytes that stamping at
// every step of the unbounded walk leaves.
TEST(DrawPenLine, TheUnionOfAStrokeEqualsStampingEveryStep) {
    std::mt19937 random(31);
    for (int trial = 0; trial < 4000; ++trial) {
        const LONG W = 1 + random() % 70, H = 1 + random() % 50;
        Canvas reference(W, H);
        for (BYTE& b : reference.bytes) b = BYTE(random() % 3 == 0 ? 0 : random());
        Canvas unioned = reference;
        const LONG radius =
            trial % 16 == 0 ? 1 + LONG(random() % 400) : 1 + LONG(random() % (trial % 3 ? 8 : 45));
        const DWORD alpha = random() % 4 == 0 ? 0 : random() % 256;  // 0 erases
        Brush brush = MakeBrush(random() % 5, radius, reference, alpha, random() & 0xFFFFFF);
        SprayRandom sprayA(trial), sprayB(trial);
        std::uniform_int_distribution<LONG> x(-W - 50, 2 * W + 50), y(-H - 50, 2 * H + 50);
        const PenPoint from{x(random), y(random)};
        const PenPoint to = trial % 5 == 0 ? from : PenPoint{x(random), y(random)};
        const LONG margin = std::min<LONG>(radius, W + H);
        brush.random = &sprayA;
        UnboundedPenLine(reference.data(), from, to, margin, brush);
        brush.random = &sprayB;
        CanvasRowBounds bounds;
        ASSERT_TRUE(bounds.Reset(W, H));
        DrawPenLine(unioned.data(), from, to, brush, bounds);
        ASSERT_EQ(reference.bytes, unioned.bytes)
            << W << "x" << H << " from " << from.x << "," << from.y << " to " << to.x << "," << to.y
            << " kind " << brush.kind << " r " << radius << " alpha " << alpha;
    }
}

// Lines to points at the ends of the LONG range, as -inf and huge negative percentages give them,
// take time by the canvas size and paint what a shorter line of the same slope paints (an
// error-term walk depends only on the slope, and both leave the grown canvas).
TEST(DrawPenLine, FarPointsTakeBoundedTimeAndPaintWhatTheNearLineOfTheirSlopePaints) {
    const auto start = std::chrono::steady_clock::now();
    const LONG far = 1 << 28;
    const struct {
        PenPoint from;
        PenPoint nearTo, farTo;
    } cases[] = {
        {{30, 20}, {-200, 20}, {INT32_MIN, 20}},
        {{30, 20}, {30, -200}, {30, INT32_MIN}},
        {{10, 12}, {10 + 3 * 200, 12 + 200}, {10 + 3 * far, 12 + far}},
        {{10, 12}, {10 - 200, 12 - 3 * 200}, {10 - far, 12 - 3 * far}},
        {{-300, 500}, {-300 + 400, 500 - 400}, {-300 + 2 * far, 500 - 2 * far}},
        {{INT32_MIN, INT32_MIN}, {INT32_MAX, INT32_MAX}, {INT32_MAX, INT32_MAX}},
    };
    for (const auto& c : cases) {
        for (LONG radius : {3, 0x7FFFFFFF}) {
            Canvas nearLine(64, 48), farLine(64, 48);
            const Brush brush = MakeBrush(0, radius, nearLine);
            CanvasRowBounds bounds;
            ASSERT_TRUE(bounds.Reset(64, 48));
            const LONG margin = std::min<LONG>(radius, 64 + 48);
            if (c.from.x != INT32_MIN) {
                UnboundedPenLine(nearLine.data(), c.from, c.nearTo, margin, brush);
            } else {
                UnboundedPenLine(nearLine.data(), {-1000, -1000}, {1000, 1000}, margin, brush);
            }
            DrawPenLine(farLine.data(), c.from, c.farTo, brush, bounds);
            EXPECT_EQ(nearLine.bytes, farLine.bytes)
                << "to " << c.farTo.x << "," << c.farTo.y << " r " << radius;
            ExpectBoundsHoldEveryPixel(farLine, bounds, "far points");
        }
    }
    // A 1080p canvas with a radius beyond it: bounded by the canvas, not by the points.
    Canvas big(1920, 1080);
    CanvasRowBounds bounds;
    ASSERT_TRUE(bounds.Reset(1920, 1080));
    DrawPenLine(big.data(), {INT32_MIN, INT32_MAX}, {INT32_MAX, INT32_MIN}, MakeBrush(1, 2, big),
                bounds);
    DrawPenLine(big.data(), MapNextPoint(-kInf, kNaN, 1920, 1080),
                MapNextPoint(kInf, -1e30f, 1920, 1080), MakeBrush(0, 5, big), bounds);
    ExpectBoundsHoldEveryPixel(big, bounds, "1080p");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
}

TEST(DrawPenLine, NothingWithoutACanvasOrARadius) {
    Canvas canvas(16, 16);
    CanvasRowBounds bounds;
    ASSERT_TRUE(bounds.Reset(16, 16));
    for (LONG radius : {0, -5}) {
        DrawPenLine(canvas.data(), {0, 0}, {15, 15}, MakeBrush(1, radius, canvas), bounds);
    }
    Brush noCanvas = MakeBrush(1, 3, canvas);
    noCanvas.canvasWidth = noCanvas.canvasHeight = 0;
    DrawPenLine(canvas.data(), {0, 0}, {15, 15}, noCanvas, bounds);
    StampPen(canvas.data(), 0, 0, noCanvas, bounds);
    DrawPenLine(nullptr, {0, 0}, {15, 15}, MakeBrush(1, 3, canvas), bounds);
    StampPen(nullptr, 0, 0, MakeBrush(1, 3, canvas), bounds);
    EXPECT_EQ(canvas.bytes, std::vector<BYTE>(canvas.bytes.size(), 0));
    EXPECT_GT(bounds.FirstRow(), bounds.LastRow());
}

TEST(CanvasRowBoundsTest, StampsGrowTheirBoxAndClearEmptiesEveryRow) {
    Canvas canvas(32, 24);
    CanvasRowBounds bounds;
    ASSERT_TRUE(bounds.Reset(32, 24));
    EXPECT_GT(bounds.FirstRow(), bounds.LastRow());
    StampPen(canvas.data(), 10, 10, MakeBrush(0, 2, canvas), bounds);
    EXPECT_EQ(bounds.FirstRow(), 8);
    EXPECT_EQ(bounds.LastRow(), 12);
    EXPECT_EQ(bounds.Row(10).first, 8);
    EXPECT_EQ(bounds.Row(10).last, 11);
    EXPECT_TRUE(bounds.Row(7).Empty());
    // At the right edge the square is cut at the canvas's edge, so is its box.
    StampPen(canvas.data(), 31, 20, MakeBrush(1, 3, canvas), bounds);
    EXPECT_EQ(bounds.Row(20).first, 28);
    EXPECT_EQ(bounds.Row(20).last, 31);
    EXPECT_EQ(bounds.LastRow(), 23);
    bounds.Clear();
    EXPECT_GT(bounds.FirstRow(), bounds.LastRow());
    for (LONG y = 0; y < 24; ++y) EXPECT_TRUE(bounds.Row(y).Empty());
    // Scan finds the exact columns: the disc's column at dx -2 has no rows.
    bounds.Scan(canvas.data());
    EXPECT_EQ(bounds.FirstRow(), 8);
    EXPECT_EQ(bounds.Row(10).first, 9);
    EXPECT_EQ(bounds.Row(10).last, 11);
    EXPECT_EQ(bounds.Row(20).first, 28);
}

// Random strokes of every kind, the spray included, centres on, beside and far off the canvas:
// no pixel with coverage escapes its row's span.
TEST(CanvasRowBoundsTest, NeverTooSmallForRandomStrokes) {
    std::mt19937 random(99);
    SprayRandom spray(5);
    for (int trial = 0; trial < 200; ++trial) {
        const LONG W = 1 + random() % 40, H = 1 + random() % 30;
        Canvas canvas(W, H);
        CanvasRowBounds bounds;
        ASSERT_TRUE(bounds.Reset(W, H));
        std::uniform_int_distribution<LONG> coordinate(-W, 2 * W);
        for (int stroke = 0; stroke < 6; ++stroke) {
            Brush brush = MakeBrush(random() % 5, 1 + random() % 12, canvas, 1 + random() % 255);
            brush.random = &spray;
            const PenPoint from{coordinate(random), coordinate(random) % (H + 5)};
            const PenPoint to{coordinate(random), coordinate(random) % (H + 5)};
            if (brush.kind == kBrushSpray) {
                StampPen(canvas.data(), from.x, from.y, brush, bounds);
            } else {
                DrawPenLine(canvas.data(), from, to, brush, bounds);
            }
        }
        ExpectBoundsHoldEveryPixel(canvas, bounds, "random strokes");
    }
}

}  // namespace
