/*
 * Keeps, per canvas row, a span of columns that may hold non-zero alpha and a span of columns
 * changed since MarkClean, plus the first and last non-empty row. Reset sizes both span vectors to
 * the canvas height; Include, IncludeStamp and Scan grow spans through Widen, so they only grow
 * until Clear or Scan. Clear empties the content spans and marks every row dirty, while MarkClean
 * resets only the dirty spans.
 */
#include "overlay/canvas_row_bounds.h"

#include <algorithm>
#include <new>

#include "kernels/brush.h"
#include "kernels/kernel_table.h"

namespace {

// Grows a span to take in columns left..right.
void Widen(RowSpan& span, int32_t left, int32_t right) {
    // An empty span is replaced outright, so its stored ends never enter the min and max.
    if (span.Empty()) {
        span = {left, right};
    } else {
        span.first = std::min(span.first, left);
        span.last = std::max(span.last, right);
    }
}

}  // namespace

bool CanvasRowBounds::Reset(LONG width, LONG height) {
    m_rows.clear();
    m_dirty.clear();
    m_width = 0;
    m_firstRow = 0;
    m_lastRow = -1;
    m_anyDirty = false;
    // A non-positive size succeeds with no rows and nothing dirty.
    if (width <= 0 || height <= 0) return true;
    // The state was zeroed above, so a failed allocation leaves a zero-height object whose Include
    // calls clip everything away.
    try {
        m_rows.assign(static_cast<size_t>(height), RowSpan{});
        m_dirty.assign(static_cast<size_t>(height), RowSpan{0, width - 1});
    } catch (const std::bad_alloc&) {
        m_rows.clear();
        m_dirty.clear();
        return false;
    }
    m_width = width;
    m_anyDirty = true;
    return true;
}

void CanvasRowBounds::Clear() {
    std::fill(m_rows.begin(), m_rows.end(), RowSpan{});
    m_firstRow = 0;
    m_lastRow = -1;
    MarkAllDirty();
}

void CanvasRowBounds::MarkAllDirty() {
    std::fill(m_dirty.begin(), m_dirty.end(), RowSpan{0, m_width - 1});
    // With no rows nothing counts as dirty.
    m_anyDirty = !m_dirty.empty();
}

void CanvasRowBounds::MarkClean() {
    if (!m_anyDirty) return;
    std::fill(m_dirty.begin(), m_dirty.end(), RowSpan{});
    m_anyDirty = false;
}

void CanvasRowBounds::Include(LONGLONG top, LONGLONG bottom, LONGLONG left, LONGLONG right) {
    top = std::max<LONGLONG>(top, 0);
    bottom = std::min<LONGLONG>(bottom, Height() - LONGLONG{1});
    left = std::max<LONGLONG>(left, 0);
    right = std::min<LONGLONG>(right, m_width - LONGLONG{1});
    // Clipping first keeps every index in range; a box wholly outside, or a zero-height canvas
    // (bottom becomes -1), changes nothing, not even m_anyDirty. E.g. top -3, bottom 2 on a 10-row
    // canvas covers rows 0..2.
    if (top > bottom || left > right) return;
    m_anyDirty = true;
    for (LONGLONG y = top; y <= bottom; ++y) {
        Widen(m_rows[static_cast<size_t>(y)], static_cast<int32_t>(left),
              static_cast<int32_t>(right));
        Widen(m_dirty[static_cast<size_t>(y)], static_cast<int32_t>(left),
              static_cast<int32_t>(right));
    }
    // first > last means no row held anything, so the box's rows become the whole range.
    if (m_firstRow > m_lastRow) {
        m_firstRow = static_cast<LONG>(top);
        m_lastRow = static_cast<LONG>(bottom);
    } else {
        m_firstRow = std::min(m_firstRow, static_cast<LONG>(top));
        m_lastRow = std::max(m_lastRow, static_cast<LONG>(bottom));
    }
}

void CanvasRowBounds::IncludeStamp(LONGLONG x, LONGLONG y, const Brush& brush) {
    using Wide = __int128;
    const LONGLONG r = brush.radius;
    if (brush.canvasWidth <= 0 || brush.canvasHeight <= 0 || r <= 0 ||
        StampEntry(brush.kind) == nullptr) {
        return;
    }
    // Columns x - r..x + r - 1 (StampCentreOf), rows within r of the centre's (the spray's up to
    // +r); Include cuts them at the canvas's edges.
    const StampCentre centre = StampCentreOf(x, y, brush);
    // y ± r is formed in 128 bits so it cannot overflow near the LONGLONG limits, then held to
    // ±2^40 before Include clips it to the canvas.
    const auto clip = [](Wide v) {
        return static_cast<LONGLONG>(std::clamp<Wide>(v, -(Wide{1} << 40), Wide{1} << 40));
    };
    Include(clip(Wide{y} - r), clip(Wide{y} + r), centre.firstColumn, centre.lastColumn);
}

void CanvasRowBounds::Scan(const BYTE* canvas) {
    // Clear also marks every row dirty over its full width.
    Clear();
    const size_t rowBytes = static_cast<size_t>(m_width) * 4;
    for (LONG y = 0; y < Height(); ++y) {
        const BYTE* row = canvas + static_cast<size_t>(y) * rowBytes;
        LONG first = -1, last = -1;
        for (LONG x = 0; x < m_width; ++x) {
            // Only the alpha byte decides; zero-alpha pixels between first and last still fall
            // inside the span.
            if (row[static_cast<size_t>(x) * 4 + 3] == 0) continue;
            if (first < 0) first = x;
            last = x;
        }
        if (first >= 0) Include(y, y, first, last);
    }
}
