#include "overlay/pen_line.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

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

// The imprints of one line of a disc or square brush, gathered row by row and painted once. Every
// kind but the spray paints a pixel with the brush's colour and a coverage that a second imprint
// does not change (the larger of old and new, or 0 for the eraser), so the union of a line's
// imprints, painted in any order, leaves the bytes that stamping at every step leaves.
//
// Consecutive imprints whose centres step along one row or one column
// form a segment, taken in as a whole: in each row it reaches, the imprints of a row segment are
// one shape shifted column by column (the columns within the imprint's reach of its centre, cut at
// the canvas's edges), so they cover the columns from the first one's start to the last one's end;
// those of a column segment are nested around one column, so the widest, nearest the row, covers
// them all. Imprints of consecutive steps overlap, so a row's share of the union stays one run of
// columns as the line goes on; a run that does not touch the row's current one sets the current
// one aside to be painted as well, so the union never depends on that.
class StampUnion {
  public:
    // Throws std::bad_alloc when the rows cannot be had.
    StampUnion(const Brush& brush, bool disc)
        : m_brush(brush), m_disc(disc), m_runs(static_cast<size_t>(brush.canvasHeight)) {
        m_discReach.push_back(brush.radius);  // need 0 is never asked
        // Centres lie within min(r, W + H) of the canvas (DrawPenLine's margin), so no column
        // farther than 2W + H from one is on the canvas.
        m_nextReach = std::min<LONGLONG>(
            brush.radius, 2 * LONGLONG{brush.canvasWidth} + LONGLONG{brush.canvasHeight});
    }

    // The next imprint of the line, centred on column x, row y.
    void Add(LONGLONG x, LONGLONG y) {
        const StampCentre centre = StampCentreOf(x, y, m_brush);
        if (m_open && Extends(centre)) {
            if (centre.column < m_first.column || centre.row < m_first.row) {
                m_first = centre;
            } else {
                m_last = centre;
            }
            return;
        }
        if (m_open) AddSegment();
        m_first = m_last = centre;
        m_open = true;
    }

    // Paints the union: runs set aside, then every row's current run.
    void Paint(BYTE* canvas, CanvasRowBounds& bounds) {
        if (m_open) AddSegment();
        m_open = false;
        for (auto& [y, run] : m_setAside) PaintRun(canvas, bounds, y, run);
        m_setAside.clear();
        for (LONGLONG y = m_top; y <= m_bottom; ++y) {
            Run& run = m_runs[static_cast<size_t>(y)];
            if (run.first <= run.last) PaintRun(canvas, bounds, y, run);
        }
    }

  private:
    struct Run {
        LONG first = 0;
        LONG last = -1;
    };

    // Whether `centre` lies next to the open segment along its row or its column (a segment of
    // one imprint may still go either way).
    bool Extends(const StampCentre& centre) const {
        const bool single = m_first.row == m_last.row && m_first.column == m_last.column;
        if (centre.row == m_first.row && (single || m_first.row == m_last.row)) {
            return centre.column == m_first.column - 1 || centre.column == m_last.column + 1;
        }
        if (centre.column == m_first.column && (single || m_first.column == m_last.column)) {
            return centre.row == m_first.row - 1 || centre.row == m_last.row + 1;
        }
        return false;
    }

    // The open segment (m_first to m_last, one row or one column) into every row it reaches:
    // rows -r..r - 1 around its centres' rows.
    void AddSegment() {
        const LONGLONG r = m_brush.radius;
        const LONGLONG top = std::max<LONGLONG>(m_first.row - r, 0);
        const LONGLONG bottom = std::min<LONGLONG>(m_last.row + r - 1, m_brush.canvasHeight - 1);
        for (LONGLONG y = top; y <= bottom; ++y) {
            LONGLONG first = m_first.firstColumn, last = m_last.lastColumn;
            if (m_disc) {
                // y's offsets from the segment's centres run from low to high; the one nearest
                // the centres decides (need 1 covers offsets -1 and 0, need n offsets -n, n - 1).
                const LONGLONG low = y - m_last.row, high = y - m_first.row;
                const LONGLONG need = low > 0 ? low + 1 : high < -1 ? -high : 1;
                const LONGLONG reach = DiscReach(need);
                first = std::max(first, m_first.column - reach);
                last = std::min(last, m_last.column + reach);
            }
            if (first <= last) Merge(y, static_cast<LONG>(first), static_cast<LONG>(last));
        }
    }

    void Merge(LONGLONG y, LONG first, LONG last) {
        Run& run = m_runs[static_cast<size_t>(y)];
        if (run.first > run.last) {
            run = {first, last};
            m_top = std::min(m_top, y);
            m_bottom = std::max(m_bottom, y);
        } else if (first <= LONGLONG{run.last} + 1 && last >= LONGLONG{run.first} - 1) {
            run.first = std::min(run.first, first);
            run.last = std::max(run.last, last);
        } else {
            m_setAside.push_back({y, run});
            run = {first, last};
        }
    }

    // The widest |dx| of the disc's columns that reach `need` rows from the centre's (rows -need
    // and need - 1), or -1: the last dx whose half height is at least need, found walking down
    // from the widest column that can lie on the canvas (DiscHalfHeight never grows with |dx|).
    LONGLONG DiscReach(LONGLONG need) {
        while (static_cast<LONGLONG>(m_discReach.size()) <= need) {
            const LONGLONG n = static_cast<LONGLONG>(m_discReach.size());
            while (m_nextReach >= 0 && DiscHalfHeight(m_brush.radius, m_nextReach) < n) {
                --m_nextReach;
            }
            m_discReach.push_back(m_nextReach);
        }
        return m_discReach[static_cast<size_t>(need)];
    }

    void PaintRun(BYTE* canvas, CanvasRowBounds& bounds, LONGLONG y, Run& run) {
        bounds.Include(y, y, run.first, run.last);
        PaintBrushSpan(canvas, y, run.first, run.last, m_brush);
        run = Run{};
    }

    const Brush& m_brush;
    const bool m_disc;
    bool m_open = false;
    StampCentre m_first{}, m_last{};  // the open segment's ends, lower column or row first
    std::vector<Run> m_runs;          // per canvas row
    std::vector<std::pair<LONGLONG, Run>> m_setAside;
    LONGLONG m_top = LONGLONG{1} << 62, m_bottom = -1;
    std::vector<LONGLONG> m_discReach;  // by need
    LONGLONG m_nextReach;
};

}  // namespace

void ForEachPenLineStamp(PenPoint from, PenPoint to, LONG width, LONG height, LONG margin,
                         const std::function<bool(LONGLONG x, LONGLONG y)>& visit) {
    if (width <= 0 || height <= 0 || margin < 0) return;
    const Wide left = -Wide{margin}, right = Wide{width} - 1 + margin;
    const Wide top = -Wide{margin}, bottom = Wide{height} - 1 + margin;
    const auto inside = [&](Wide x, Wide y) {
        return x >= left && x <= right && y >= top && y <= bottom;
    };

    if (from == to) {
        if (inside(to.x, to.y)) visit(to.x, to.y);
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
        const LONGLONG x = static_cast<LONGLONG>(horizontal ? u : v);
        const LONGLONG y = static_cast<LONGLONG>(horizontal ? v : u);
        if (!visit(x, y)) return;
    }
}

bool StampCoversCanvas(LONGLONG x, LONGLONG y, const Brush& brush) {
    const Wide W = brush.canvasWidth, H = brush.canvasHeight, r = brush.radius;
    if (W <= 0 || H <= 0 || r <= 0 || brush.kind == kBrushSpray ||
        StampEntry(brush.kind) == nullptr) {
        return false;
    }
    // The imprint reaches columns -r..r - 1 around the centre, and rows within the half-height of
    // each column.
    const Wide column = x, row = y;
    if (column > r || column + r < W) return false;  // a column at either end is missed
    Wide halfHeight = r;                             // squares: rows -r..r-1
    if (brush.kind == kBrushDisc) {
        // The disc is lowest in its outermost column on the canvas; the same square root as the
        // stamp.
        const Wide reach = std::max(column < 0 ? -column : column, W - 1 - column);
        halfHeight = static_cast<Wide>(std::sqrt(static_cast<double>(r * r - reach * reach)));
    }
    return row - halfHeight <= 0 && row + halfHeight - 1 >= H - 1;
}

void StampPen(BYTE* canvas, LONGLONG x, LONGLONG y, const Brush& brush, CanvasRowBounds& bounds) {
    if (canvas == nullptr || brush.canvasWidth <= 0 || brush.canvasHeight <= 0) return;
    const StampFn stamp = StampEntry(brush.kind);
    if (stamp == nullptr) return;
    bounds.IncludeStamp(x, y, brush);
    stamp(canvas, x, y, brush);
}

void DrawPenLine(BYTE* canvas, PenPoint from, PenPoint to, const Brush& brush,
                 CanvasRowBounds& bounds) {
    if (canvas == nullptr || brush.radius <= 0) return;
    const LONG width = brush.canvasWidth, height = brush.canvasHeight;
    if (width <= 0 || height <= 0) return;
    const LONG margin =
        static_cast<LONG>(std::min<LONGLONG>(brush.radius, LONGLONG{width} + height));
    const auto walk = [&] {
        ForEachPenLineStamp(from, to, width, height, margin, [&](LONGLONG x, LONGLONG y) {
            StampPen(canvas, x, y, brush, bounds);
            return !StampCoversCanvas(x, y, brush);
        });
    };
    // The union stands in for the kernels whose imprints it knows; any other kind walks.
    const StampFn stamp = StampEntry(brush.kind);
    if (stamp != StampRound && stamp != StampSquare) return walk();
    try {
        StampUnion imprints(brush, stamp == StampRound);
        ForEachPenLineStamp(from, to, width, height, margin, [&](LONGLONG x, LONGLONG y) {
            imprints.Add(x, y);
            return !StampCoversCanvas(x, y, brush);
        });
        imprints.Paint(canvas, bounds);
    } catch (const std::bad_alloc&) {
        walk();  // nothing was painted yet
    }
}
