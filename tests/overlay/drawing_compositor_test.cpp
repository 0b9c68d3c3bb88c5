// The drawing layer: the canvas blended by its alpha, pairs it leaves transparent untouched, and
// the eraser cursor marked on the picture only.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "compositor_test_support.h"
#include "kernels/brush.h"
#include "kernels/c/kernels_c.h"
#include "overlay/compositors/compositors.h"

namespace {

using compositor_test::Layer;
using compositor_test::PixelAt;
using compositor_test::SetPixel;
using compositor_test::TestFrame;

Brush Eraser(LONG kind, LONG radius) {
    return Brush{kind, 0x00000000, 0, radius, 0, 0};
}

// The expected picture, by the scalar kernels over the whole frame: convert, blend, convert back,
// keep every pair whose two canvas pixels are transparent.
std::vector<BYTE> ExpectedDrawing(const std::vector<BYTE>& picture, const std::vector<BYTE>& canvas,
                                  LONG W, LONG H) {
    std::vector<BYTE> bgra(size_t(4) * W * H), yuy2(picture.size()), expected = picture;
    Yuy2ToRgb32Rows_C(picture.data(), bgra.data(), picture.data() + picture.size(), 2 * W, 4 * W,
                      2 * W);
    BlendSourceAlpha_C(canvas.data(), bgra.data(), W, H);
    Rgb32ToYuy2Rows_C(bgra.data(), yuy2.data(), 4 * W, 2 * W, W, H);
    for (size_t k = 0; k < picture.size() / 4; ++k) {
        if (canvas[8 * k + 3] != 0 || canvas[8 * k + 7] != 0) {
            std::memcpy(&expected[4 * k], &yuy2[4 * k], 4);
        }
    }
    return expected;
}

// A sparse canvas: a few rectangles of paint with alpha 0, 255 or in between.
std::vector<BYTE> SparseCanvas(LONG W, LONG H, std::mt19937& rng) {
    std::vector<BYTE> canvas(size_t(4) * W * H, 0);
    for (int i = 0; i < 6; ++i) {
        const LONG x0 = LONG(rng() % W), y0 = LONG(rng() % H);
        const LONG x1 = std::min<LONG>(W, x0 + 1 + LONG(rng() % 20));
        const LONG y1 = std::min<LONG>(H, y0 + 1 + LONG(rng() % 10));
        for (LONG y = y0; y < y1; ++y) {
            for (LONG x = x0; x < x1; ++x) {
                const DWORD alpha = rng() % 3 == 0 ? 255 : DWORD(rng() % 256);
                SetPixel(canvas.data(), size_t(y) * W + x, (alpha << 24) | (rng() & 0xFFFFFF));
            }
        }
    }
    return canvas;
}

// Exact bounds of the non-transparent columns of each row.
std::function<RowSpan(LONG)> AlphaCoverage(const std::vector<BYTE>& canvas, LONG W) {
    return [&canvas, W](LONG row) {
        RowSpan range{W, -1};
        for (LONG x = 0; x < W; ++x) {
            if (canvas[(size_t(row) * W + x) * 4 + 3] == 0) continue;
            range.first = std::min(range.first, x);
            range.last = x;
        }
        return range;
    };
}

TEST(CompositeDrawing, BlendsTheCanvasAndLeavesTransparentPairs) {
    std::mt19937 rng(1);
    for (const auto& [W, H] : {std::pair<LONG, LONG>{64, 16}, {98, 31}, {720, 40}}) {
        const std::vector<BYTE> canvas = SparseCanvas(W, H, rng);
        for (bool bounded : {false, true}) {
            for (CompositePath path : {CompositePath::kReference, CompositePath::kFast}) {
                TestFrame frame(W, H, rng);
                const std::vector<BYTE> expected = ExpectedDrawing(frame.Picture(), canvas, W, H);
                LayerPixels layer = Layer(canvas, W, H);
                if (bounded) layer.coverage = AlphaCoverage(canvas, W);
                CompositeDrawing(frame.Target(), layer, nullptr, 0, 0, path);
                EXPECT_EQ(frame.Picture(), expected) << W << "x" << H;
                EXPECT_TRUE(frame.GuardsIntact());
            }
        }
    }
}

// An empty canvas leaves the picture as it was; a canvas of another size than the frame (none yet,
// or a failed allocation) is not drawn.
TEST(CompositeDrawing, EmptyOrMismatchedCanvasChangesNothing) {
    std::mt19937 rng(2);
    const std::vector<BYTE> empty(size_t(4) * 64 * 16, 0);
    for (CompositePath path : {CompositePath::kReference, CompositePath::kFast}) {
        TestFrame frame(64, 16, rng);
        const std::vector<BYTE> before = frame.Picture();
        CompositeDrawing(frame.Target(), Layer(empty, 64, 16), nullptr, 0, 0, path);
        EXPECT_EQ(frame.Picture(), before);
        const std::vector<BYTE> opaque(size_t(4) * 64 * 16, 0xFF);
        CompositeDrawing(frame.Target(), Layer(opaque, 32, 32), nullptr, 0, 0, path);
        CompositeDrawing(frame.Target(), Layer(opaque, 64, 8), nullptr, 0, 0, path);
        CompositeDrawing(frame.Target(), LayerPixels{}, nullptr, 0, 0, path);
        EXPECT_EQ(frame.Picture(), before);
    }
}

// The eraser cursor: a white square of the eraser's size on the picture, the canvas untouched, and
// nothing of it left on the next frame without it.
TEST(CompositeDrawing, EraserCursorIsNotBurnedIn) {
    std::mt19937 rng(3);
    constexpr LONG W = 64, H = 32;
    const std::vector<BYTE> canvas(size_t(4) * W * H, 0);
    const Brush eraser = Eraser(4, 3);
    for (CompositePath path : {CompositePath::kReference, CompositePath::kFast}) {
        TestFrame frame(W, H, rng);
        const std::vector<BYTE> before = frame.Picture();
        CompositeDrawing(frame.Target(), Layer(canvas, W, H), &eraser, 10, 10, path);
        const std::vector<BYTE> after = frame.Picture();
        // Columns 7..12 and rows 7..12 are white (luma 235); pairs are (6,7) .. (12,13).
        for (LONG y = 0; y < H; ++y) {
            for (LONG x = 0; x < W; ++x) {
                const size_t at = (size_t(y) * W + x) * 2;
                const bool square = x >= 7 && x <= 12 && y >= 7 && y <= 12;
                const bool pairTouched = x >= 6 && x <= 13 && y >= 7 && y <= 12;
                if (square) {
                    ASSERT_EQ(after[at], 235) << x << "," << y;
                } else if (!pairTouched) {
                    ASSERT_EQ(after[at], before[at]) << x << "," << y;
                }
            }
        }
        EXPECT_EQ(canvas, std::vector<BYTE>(size_t(4) * W * H, 0));
        frame.SetPicture(before);
        CompositeDrawing(frame.Target(), Layer(canvas, W, H), nullptr, 10, 10, path);
        EXPECT_EQ(frame.Picture(), before);
    }
}

// The cursor anywhere, of every shape but the spray, over a painted canvas: both paths agree and
// nothing is written outside the frame.
TEST(CompositeDrawing, CursorAtEveryEdgeMatchesTheReference) {
    std::mt19937 rng(4);
    constexpr LONG W = 96, H = 24;
    const std::vector<BYTE> canvas = SparseCanvas(W, H, rng);
    const LONG points[][2] = {{0, 0},   {95, 23}, {-1, 5},  {-5, -5}, {100, 10}, {50, -3},
                              {50, 26}, {95, -1}, {0, 100}, {48, 12}, {-97, 30}};
    for (LONG kind : {0, 1, 4}) {
        for (LONG radius : {0, 1, 2, 5, 40}) {
            for (const auto& p : points) {
                std::vector<BYTE> results[2];
                for (CompositePath path : {CompositePath::kReference, CompositePath::kFast}) {
                    std::mt19937 same(5);
                    TestFrame frame(W, H, same);
                    LayerPixels layer = Layer(canvas, W, H);
                    layer.coverage = AlphaCoverage(canvas, W);
                    const Brush eraser = Eraser(kind, radius);
                    CompositeDrawing(frame.Target(), layer, &eraser, p[0], p[1], path);
                    EXPECT_TRUE(frame.GuardsIntact());
                    results[path == CompositePath::kFast] = frame.Picture();
                }
                EXPECT_EQ(results[0], results[1])
                    << "kind " << kind << " r " << radius << " at " << p[0] << "," << p[1];
            }
        }
    }
}

}  // namespace
