// The drawing layer through IOverlayControl: the pen and eraser methods, the documented drawing
// examples, drawing before the canvas exists, far and non-finite points, the row bounds, the
// canvas across size changes, the spray's own generator and the null-pointer getters.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <limits>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "kernels/brush.h"
#include "kernels/kernel_table.h"
#include "overlay/compositors/compositors.h"
#include "tests/overlay/overlay_probe.h"

namespace {

using Point = std::pair<LONG, LONG>;  // (x, y)
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

class Drawing : public ::testing::Test {
  protected:
    void SetUp() override {
        m_filter = OverlayFilterProbe::Create();
        ASSERT_NE(m_filter, nullptr);
        c = m_filter->Control();
    }
    void TearDown() override { EXPECT_EQ(m_filter->Release(), 0u); }

    CDrawingCanvas& Canvas() { return m_filter->Drawing(); }
    // What the frame-buffer allocation does for a frame of that size.
    void SetFrameSize(LONG width, LONG height) { Canvas().Resize({width, height}); }

    BYTE Alpha(LONG x, LONG y) {
        return Canvas().Pixels()[(size_t(y) * Canvas().Width() + x) * 4 + 3];
    }
    std::set<Point> Painted() {
        std::set<Point> points;
        if (Canvas().Pixels() == nullptr) return points;
        for (LONG y = 0; y < Canvas().Height(); ++y) {
            for (LONG x = 0; x < Canvas().Width(); ++x) {
                if (Alpha(x, y) != 0) points.insert({x, y});
            }
        }
        return points;
    }
    // Every pixel with coverage lies in its row's span.
    void ExpectBoundsHold() {
        const CanvasRowBounds& bounds = Canvas().RowBounds();
        for (const Point& p : Painted()) {
            const RowSpan span = bounds.Row(p.second);
            ASSERT_TRUE(!span.Empty() && p.first >= span.first && p.first <= span.last)
                << p.first << "," << p.second;
            ASSERT_TRUE(p.second >= bounds.FirstRow() && p.second <= bounds.LastRow());
        }
    }
    PenPoint DrawEnd() { return {Canvas().DrawPen().x1, Canvas().DrawPen().y1}; }
    PenPoint DrawStart() { return {Canvas().DrawPen().x0, Canvas().DrawPen().y0}; }

    OverlayFilterProbe* m_filter = nullptr;
    IOverlayControl* c = nullptr;
};

// The pixels of 2r x 2r squares whose top-left pixels are (x - r, y - r), cut to the canvas.
std::set<Point> Squares(std::initializer_list<Point> centres, LONG r, LONG W, LONG H) {
    std::set<Point> points;
    for (const Point& centre : centres) {
        for (LONG y = centre.second - r; y < centre.second + r; ++y) {
            for (LONG x = centre.first - r; x < centre.first + r; ++x) {
                if (x >= 0 && x < W && y >= 0 && y < H) points.insert({x, y});
            }
        }
    }
    return points;
}

TEST_F(Drawing, PointsAtHalfAndFullScale) {
    SetFrameSize(720, 576);
    ASSERT_EQ(c->PenDown(50, 50), S_OK);
    EXPECT_EQ(DrawStart(), (PenPoint{359, 287}));
    EXPECT_EQ(DrawEnd(), (PenPoint{359, 287}));
    EXPECT_EQ(Painted(), Squares({{359, 287}}, 1, 720, 576));
    ASSERT_EQ(c->PenMove(50, 50), S_OK);
    EXPECT_EQ(DrawStart(), (PenPoint{359, 287}));
    EXPECT_EQ(DrawEnd(), (PenPoint{360, 288}));
    EXPECT_EQ(Painted(), Squares({{359, 287}, {360, 288}}, 1, 720, 576));

    ASSERT_EQ(c->ClearDrawing(), S_OK);
    ASSERT_EQ(c->SetPenSize(3), S_OK);
    ASSERT_EQ(c->PenDown(100, 100), S_OK);
    EXPECT_EQ(DrawEnd(), (PenPoint{719, 575}));
    ASSERT_EQ(c->PenMove(100, 100), S_OK);
    EXPECT_EQ(DrawEnd(), (PenPoint{719, 576})) << "last column, row H";
    // Only the rows of the brush inside the canvas are painted; nothing wraps or spills.
    EXPECT_EQ(Painted(), Squares({{719, 575}, {719, 576}}, 3, 720, 576));
    ExpectBoundsHold();
}

TEST_F(Drawing, PenKindsAreClampedAndOpacityIsStoredWhole) {
    int kind = -1, alpha = -1;
    COLORREF color = 0;
    ASSERT_EQ(c->SetPen(0x00123456, 7), S_OK);
    ASSERT_EQ(c->GetPenMode(&kind), S_OK);
    EXPECT_EQ(kind, 4);
    ASSERT_EQ(c->GetPenColor(&color), S_OK);
    EXPECT_EQ(color, 0x00123456u);
    ASSERT_EQ(c->SetPen(0x00654321, -2), S_OK);
    ASSERT_EQ(c->GetPenMode(&kind), S_OK);
    EXPECT_EQ(kind, 0);

    // 256 paints with alpha byte 0: a second eraser.
    SetFrameSize(64, 48);
    ASSERT_EQ(c->SetPen(0x00FFFFFF, 1), S_OK);
    ASSERT_EQ(c->SetPenSize(4), S_OK);
    ASSERT_EQ(c->PenDown(50, 50), S_OK);
    ASSERT_EQ(Alpha(31, 23), 255);
    ASSERT_EQ(c->SetPenOpacity(256), S_OK);
    ASSERT_EQ(c->GetPenOpacity(&alpha), S_OK);
    EXPECT_EQ(alpha, 256);
    ASSERT_EQ(c->PenDown(50, 50), S_OK);
    EXPECT_TRUE(Painted().empty());
}

TEST_F(Drawing, SprayDabsAreNotJoined) {
    SetFrameSize(200, 100);
    ASSERT_EQ(c->SetPen(0x000000FF, 3), S_OK);
    ASSERT_EQ(c->SetPenSize(6), S_OK);
    ASSERT_EQ(c->PenDown(10, 20), S_OK);  // centre (19, 19)
    ASSERT_EQ(c->PenMove(90, 80), S_OK);  // a new dab at (179, 79), like PenDown
    EXPECT_EQ(DrawStart(), (PenPoint{179, 79}));
    bool nearFirst = false, nearSecond = false;
    for (const Point& p : Painted()) {
        const auto within = [&](LONG cx, LONG cy) {
            return (p.first - cx) * (p.first - cx) + (p.second - cy) * (p.second - cy) <= 36;
        };
        nearFirst = nearFirst || within(19, 19);
        nearSecond = nearSecond || within(179, 79);
        EXPECT_TRUE(within(19, 19) || within(179, 79))
            << "dot between the dabs at " << p.first << "," << p.second;
    }
    EXPECT_TRUE(nearFirst && nearSecond);
    ExpectBoundsHold();
}

TEST_F(Drawing, PenSizeSetsBothPensAndZeroDrawsNothing) {
    SetFrameSize(64, 48);
    ASSERT_EQ(c->SetPenSize(5), S_OK);
    EXPECT_EQ(Canvas().DrawPen().brush.radius, 5);
    EXPECT_EQ(Canvas().ErasePen().brush.radius, 5);
    ASSERT_EQ(c->SetPenSize(0), S_OK);
    ASSERT_EQ(c->PenDown(10, 10), S_OK);
    ASSERT_EQ(c->PenMove(90, 90), S_OK);
    EXPECT_TRUE(Painted().empty());
    EXPECT_GT(Canvas().RowBounds().FirstRow(), Canvas().RowBounds().LastRow());
}

// Drawing and erasing interleave: each pen joins its own points.
TEST_F(Drawing, TheEraserClearsToTransparentBlackAlongItsOwnStroke) {
    SetFrameSize(100, 50);
    ASSERT_EQ(c->SetPenSize(2), S_OK);
    ASSERT_EQ(c->PenDown(0, 50), S_OK);       // (-1, 24)
    ASSERT_EQ(c->EraserDown(51, 0), S_OK);    // (50, -1)
    ASSERT_EQ(c->PenMove(100, 50), S_OK);     // a horizontal bar across the canvas
    ASSERT_EQ(c->EraserMove(50, 100), S_OK);  // a vertical cut through it at column 50
    for (LONG x = 0; x < 100; ++x) {
        const bool cut = x >= 48 && x < 52;
        EXPECT_EQ(Alpha(x, 24) == 0, cut) << "column " << x;
    }
    const BYTE* cut = Canvas().Pixels() + (24 * 100 + 50) * 4;
    EXPECT_EQ(cut[0] | cut[1] | cut[2] | cut[3], 0);
    EXPECT_EQ(Canvas().ErasePen().x1, 50);
    EXPECT_EQ(Canvas().DrawPen().x1, 99);
    ExpectBoundsHold();
}

TEST_F(Drawing, ClearShowAndCursorLeaveWhatTheyShould) {
    SetFrameSize(64, 48);
    ASSERT_EQ(c->SetPenSize(3), S_OK);
    ASSERT_EQ(c->PenDown(20, 20), S_OK);
    ASSERT_EQ(c->PenMove(80, 70), S_OK);
    const std::set<Point> drawn = Painted();
    ASSERT_FALSE(drawn.empty());

    // Shown or hidden, the marks stay; the eraser cursor is no mark.
    bool shown = true;
    ASSERT_EQ(c->IsDrawingShown(&shown), S_OK);
    EXPECT_FALSE(shown);
    ASSERT_EQ(c->ShowDrawing(true), S_OK);
    ASSERT_EQ(c->IsDrawingShown(&shown), S_OK);
    EXPECT_TRUE(shown);
    ASSERT_EQ(c->SetEraserCursor(50, 100), S_OK);
    EXPECT_EQ(Canvas().CursorX(), 32);
    EXPECT_EQ(Canvas().CursorY(), 48);
    ASSERT_EQ(c->ShowDrawing(false), S_OK);
    EXPECT_EQ(Painted(), drawn);

    ASSERT_EQ(c->ClearDrawing(), S_OK);
    const std::vector<BYTE> zero(64 * 48 * 4, 0);
    EXPECT_TRUE(std::equal(zero.begin(), zero.end(), Canvas().Pixels()));
    for (const Pen* pen : {&Canvas().DrawPen(), &Canvas().ErasePen()}) {
        EXPECT_EQ(pen->x0 | pen->y0 | pen->x1 | pen->y1, 0);
    }
    EXPECT_GT(Canvas().RowBounds().FirstRow(), Canvas().RowBounds().LastRow());
    for (LONG y = 0; y < 48; ++y) EXPECT_TRUE(Canvas().RowBounds().Row(y).Empty());
}

// Points off and at the edges, on a 20 x 12 canvas with radius 3: the pen paints and the eraser
// erases exactly the part of the stamp inside the canvas, in the stamp's own rows and columns
// (nothing wraps to the far edge), and the eraser cursor marks exactly what an eraser stroke ending
// at the same point erases there. Each axis's percent gives the stamp's canvas columns (rows) at
// the first point (PenDown, EraserDown) and at a further point (EraserMove, the cursor); above
// 100 % counts as 100.
TEST_F(Drawing, PenEraserAndCursorAgreeAtTheEdges) {
    constexpr LONG W = 20, H = 12, r = 3;
    struct Reach {
        float percent;
        LONG firstLo, firstHi, nextLo, nextHi;  // inclusive; lo > hi when none
    };
    const Reach columns[] = {
        {-10, 1, 0, 0, 0},      // first -3 reaches -6..-1, nothing; next -2 reaches column 0
        {0, 0, 1, 0, 2},        // first -1: the visible half of its stamp; next 0
        {50, 6, 11, 7, 12},     // first 9, next 10
        {100, 16, 19, 16, 19},  // first 19; next 20, lowered to 19
        {150, 16, 19, 16, 19},
    };
    const Reach rows[] = {
        {-10, 0, 0, 0, 1},    // first -2 (trunc of -2.2), next -1
        {0, 0, 1, 0, 2},      // first -1, next 0
        {50, 2, 7, 3, 8},     // first 5, next 6
        {100, 8, 11, 9, 11},  // first 11, next 12 (below the canvas)
        {150, 8, 11, 9, 11},
    };
    const auto box = [](LONG left, LONG right, LONG top, LONG bottom) {
        std::set<Point> points;
        for (LONG y = top; y <= bottom; ++y) {
            for (LONG x = left; x <= right; ++x) points.insert({x, y});
        }
        return points;
    };
    const auto everything = box(0, W - 1, 0, H - 1);
    const auto minus = [](const std::set<Point>& a, const std::set<Point>& b) {
        std::set<Point> rest;
        for (const Point& p : a) {
            if (!b.count(p)) rest.insert(p);
        }
        return rest;
    };
    SetFrameSize(W, H);
    for (const Reach& cx : columns) {
        for (const Reach& cy : rows) {
            SCOPED_TRACE(testing::Message() << "at " << cx.percent << " %, " << cy.percent << " %");
            const auto stamp = box(cx.firstLo, cx.firstHi, cy.firstLo, cy.firstHi);
            const auto cursorMark = box(cx.nextLo, cx.nextHi, cy.nextLo, cy.nextHi);
            ASSERT_EQ(c->SetPen(0x00FFFFFF, kBrushEraserSquare), S_OK);  // shows the cursor

            // The pen paints the stamp's visible part.
            ASSERT_EQ(c->ClearDrawing(), S_OK);
            ASSERT_EQ(c->SetPenSize(r), S_OK);
            ASSERT_EQ(c->PenDown(cx.percent, cy.percent), S_OK);
            EXPECT_EQ(Painted(), stamp);
            ExpectBoundsHold();

            // The eraser clears the same pixels of a full canvas, then, moved to the same point,
            // everything the cursor marks there.
            ASSERT_EQ(c->SetPenSize(100), S_OK);
            ASSERT_EQ(c->PenDown(50, 50), S_OK);
            ASSERT_EQ(Painted(), everything);
            ASSERT_EQ(c->SetPenSize(r), S_OK);
            ASSERT_EQ(c->EraserDown(cx.percent, cy.percent), S_OK);
            EXPECT_EQ(minus(everything, Painted()), stamp);
            ASSERT_EQ(c->EraserMove(cx.percent, cy.percent), S_OK);
            const std::set<Point> erased = minus(everything, Painted());
            EXPECT_EQ(minus(cursorMark, erased), std::set<Point>{});
            ExpectBoundsHold();

            // The cursor, on a clear canvas, marks the pixel pairs of the frame that hold its
            // stamp, through the filter's path and the whole-frame reference alike.
            ASSERT_EQ(c->ClearDrawing(), S_OK);
            ASSERT_EQ(c->ShowDrawing(true), S_OK);
            ASSERT_EQ(c->SetEraserCursor(cx.percent, cy.percent), S_OK);
            std::vector<BYTE> fast(size_t(W) * H * 2, 0), reference = fast;
            Canvas().Composite({fast.data(), W, H, 2 * W, 16});
            LayerPixels whole;
            whole.pixels = Canvas().Pixels();
            whole.width = W;
            whole.height = H;
            CompositeDrawing({reference.data(), W, H}, whole, &Canvas().ErasePen().brush,
                             Canvas().CursorX(), Canvas().CursorY(), CompositePath::kReference);
            for (const std::vector<BYTE>* frame : {&fast, &reference}) {
                std::set<Point> markedPairs, expectedPairs;
                for (LONG y = 0; y < H; ++y) {
                    for (LONG pair = 0; pair < W / 2; ++pair) {
                        const BYTE* p = frame->data() + (size_t(y) * W + 2 * pair) * 2;
                        if (p[0] | p[1] | p[2] | p[3]) markedPairs.insert({pair, y});
                    }
                }
                for (const Point& p : cursorMark) expectedPairs.insert({p.first / 2, p.second});
                EXPECT_EQ(markedPairs, expectedPairs)
                    << (frame == &fast ? "filter path" : "reference");
            }
            ASSERT_EQ(c->ShowDrawing(false), S_OK);
        }
    }
}

// Before the frame size is known there is no canvas: the calls touch no memory (AddressSanitizer
// would see it) and still record the points.
TEST_F(Drawing, BeforeTheCanvasExistsPointsAreRecordedAndNothingIsWritten) {
    ASSERT_EQ(c->SetPenSize(50), S_OK);
    ASSERT_EQ(c->PenDown(50, 50), S_OK);
    ASSERT_EQ(c->PenMove(100, 100), S_OK);
    ASSERT_EQ(c->EraserDown(10, 10), S_OK);
    ASSERT_EQ(c->EraserMove(20, 30), S_OK);
    ASSERT_EQ(c->ShowDrawing(true), S_OK);
    ASSERT_EQ(c->SetPen(0x00FFFFFF, 3), S_OK);
    ASSERT_EQ(c->PenMove(70, 70), S_OK);
    ASSERT_EQ(c->ClearDrawing(), S_OK);
    ASSERT_EQ(c->PenDown(50, 50), S_OK);
    EXPECT_EQ(Canvas().Pixels(), nullptr);
    EXPECT_EQ(DrawEnd(), (PenPoint{-1, -1}));  // W = H = 0: trunc(0 - 1)
    ASSERT_EQ(c->EraserMove(20, 30), S_OK);
    EXPECT_EQ(Canvas().ErasePen().x1, -1);  // column 0 is at W and lowered by one
    EXPECT_EQ(Canvas().ErasePen().y1, 0);

    // The layer was shown meanwhile: once the size is known, its canvas exists and is clear.
    SetFrameSize(32, 16);
    ASSERT_NE(Canvas().Pixels(), nullptr);
    EXPECT_TRUE(Painted().empty());
    ASSERT_EQ(c->PenDown(50, 50), S_OK);
    EXPECT_FALSE(Painted().empty());
}

// A hidden canvas nobody drew on holds no pixels; the eraser alone does not make any.
TEST_F(Drawing, PixelsComeWithTheFirstPaintOrShow) {
    SetFrameSize(32, 16);
    EXPECT_EQ(Canvas().Pixels(), nullptr);
    ASSERT_EQ(c->EraserDown(50, 50), S_OK);
    ASSERT_EQ(c->EraserMove(60, 60), S_OK);
    EXPECT_EQ(Canvas().Pixels(), nullptr);
    ASSERT_EQ(c->PenDown(50, 50), S_OK);
    ASSERT_NE(Canvas().Pixels(), nullptr);
    EXPECT_EQ(Painted(), Squares({{15, 7}}, 1, 32, 16));
}

// Far, infinite and NaN percentages with brushes up to beyond the frame: bounded time, no write
// outside the canvas, and the row bounds still hold every mark.
TEST_F(Drawing, FarAndNonFinitePointsTakeBoundedTime) {
    SetFrameSize(640, 360);
    const auto start = std::chrono::steady_clock::now();
    const float values[] = {kNaN, kInf, -kInf, -1e30f, -3e38f, 1e30f, -150.0f, 50.0f};
    for (LONG radius : {1, 7, 100000}) {
        ASSERT_EQ(c->SetPenSize(radius), S_OK);
        for (float x : values) {
            for (float y : values) {
                ASSERT_EQ(c->PenDown(50, 50), S_OK);
                ASSERT_EQ(c->PenMove(x, y), S_OK);
                ASSERT_EQ(c->EraserDown(x, y), S_OK);
                ASSERT_EQ(c->EraserMove(y, x), S_OK);
                ASSERT_EQ(c->SetEraserCursor(x, y), S_OK);
            }
        }
        if (radius != 100000) ExpectBoundsHold();
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
}

TEST_F(Drawing, TheCanvasSurvivesReallocationAndReflowsOnANewSize) {
    SetFrameSize(40, 30);
    ASSERT_EQ(c->SetPenSize(2), S_OK);
    ASSERT_EQ(c->PenDown(10, 10), S_OK);
    ASSERT_EQ(c->PenMove(90, 60), S_OK);
    const std::vector<BYTE> before(Canvas().Pixels(), Canvas().Pixels() + 40 * 30 * 4);
    SetFrameSize(40, 30);  // a restart: the same size keeps every byte
    EXPECT_TRUE(std::equal(before.begin(), before.end(), Canvas().Pixels()));
    ExpectBoundsHold();
    SetFrameSize(24, 50);  // the bytes fall into other rows: the bounds are found again
    EXPECT_EQ(Canvas().DrawPen().brush.canvasWidth, 24);
    EXPECT_EQ(Canvas().ErasePen().brush.canvasHeight, 50);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), Canvas().Pixels()));
    ExpectBoundsHold();
    ASSERT_FALSE(Painted().empty());
}

// The frame composites only the columns the row bounds name; random strokes of every kind,
// erased gaps and the eraser cursor give the same frame as the whole-frame reference path.
TEST_F(Drawing, CompositingWithinTheRowBoundsEqualsTheWholeFrameReference) {
    std::mt19937 random(31);
    for (int trial = 0; trial < 40; ++trial) {
        const LONG W = 2 * (1 + random() % 40), H = 1 + random() % 30;
        SetFrameSize(W, H);
        ASSERT_EQ(c->ClearDrawing(), S_OK);
        for (int stroke = 0; stroke < 4; ++stroke) {
            const auto percent = [&] { return float(int(random() % 140) - 20); };
            c->SetPen(random() & 0xFFFFFF, random() % 5);
            c->SetPenOpacity(random() % 300);
            c->SetPenSize(random() % 6);
            c->PenDown(percent(), percent());
            c->PenMove(percent(), percent());
            c->EraserDown(percent(), percent());
            c->EraserMove(percent(), percent());
        }
        c->SetEraserCursor(float(random() % 100), float(random() % 100));
        ASSERT_EQ(c->ShowDrawing(true), S_OK);

        std::vector<BYTE> fast(size_t(W) * H * 2), reference;
        for (BYTE& b : fast) b = BYTE(random());
        reference = fast;
        Canvas().Composite({fast.data(), W, H, 2 * W, 16});
        LayerPixels whole;
        whole.pixels = Canvas().Pixels();
        whole.width = W;
        whole.height = H;
        const Brush* cursor = Canvas().DrawPen().brush.kind == kBrushEraserSquare
                                  ? &Canvas().ErasePen().brush
                                  : nullptr;
        CompositeDrawing({reference.data(), W, H}, whole, cursor, Canvas().CursorX(),
                         Canvas().CursorY(), CompositePath::kReference);
        ASSERT_EQ(fast, reference) << W << "x" << H << " trial " << trial;
        ExpectBoundsHold();
        SetFrameSize(0, 0);
    }
}

TEST_F(Drawing, GettersWithANullPointerReturnOne) {
    EXPECT_EQ(c->GetPenColor(nullptr), S_FALSE);
    EXPECT_EQ(c->GetPenOpacity(nullptr), S_FALSE);
    EXPECT_EQ(c->GetPenMode(nullptr), S_FALSE);
    EXPECT_EQ(c->IsDrawingShown(nullptr), S_FALSE);
}

// The spray draws from the filter's own generator, seeded from QX_SEED: the same seed gives the
// same dots, and the host's C runtime generator is neither used nor reseeded.
TEST(DrawingSpray, QxSeedMakesTheSprayRepeatAndLeavesTheHostsGeneratorAlone) {
    const auto spray = [](const char* seed) {
        setenv("QX_SEED", seed, 1);
        std::srand(4242);
        OverlayFilterProbe* filter = OverlayFilterProbe::Create();
        unsetenv("QX_SEED");
        IOverlayControl* c = filter->Control();
        filter->Drawing().Resize({96, 64});
        c->SetPen(0x0000FF00, 3);
        c->SetPenSize(9);
        c->SetPenOpacity(60);
        for (int i = 0; i < 40; ++i) c->PenMove(float(i * 2.5), float(50 + (i % 7) * 5));
        std::vector<BYTE> canvas(filter->Drawing().Pixels(),
                                 filter->Drawing().Pixels() + 96 * 64 * 4);
        const int hostsNext = std::rand();
        EXPECT_EQ(filter->Release(), 0u);
        return std::make_pair(canvas, hostsNext);
    };
    std::srand(4242);
    const int expectedNext = std::rand();
    const auto first = spray("1234"), again = spray("1234"), other = spray("99");
    EXPECT_EQ(first.first, again.first);
    EXPECT_NE(first.first, other.first);
    EXPECT_NE(first.first, std::vector<BYTE>(first.first.size(), 0));
    for (const auto* run : {&first, &again, &other}) EXPECT_EQ(run->second, expectedNext);
}

}  // namespace
