#include "overlay/pen_line.h"

#include <algorithm>
#include <cmath>

#include "kernels/kernel_table.h"
#include "kernels/wide_int.h"
#include "overlay/canvas_row_bounds.h"

namespace {

// Points, offsets and ranges in 128 bits (see wide_int.h).
using qx::CeilDiv;
using qx::FloorDiv;
using qx::Wide;

// The line seen along its major axis u (one step per stamp) and its minor axis v (a step whenever
// the error term says so). After i stamps the walk has made MinorSteps(i) minor steps.
struct LineWalk {
    Wide u0, v0;        // start
    Wide su, sv;        // +1 or -1 per step
    Wide major, minor;  // |du| > |dv| or, for a vertical line or diagonal, |du| >= |dv|
    bool tieSteps;      // an error of exactly 0 takes the minor step

    // The walk takes a minor step before stamp j + 1 when its error term
    // 2 minor (j + 1) - major - 2 major k_j is > 0 (>= 0 with tieSteps); solved for k.
    Wide MinorSteps(Wide i) const {
        const Wide f = 2 * minor * i - major;
        if (tieSteps) return FloorDiv(f, 2 * major) + 1;
        return std::max<Wide>(0, CeilDiv(f, 2 * major));
    }
};

// The first i in [lo, hi] with MinorSteps(i) >= k, or hi + 1 when there is none.
Wide FirstWithMinorSteps(const LineWalk& walk, Wide k, Wide lo, Wide hi) {
    while (lo <= hi) {
        const Wide mid = lo + (hi - lo) / 2;
        if (walk.MinorSteps(mid) >= k) {
            hi = mid - 1;
        } else {
            lo = mid + 1;
        }
    }
    return lo;
}

}  // namespace

void ForEachPenLineStamp(PenPoint from, PenPoint to, LONG width, LONG height, LONG margin,
                         const std::function<bool(LONGLONG offset)>& visit) {
    if (width <= 0 || height <= 0 || margin < 0) return;
    const Wide stride = Wide{4} * width;
    const Wide left = -Wide{margin}, right = Wide{width} - 1 + margin;
    const Wide top = -Wide{margin}, bottom = Wide{height} - 1 + margin;
    const auto offsetOf = [&](Wide x, Wide y) { return y * stride + x * 4; };
    const auto inside = [&](Wide x, Wide y) {
        return x >= left && x <= right && y >= top && y <= bottom;
    };

    if (offsetOf(from.x, from.y) == offsetOf(to.x, to.y)) {
        if (inside(to.x, to.y)) visit(static_cast<LONGLONG>(offsetOf(to.x, to.y)));
        return;
    }

    const Wide dx = Wide{to.x} - from.x, dy = Wide{to.y} - from.y;
    const Wide adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
    const bool horizontal = adx > ady;
    LineWalk walk;
    walk.u0 = horizontal ? from.x : from.y;
    walk.v0 = horizontal ? from.y : from.x;
    walk.su = (horizontal ? dx : dy) >= 0 ? 1 : -1;
    walk.sv = (horizontal ? dy : dx) >= 0 ? 1 : -1;
    walk.major = horizontal ? adx : ady;
    walk.minor = horizontal ? ady : adx;
    walk.tieSteps = walk.su > 0;
    const Wide uLow = horizontal ? left : top, uHigh = horizontal ? right : bottom;
    const Wide vLow = horizontal ? top : left, vHigh = horizontal ? bottom : right;

    // Stamps i = 0..major; u moves every stamp, v never backwards: each axis keeps i in one range.
    Wide first = 0, last = walk.major;
    if (walk.su > 0) {
        first = std::max(first, uLow - walk.u0);
        last = std::min(last, uHigh - walk.u0);
    } else {
        first = std::max(first, walk.u0 - uHigh);
        last = std::min(last, walk.u0 - uLow);
    }
    const Wide kLow = walk.sv > 0 ? vLow - walk.v0 : walk.v0 - vHigh;
    const Wide kHigh = walk.sv > 0 ? vHigh - walk.v0 : walk.v0 - vLow;
    if (first > last) return;
    first = FirstWithMinorSteps(walk, kLow, first, last);
    last = FirstWithMinorSteps(walk, kHigh + 1, first, last) - 1;

    for (Wide i = first; i <= last; ++i) {
        const Wide u = walk.u0 + walk.su * i;
        const Wide v = walk.v0 + walk.sv * walk.MinorSteps(i);
        if (!visit(static_cast<LONGLONG>(horizontal ? offsetOf(u, v) : offsetOf(v, u)))) return;
    }
}

bool StampCoversCanvas(LONGLONG offset, const Brush& brush) {
    const Wide W = brush.canvasWidth, H = brush.canvasHeight, r = brush.radius;
    if (W <= 0 || H <= 0 || r <= 0 || brush.kind == 3 || StampEntry(brush.kind) == nullptr) {
        return false;
    }
    // The stamps' own view of the centre: the column from the offset (truncated toward zero), the
    // imprint's columns within that row, rows within the half-height of each column.
    const Wide rowBytes = 4 * W;
    const Wide column = (Wide{offset} % rowBytes) / 4;
    const Wide row = (Wide{offset} - 4 * column) / rowBytes;
    if (column > r || column + r < W) return false;  // a column at either end is missed
    Wide halfHeight = r;                             // squares: rows -r..r-1
    if (brush.kind == 0) {
        // The disc is lowest in its outermost column; the same square root as the stamp.
        const Wide reach = std::max(column, W - 1 - column);
        halfHeight = static_cast<Wide>(std::sqrt(static_cast<double>(r * r - reach * reach)));
    }
    return row - halfHeight <= 0 && row + halfHeight - 1 >= H - 1;
}

void StampPen(BYTE* canvas, LONGLONG offset, const Brush& brush, CanvasRowBounds& bounds) {
    if (canvas == nullptr || brush.canvasWidth <= 0 || brush.canvasHeight <= 0) return;
    const StampFn stamp = StampEntry(brush.kind);
    if (stamp == nullptr) return;
    bounds.IncludeStamp(offset, brush);
    stamp(canvas, offset, brush);
}

void DrawPenLine(BYTE* canvas, PenPoint from, PenPoint to, const Brush& brush,
                 CanvasRowBounds& bounds) {
    if (canvas == nullptr || brush.radius <= 0) return;
    const LONG width = brush.canvasWidth, height = brush.canvasHeight;
    if (width <= 0 || height <= 0) return;
    const LONG margin =
        static_cast<LONG>(std::min<LONGLONG>(brush.radius, LONGLONG{width} + height));
    ForEachPenLineStamp(from, to, width, height, margin, [&](LONGLONG offset) {
        StampPen(canvas, offset, brush, bounds);
        return !StampCoversCanvas(offset, brush);
    });
}
