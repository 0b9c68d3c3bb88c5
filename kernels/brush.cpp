#include "kernels/brush.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "kernels/kernel_table.h"
#include "kernels/spray_random.h"
#include "kernels/wide_int.h"

namespace {

// Points, offsets and ranges in 128 bits (see wide_int.h).
using qx::CeilDiv;
using qx::FloorDiv;
using qx::Wide;

// The canvas a brush paints on: its size in bytes and the byte length of one row.
struct CanvasExtent {
    Wide total = 0;
    Wide rowBytes = 0;
    bool empty = true;
};

CanvasExtent ExtentOf(const Brush& brush) {
    CanvasExtent e;
    if (brush.canvasWidth <= 0 || brush.canvasHeight <= 0) return e;
    e.rowBytes = Wide{4} * brush.canvasWidth;
    e.total = e.rowBytes * brush.canvasHeight;
    e.empty = false;
    return e;
}

// A pixel is painted only when all four of its bytes lie in the canvas.
bool InCanvas(const CanvasExtent& e, Wide offset) {
    return !e.empty && offset >= 0 && offset <= e.total - 4;
}

void Paint(BYTE* pixel, const Brush& brush, BYTE alpha) {
    const BYTE old = pixel[3];
    BYTE coverage;
    if (alpha == 0) {
        coverage = 0;
    } else if (brush.kind == kBrushSpray) {
        coverage = static_cast<BYTE>(old + alpha > 255 ? 255 : old + alpha);
    } else {
        coverage = old > alpha ? old : alpha;
    }
    pixel[0] = static_cast<BYTE>(brush.color >> 16);  // blue
    pixel[1] = static_cast<BYTE>(brush.color >> 8);   // green
    pixel[2] = static_cast<BYTE>(brush.color);        // red
    pixel[3] = coverage;
}

// The columns dx in [xs, xe) an imprint may cover around the centre's column, so that no imprint
// wraps into a neighbouring row.
struct ColumnRange {
    LONGLONG xs;
    LONGLONG xe;
};

ColumnRange ClipColumns(LONGLONG offset, const Brush& brush) {
    const StampCentre centre = StampCentreOf(offset, brush);
    return {centre.firstColumn - centre.column, centre.lastColumn + 1 - centre.column};
}

// Paints rows dy in [dyFrom, dyTo] of the column whose centre-row pixel is at `base`, visiting only
// the rows that can land on the canvas: the same pixels as the whole range, at most H of them.
void PaintColumn(BYTE* canvas, const CanvasExtent& e, Wide base, Wide dyFrom, Wide dyTo,
                 const Brush& brush, BYTE alpha) {
    const Wide first = std::max(dyFrom, CeilDiv(-base, e.rowBytes));
    const Wide last = std::min(dyTo, FloorDiv(e.total - 4 - base, e.rowBytes));
    for (Wide dy = first; dy <= last; ++dy) {
        const Wide offset = base + dy * e.rowBytes;
        if (InCanvas(e, offset)) Paint(canvas + static_cast<LONGLONG>(offset), brush, alpha);
    }
}

}  // namespace

StampCentre StampCentreOf(LONGLONG offset, const Brush& brush) {
    const LONGLONG width = brush.canvasWidth, r = brush.radius;
    const LONGLONG rowBytes = 4 * width;
    const LONGLONG x = (offset % rowBytes) / 4;  // negative if offset is
    const LONGLONG row = (offset - 4 * x) / rowBytes;
    return {row, x, x < r ? 0 : x - r, (x + r > width ? width : x + r) - 1};
}

LONGLONG DiscHalfHeight(LONGLONG r, LONGLONG dx) {
    return static_cast<LONGLONG>(std::sqrt(static_cast<double>(r * r - dx * dx)));
}

void PaintBrushSpan(BYTE* canvas, LONGLONG row, LONGLONG first, LONGLONG last, const Brush& brush) {
    BYTE* pixel = canvas + (row * brush.canvasWidth + first) * 4;
    const LONGLONG n = last - first + 1;
    const BYTE alpha = static_cast<BYTE>(brush.alpha);
    if (alpha == 0 || brush.kind == 3) {
        for (LONGLONG i = 0; i < n; ++i) Paint(pixel + 4 * i, brush, alpha);
        return;
    }
    // The larger coverage, in words: B, G, R from the brush, the coverage in the top byte.
    const uint32_t color =
        (brush.color >> 16 & 0xFF) | (brush.color & 0xFF00) | (brush.color & 0xFF) << 16;
    for (LONGLONG i = 0; i < n; ++i) {
        uint32_t word;
        std::memcpy(&word, pixel + 4 * i, 4);
        const uint32_t coverage = std::max<uint32_t>(word >> 24, alpha);
        word = color | coverage << 24;
        std::memcpy(pixel + 4 * i, &word, 4);
    }
}

void PlotBrushPixel(BYTE* canvas, LONGLONG offset, const Brush& brush, BYTE alpha) {
    if (InCanvas(ExtentOf(brush), offset)) Paint(canvas + offset, brush, alpha);
}

void StampRound(BYTE* canvas, LONGLONG offset, const Brush& brush) {
    const CanvasExtent e = ExtentOf(brush);
    if (e.empty) return;
    const LONGLONG r = brush.radius;
    const ColumnRange c = ClipColumns(offset, brush);
    const BYTE alpha = static_cast<BYTE>(brush.alpha);
    for (LONGLONG dx = c.xs; dx < c.xe; ++dx) {  // |dx| <= r and at most W columns
        const LONGLONG h = DiscHalfHeight(r, dx);
        PaintColumn(canvas, e, Wide{offset} + 4 * dx, -h, h - 1, brush, alpha);
    }
}

void StampSquare(BYTE* canvas, LONGLONG offset, const Brush& brush) {
    const CanvasExtent e = ExtentOf(brush);
    if (e.empty) return;
    const LONGLONG r = brush.radius;
    const ColumnRange c = ClipColumns(offset, brush);
    const BYTE alpha = static_cast<BYTE>(brush.alpha);
    // Column by column: each pixel is painted once per imprint, so the order does not matter.
    for (LONGLONG dx = c.xs; dx < c.xe; ++dx) {
        PaintColumn(canvas, e, Wide{offset} + 4 * dx, -r, r - 1, brush, alpha);
    }
}

void StampSpray(BYTE* canvas, LONGLONG offset, const Brush& brush) {
    const CanvasExtent e = ExtentOf(brush);
    if (e.empty || brush.radius <= 0 || brush.random == nullptr) return;
    SprayRandom& random = *brush.random;
    const LONGLONG r = brush.radius;
    const ColumnRange c = ClipColumns(offset, brush);
    const BYTE alpha = static_cast<BYTE>(brush.alpha);
    // 5r attempts, but no more than for a radius of W + H: from any centre on the canvas such an
    // imprint already spans the whole canvas, and a larger radius would only spin the loop.
    const LONGLONG attempts =
        5 * std::min<LONGLONG>(r, LONGLONG{brush.canvasWidth} + brush.canvasHeight);
    for (LONGLONG i = 0; i < attempts; ++i) {
        const LONGLONG dx = random.Next() * 2 * r / 32767 - r;  // -r..r
        if (dx < c.xs || dx >= c.xe) continue;                  // no retry, no second number
        const LONGLONG h = DiscHalfHeight(r, dx);
        const LONGLONG dy = random.Next() * 2 * h / 32767 - h;  // -h..h
        const Wide dot = Wide{offset} + 4 * (Wide{dx} + Wide{dy} * brush.canvasWidth);
        if (InCanvas(e, dot)) Paint(canvas + static_cast<LONGLONG>(dot), brush, alpha);
    }
}

void StampBrushAt(BYTE* canvas, LONG x, LONG y, LONG stride, const Brush& brush) {
    const StampFn stamp = StampEntry(brush.kind);
    if (stamp != nullptr) stamp(canvas, LONGLONG{y} * stride + LONGLONG{4} * x, brush);
}
