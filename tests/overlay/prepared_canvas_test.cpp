// The drawing canvas's prepared copy: the rows each change marks for rebuilding (a stamp exactly
// its rows, the eraser too; clearing, rescanning and resizing every row), and frames composited
// from the copy, rebuilt row by row between random strokes, equal to the whole-frame reference.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "overlay/canvas_row_bounds.h"
#include "overlay/compositors/compositors.h"
#include "overlay/drawing_canvas.h"
#include "overlay/prepared_canvas.h"
#include "tests/overlay/compositor_test_support.h"

namespace {

std::set<LONG> DirtyRows(const CanvasRowBounds& bounds) {
    std::set<LONG> rows;
    for (LONG y = 0; y < bounds.Height(); ++y) {
        if (bounds.RowDirty(y)) rows.insert(y);
    }
    EXPECT_EQ(bounds.AnyDirty(), !rows.empty());
    return rows;
}

std::set<LONG> RowRange(LONG first, LONG last) {
    std::set<LONG> rows;
    for (LONG y = first; y <= last; ++y) rows.insert(y);
    return rows;
}

TEST(CanvasRowBoundsDirtyRows, IncludeMarksItsRowsAndResetClearScanMarkEveryRow) {
    CanvasRowBounds bounds;
    ASSERT_TRUE(bounds.Reset(40, 12));
    EXPECT_EQ(DirtyRows(bounds), RowRange(0, 11)) << "new bounds";
    bounds.MarkClean();
    EXPECT_TRUE(DirtyRows(bounds).empty());

    bounds.Include(2, 3, 5, 9);
    bounds.Include(9, 20, -4, 2);   // clipped to rows 9..11
    bounds.Include(-5, -1, 0, 39);  // wholly outside: nothing painted, nothing marked
    bounds.Include(4, 6, 40, 50);
    EXPECT_EQ(DirtyRows(bounds), (std::set<LONG>{2, 3, 9, 10, 11}));
    bounds.MarkClean();

    bounds.Clear();
    EXPECT_EQ(DirtyRows(bounds), RowRange(0, 11)) << "cleared";
    bounds.MarkClean();
    const std::vector<BYTE> canvas(size_t(4) * 40 * 12, 0);
    bounds.Scan(canvas.data());
    EXPECT_EQ(DirtyRows(bounds), RowRange(0, 11)) << "scanned";
}

// The prepared copy after changes to some columns of some rows, brought up to date block by block,
// holds what a copy prepared from scratch holds: the same blocks, places and counts in every row.
// The taller canvas has several runs of packed rows, some packed and some not, of which a change
// packs only its own again.
TEST(PreparedCanvasUpdate, ChangedColumnsGiveTheBlocksOfACopyPreparedAnew) {
    std::mt19937 random(23);
    for (const auto& [W, H] : {std::pair<LONG, LONG>{2, 12},
                               {31, 12},
                               {64, 12},
                               {100, 12},
                               {250, 12},
                               {250, 100},
                               {1000, 70}}) {
        std::vector<BYTE> canvas(size_t(4) * W * H, 0);
        CanvasRowBounds bounds;
        ASSERT_TRUE(bounds.Reset(W, H));
        PreparedCanvas kept;
        for (int change = 0; change < 200; ++change) {
            // A box of paint, of erasing (alpha 0) or of both, reported as a stamp reports it.
            const LONG x0 = LONG(random() % W), y0 = LONG(random() % H);
            const LONG x1 = std::min<LONG>(W - 1, x0 + LONG(random() % (change % 3 ? 12 : 90)));
            const LONG y1 = std::min<LONG>(H - 1, y0 + LONG(random() % 4));
            const unsigned kind = random() % 3;
            for (LONG y = y0; y <= y1; ++y) {
                for (LONG x = x0; x <= x1; ++x) {
                    const DWORD alpha = kind == 0 ? 0 : kind == 1 ? 255 : random() % 256;
                    compositor_test::SetPixel(canvas.data(), size_t(y) * W + x,
                                              alpha << 24 | (random() & 0xFFFFFF));
                }
            }
            bounds.Include(y0, y1, x0, x1);
            if (random() % 3 != 0) continue;  // several changes between frames
            ASSERT_TRUE(kept.Update(canvas.data(), bounds));
            CanvasRowBounds scanned;
            ASSERT_TRUE(scanned.Reset(W, H));
            scanned.Scan(canvas.data());
            PreparedCanvas anew;
            ASSERT_TRUE(anew.Update(canvas.data(), scanned));
            for (LONG y = 0; y < H; ++y) {
                ASSERT_EQ(kept.Count(y), anew.Count(y))
                    << W << " row " << y << " change " << change;
                for (size_t b = 0; b < kept.Count(y); ++b) {
                    const PreparedBlockPlace &p = kept.Places(y)[b], &q = anew.Places(y)[b];
                    ASSERT_TRUE(p.column == q.column && p.pairs == q.pairs &&
                                p.pixels == q.pixels && p.opaque == q.opaque)
                        << W << " row " << y << " block " << b << " change " << change;
                    ASSERT_EQ(
                        std::memcmp(&kept.Blocks(y)[b], &anew.Blocks(y)[b], sizeof(PreparedBlock)),
                        0);
                }
            }
        }
    }
}

class PreparedDrawing : public ::testing::Test {
  protected:
    static constexpr LONG kW = 100, kH = 100;  // one percent is one pixel

    // The scalar kernels.
    void SetUp() override {
        SetKernelMask(0);
        m_canvas.Resize({kW, kH});
        ASSERT_EQ(m_canvas.ShowDrawing(true), S_OK);
        Frame();
    }
    void TearDown() override { ResetKernelMask(); }
    // One frame: the prepared copy catches up and every row is clean again.
    void Frame() {
        std::vector<BYTE> picture(size_t(2) * kW * kH, 0x80);
        m_canvas.Composite({picture.data(), kW, kH, 2 * kW, 16});
        ASSERT_EQ(m_canvas.Prepared().Width(), kW);
        ASSERT_TRUE(DirtyRows(m_canvas.RowBounds()).empty());
    }
    // The rows whose bytes differ from `before`.
    std::set<LONG> ChangedRows(const std::vector<BYTE>& before) const {
        std::set<LONG> rows;
        for (size_t i = 0; i < before.size(); ++i) {
            if (before[i] != m_canvas.Pixels()[i]) rows.insert(LONG(i / (4 * kW)));
        }
        return rows;
    }
    std::vector<BYTE> Bytes() const {
        return {m_canvas.Pixels(), m_canvas.Pixels() + size_t(4) * kW * kH};
    }

    CDrawingCanvas m_canvas;
};

// A stamp of radius r centred on row y marks the rows it paints, y - r .. y + r - 1 (cut at the
// edges: a disc or square, drawn as a union of imprints, marks what it paints), or its box y - r ..
// y + r (the spray), and nothing else, whichever pen made it; so strokes at the top and the bottom
// leave the rows in between alone.
TEST_F(PreparedDrawing, AStampMarksExactlyItsRowsTheErasersToo) {
    struct Case {
        const char* what;
        LONG kind;  // of the drawing pen; -1: the eraser
        LONG radius;
        float x, y;  // percent: column x - 1, row y - 1
    };
    const Case cases[] = {
        {"disc", 0, 3, 30, 10},
        {"square", 1, 4, 50, 90},
        {"square 2", 2, 2, 20, 51},
        {"spray", 3, 5, 70, 30},
        {"square 4", 4, 3, 40, 70},
        {"eraser", -1, 4, 30, 10},
        {"square at the top", 1, 3, 60, 3},
        {"eraser at the top", -1, 6, 60, 2},
        {"disc at the bottom", 0, 5, 10, 99},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_canvas.SetPenSize(c.radius);
        m_canvas.SetPenOpacity(200);
        const std::vector<BYTE> before = Bytes();
        if (c.kind >= 0) {
            m_canvas.SetPen(0x00336699, c.kind);
            m_canvas.PenDown(c.x, c.y);
        } else {
            m_canvas.EraserDown(c.x, c.y);
        }
        const LONG row = LONG(c.y) - 1;
        const std::set<LONG> dirty = DirtyRows(m_canvas.RowBounds());
        const LONG lastRow = c.kind == 3 ? row + c.radius : row + c.radius - 1;
        EXPECT_EQ(dirty,
                  RowRange(std::max<LONG>(row - c.radius, 0), std::min<LONG>(lastRow, kH - 1)));
        for (LONG y : ChangedRows(before)) EXPECT_TRUE(dirty.count(y)) << "row " << y;
        if (c.kind < 0) {
            EXPECT_FALSE(ChangedRows(before).empty()) << "the eraser cut something";
        }
        Frame();
    }
}

// Every row of a stroke's rows is marked, erased rows too; ClearDrawing and RescanRowBounds mark
// every row.
TEST_F(PreparedDrawing, StrokesMarkTheirRowsClearAndRescanMarkAll) {
    m_canvas.SetPen(0x000000FF, 1);
    m_canvas.SetPenSize(2);
    m_canvas.PenDown(10, 20);
    m_canvas.PenMove(80, 40);  // rows 19..40 stamped, each painting its rows -2..1
    EXPECT_EQ(DirtyRows(m_canvas.RowBounds()), RowRange(17, 41));
    Frame();
    std::vector<BYTE> before = Bytes();
    m_canvas.EraserDown(30, 26);
    m_canvas.EraserMove(60, 60);  // rows 25..60, each erasing its rows -2..1
    const std::set<LONG> dirty = DirtyRows(m_canvas.RowBounds());
    EXPECT_EQ(dirty, RowRange(23, 61));
    for (LONG y : ChangedRows(before)) EXPECT_TRUE(dirty.count(y)) << "row " << y;
    Frame();

    m_canvas.ClearDrawing();
    EXPECT_EQ(DirtyRows(m_canvas.RowBounds()), RowRange(0, kH - 1));
    Frame();
    m_canvas.RescanRowBounds();
    EXPECT_EQ(DirtyRows(m_canvas.RowBounds()), RowRange(0, kH - 1));
    Frame();
    for (LONG y = 0; y < kH; ++y) EXPECT_EQ(m_canvas.Prepared().Count(y), 0u) << y;
}

// Random strokes of every kind, erasing, spraying, clearing, size changes, hiding and showing, and
// pixels written directly (then rescanned), with frames composited in between from the prepared
// copy as the filter does: each frame equals the whole-frame reference over the canvas as it is.
// (In a tier where the prepared rows do not pay the frames draw the canvas itself.)
TEST(PreparedCanvasFrames, RandomStrokesBetweenFramesEqualTheReferenceInEveryTier) {
    compositor_test::ForEachCpuTier([](const KernelTier& tier) {
        std::mt19937 random(17);
        const LONG widths[] = {2, 30, 32, 34, 64, 98, 130, 200};
        const auto percent = [&] { return float(int(random() % 150) - 25) + 0.25f; };
        for (int trial = 0; trial < 12; ++trial) {
            CDrawingCanvas canvas;
            FrameSize size{widths[random() % 8], LONG(1 + random() % 60)};
            canvas.Resize(size);
            canvas.ShowDrawing(true);
            for (int step = 0; step < 160; ++step) {
                switch (random() % 16) {
                    case 0:
                        canvas.SetPen(random() & 0xFFFFFF, int(random() % 7) - 1);
                        break;
                    case 1:
                        canvas.SetPenOpacity(int(random() % 300));
                        break;
                    case 2:
                        canvas.SetPenSize(int(random() % 9));
                        break;
                    case 3:
                        canvas.PenDown(percent(), percent());
                        break;
                    case 4:
                    case 5:
                        canvas.PenMove(percent(), percent());
                        break;
                    case 6:
                        canvas.EraserDown(percent(), percent());
                        break;
                    case 7:
                        canvas.EraserMove(percent(), percent());
                        break;
                    case 8:
                        canvas.SetEraserCursor(percent(), percent());
                        break;
                    case 9:
                        if (random() % 6 == 0) canvas.ClearDrawing();
                        break;
                    case 10:
                        if (random() % 8 == 0) {
                            // Keeps the bytes both sizes share, or drops the canvas at 0 x 0.
                            const LONG w = random() % 5 == 0 ? 0 : widths[random() % 8];
                            size = {w, w == 0 ? 0 : LONG(1 + random() % 60)};
                            canvas.Resize(size);
                        }
                        break;
                    case 11:
                        canvas.ShowDrawing(random() % 3 != 0);
                        break;
                    case 12:
                        if (canvas.Pixels() != nullptr && random() % 3 == 0) {
                            // A few pixels written directly, then the bounds found again.
                            const size_t pixels = size_t(size.width) * size_t(size.height);
                            for (int i = 0; i < 20; ++i) {
                                const DWORD alpha = random() % 3 == 0 ? 0 : random() % 256;
                                compositor_test::SetPixel(canvas.Pixels(), random() % pixels,
                                                          alpha << 24 | (random() & 0xFFFFFF));
                            }
                            canvas.RescanRowBounds();
                        }
                        break;
                    default: {
                        if (!canvas.IsShown() || size.width == 0) break;
                        const LONG W = size.width, H = size.height;
                        std::vector<BYTE> fast(size_t(2) * W * H);
                        for (BYTE& b : fast) b = BYTE(random());
                        std::vector<BYTE> reference = fast;
                        canvas.Composite({fast.data(), W, H, 2 * W, 16});
                        ASSERT_EQ(canvas.Prepared().Width(), W) << "the prepared copy is used";
                        ASSERT_EQ(canvas.Prepared().Height(), H);
                        ASSERT_FALSE(canvas.RowBounds().AnyDirty());
                        LayerPixels whole;
                        whole.pixels = canvas.Pixels();
                        whole.width = W;
                        whole.height = H;
                        const Brush* cursor = canvas.DrawPen().brush.kind == kBrushEraserSquare
                                                  ? &canvas.ErasePen().brush
                                                  : nullptr;
                        CompositeDrawing({reference.data(), W, H}, whole, cursor, canvas.CursorX(),
                                         canvas.CursorY(), CompositePath::kReference);
                        ASSERT_EQ(fast, reference) << tier.name << " " << W << "x" << H << " trial "
                                                   << trial << " step " << step;
                    }
                }
            }
        }
    });
}

}  // namespace
