// Host threads drawing, erasing, clearing and showing the drawing layer while frames stream, the
// stream restarts and the picture size changes: every frame delivered, no deadlock, no race
// (also run under ThreadSanitizer), and the canvas's row bounds still hold every mark.
#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>
#include <vector>

#include "overlay/compositors/compositors.h"
#include "tests/overlay/overlay_graph_fixture.h"

namespace {

// Each pass picks one of 12 actions with random() % 12, with each thread seeded on its own. Points
// run from -30 to 129 percent, so strokes and the cursor leave the canvas on every side. Pen kinds
// run from -1 to 5, pen sizes from 0 to 8 and opacities from 0 to 299.
void DrawAtRandom(IOverlayControl* c, unsigned seed, const std::atomic<bool>& stop) {
    std::mt19937 random(seed);
    const auto percent = [&] { return float(int(random() % 160) - 30); };
    COLORREF color = 0;
    int value = 0;
    bool shown = false;
    while (!stop.load(std::memory_order_relaxed)) {
        switch (random() % 12) {
            case 0:
                c->SetPen(random() & 0xFFFFFF, int(random() % 7) - 1);
                break;
            case 1:
                c->SetPenSize(int(random() % 9));
                break;
            case 2:
                c->SetPenOpacity(int(random() % 300));
                break;
            case 3:
                c->PenDown(percent(), percent());
                break;
            case 4:
                c->PenMove(percent(), percent());
                break;
            case 5:
                c->EraserDown(percent(), percent());
                break;
            case 6:
                c->EraserMove(percent(), percent());
                break;
            case 7:
                c->SetEraserCursor(percent(), percent());
                break;
            case 8:
                // Shows three times in four, so frames usually composite the layer while it is
                // being drawn.
                c->ShowDrawing(random() % 4 != 0);
                break;
            case 9:
                // Only one pick in eight clears, so marks build up between clears.
                if (random() % 8 == 0) c->ClearDrawing();
                break;
            case 10:
                c->GetPenColor(&color);
                c->GetPenOpacity(&value);
                c->GetPenMode(&value);
                break;
            // Cases 11 and above fall here; return values are not checked.
            default:
                c->IsDrawingShown(&shown);
                break;
        }
    }
}

TEST_F(OverlayGraph, HostThreadsDrawWhileFramesStreamAndTheSizeChanges) {
    std::atomic<bool> stop{false};
    std::vector<std::thread> hosts;
    for (unsigned t = 0; t < 4; ++t) {
        hosts.emplace_back(DrawAtRandom, m_filter->Control(), 100 + t, std::cref(stop));
    }
    // Run 1 repeats 64x48, a restart on the same connection. Runs 2 and 3 change the size, which
    // needs a disconnect and reconnect.
    const LONG sizes[][2] = {{64, 48}, {64, 48}, {40, 30}, {96, 20}};
    for (int run = 0; run < 4; ++run) {
        SCOPED_TRACE(run);
        const LONG W = sizes[run][0], H = sizes[run][1];
        // The pins are disconnected only when the size differs from the previous run. The
        // connection below is made for run 0 and after each such change.
        if (run > 0 && (W != sizes[run - 1][0] || H != sizes[run - 1][1])) {
            ASSERT_EQ(m_graph->DisconnectBoth(FilterIn()), S_OK);
        }
        const auto frames = RandomFrames(120, W, H);
        m_source->SetFrames(frames);
        if (run == 0 || W != sizes[run - 1][0] || H != sizes[run - 1][1]) {
            ConnectAll(MakeYuy2Type(W, H));
        }
        m_sink->ClearRecord();
        RunToEnd();
        // Only the count is checked, because shown marks may change the frames.
        EXPECT_EQ(m_sink->SampleCount(), frames.size());
        EXPECT_EQ(m_source->StreamResult(), S_OK);
    }
    // The threads are joined before the canvas is read, so the checks below see a state that no
    // thread is still changing.
    stop = true;
    for (auto& host : hosts) host.join();

    // Nothing runs now: every mark lies within its row's bounds.
    CDrawingCanvas& canvas = m_filter->Drawing();
    // If the canvas never got pixels, there are no marks to check and nothing to composite.
    if (canvas.Pixels() == nullptr) return;
    const CanvasRowBounds& bounds = canvas.RowBounds();
    for (LONG y = 0; y < canvas.Height(); ++y) {
        const RowSpan span = bounds.Row(y);
        for (LONG x = 0; x < canvas.Width(); ++x) {
            // Byte 3 of each 4-byte pixel is alpha; a zero alpha is no mark.
            if (canvas.Pixels()[(size_t(y) * canvas.Width() + x) * 4 + 3] == 0) continue;
            ASSERT_TRUE(!span.Empty() && x >= span.first && x <= span.last) << x << "," << y;
        }
    }
    // And the prepared copy the frames drew from, brought up to date, draws the canvas as it is.
    const LONG W = canvas.Width(), H = canvas.Height();
    // Two bytes per pixel, filled with random bytes, so any pair the compositor skips must match
    // in both copies.
    std::vector<BYTE> fast(size_t(2) * W * H);
    std::mt19937 random(5);
    for (BYTE& b : fast) b = BYTE(random());
    std::vector<BYTE> reference = fast;
    canvas.Composite({fast.data(), W, H, 2 * W, 16});
    LayerPixels whole;
    whole.pixels = canvas.Pixels();
    whole.width = W;
    whole.height = H;
    // The cursor is passed to the reference only when the draw pen is the square eraser, the same
    // case the canvas marks it in.
    const Brush* cursor =
        canvas.DrawPen().brush.kind == kBrushEraserSquare ? &canvas.ErasePen().brush : nullptr;
    CompositeDrawing({reference.data(), W, H}, whole, cursor, canvas.CursorX(), canvas.CursorY(),
                     CompositePath::kReference);
    EXPECT_EQ(fast, reference);
}

}  // namespace
