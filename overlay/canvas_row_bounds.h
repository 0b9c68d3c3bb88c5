// CanvasRowBounds: for each row of the drawing canvas, the columns that may hold a pixel with a
// non-zero alpha, so that compositing a sparse drawing visits only its rows and columns.
//
// The bounds may be generous, never too small: every pixel with a non-zero alpha lies in its
// row's span. They grow with every stamp, from the stamp's bounding box (a few integer operations
// per stamp, nothing per pixel), or with the runs a line painted as one union covers, and shrink
// only when the canvas is cleared or scanned again.
//
// How a reader (the compositor) uses them:
//   for (LONG y = bounds.FirstRow(); y <= bounds.LastRow(); ++y) {
//       const RowSpan span = bounds.Row(y);
//       if (span.Empty()) continue;
//       // columns span.first..span.last (inclusive) of row y; every other pixel of the canvas
//       // has alpha 0.
//   }
// FirstRow() > LastRow() when no row holds anything. Row(y) is valid for 0 <= y < Height().
//
// They also record what changed since the last MarkClean, for whoever keeps a copy of the canvas
// derived row by row (the prepared canvas): per row, the columns that may have changed, so strokes
// far apart do not make every row in between count as changed, nor a stroke every column of its
// rows. Every row a stamp's box reaches is marked over the box's columns (an erasing stamp too: the
// box is the same), and Reset, Clear and Scan mark every row over its whole width. Rows and
// columns outside every box since the last MarkClean hold the bytes they held then.
//
// Not thread-safe by itself: the canvas's owner guards it together with the canvas pixels (the
// filter's settings lock).
#pragma once

#include <cstdint>
#include <vector>

#include "overlay/row_span.h"
#include "platform/win32/types.h"

struct Brush;

class CanvasRowBounds {
  public:
    // For a canvas of width x height pixels, every row empty. False, with no rows, when the
    // bounds cannot be allocated.
    bool Reset(LONG width, LONG height);
    // Every row empty again (after the canvas was zeroed).
    void Clear();

    // Rows top..bottom now cover columns left..right (inclusive), all clipped to the canvas.
    void Include(LONGLONG top, LONGLONG bottom, LONGLONG left, LONGLONG right);
    // The box of every pixel a stamp of `brush` centred on column x, row y may paint (the disc,
    // square and spray of radius r around the centre, cut at the canvas's edges).
    void IncludeStamp(LONGLONG x, LONGLONG y, const Brush& brush);
    // Exact bounds from the pixels of a canvas of this size (rows of 4 * Width() bytes, alpha in
    // the fourth byte).
    void Scan(const BYTE* canvas);

    LONG Width() const { return m_width; }
    LONG Height() const { return static_cast<LONG>(m_rows.size()); }
    LONG FirstRow() const { return m_firstRow; }
    LONG LastRow() const { return m_lastRow; }
    RowSpan Row(LONG y) const { return m_rows[static_cast<size_t>(y)]; }

    // Whether any row, or row y, may have changed since the last MarkClean, and row y's columns
    // that may have (empty when none).
    bool AnyDirty() const { return m_anyDirty; }
    bool RowDirty(LONG y) const { return !DirtyColumns(y).Empty(); }
    RowSpan DirtyColumns(LONG y) const { return m_dirty[static_cast<size_t>(y)]; }
    // Every row counts as unchanged from now on.
    void MarkClean();

  private:
    void MarkAllDirty();

    LONG m_width = 0;
    std::vector<RowSpan> m_rows;
    std::vector<RowSpan> m_dirty;  // the columns changed since the last MarkClean
    bool m_anyDirty = false;
    LONG m_firstRow = 0;  // first and last row with columns; first > last when there is none
    LONG m_lastRow = -1;
};
