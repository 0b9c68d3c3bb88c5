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

// The canvas rows y + dy, dy in [dyFrom, dyTo], that lie on the canvas, as [first, last].
struct RowRange {
    Wide first, last;
};
RowRange ClipRows(Wide y, Wide dyFrom, Wide dyTo, const Brush& brush) {
    return {std::max<Wide>(y + dyFrom, 0), std::min<Wide>(y + dyTo, Wide{brush.canvasHeight} - 1)};
}

// Paints canvas rows first..last of one canvas column.
void PaintColumn(BYTE* canvas, Wide column, RowRange rows, const Brush& brush, BYTE alpha) {
    for (Wide row = rows.first; row <= rows.last; ++row) {
        Paint(canvas + static_cast<LONGLONG>((row * brush.canvasWidth + column) * 4), brush, alpha);
    }
}

}  // namespace

StampCentre StampCentreOf(LONGLONG x, LONGLONG y, const Brush& brush) {
    const Wide width = brush.canvasWidth, r = brush.radius;
    // Clamped into -1..W so that the ends fit whatever the centre and radius.
    const Wide first = std::clamp<Wide>(Wide{x} - r, -1, width);
    const Wide last = std::clamp<Wide>(Wide{x} + r - 1, -1, width);
    return {y, x, static_cast<LONGLONG>(std::max<Wide>(first, 0)),
            static_cast<LONGLONG>(std::min<Wide>(last, width - 1))};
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

void StampRound(BYTE* canvas, LONGLONG x, LONGLONG y, const Brush& brush) {
    if (ExtentOf(brush).empty) return;
    const LONGLONG r = brush.radius;
    const StampCentre c = StampCentreOf(x, y, brush);
    const BYTE alpha = static_cast<BYTE>(brush.alpha);
    for (LONGLONG column = c.firstColumn; column <= c.lastColumn; ++column) {  // at most W
        const LONGLONG h = DiscHalfHeight(r, column - x);                      // |dx| <= r
        PaintColumn(canvas, column, ClipRows(y, -h, h - 1, brush), brush, alpha);
    }
}

void StampSquare(BYTE* canvas, LONGLONG x, LONGLONG y, const Brush& brush) {
    if (ExtentOf(brush).empty) return;
    const LONGLONG r = brush.radius;
    const StampCentre c = StampCentreOf(x, y, brush);
    const BYTE alpha = static_cast<BYTE>(brush.alpha);
    const RowRange rows = ClipRows(y, -Wide{r}, Wide{r} - 1, brush);
    // Column by column: each pixel is painted once per imprint, so the order does not matter.
    for (LONGLONG column = c.firstColumn; column <= c.lastColumn; ++column) {
        PaintColumn(canvas, column, rows, brush, alpha);
    }
}

void StampSpray(BYTE* canvas, LONGLONG x, LONGLONG y, const Brush& brush) {
    if (ExtentOf(brush).empty || brush.radius <= 0 || brush.random == nullptr) return;
    SprayRandom& random = *brush.random;
    const LONGLONG r = brush.radius;
    const StampCentre c = StampCentreOf(x, y, brush);
    const BYTE alpha = static_cast<BYTE>(brush.alpha);
    // 5r attempts, but no more than for a radius of W + H: from any centre on the canvas such an
    // imprint already spans the whole canvas, and a larger radius would only spin the loop.
    const LONGLONG attempts =
        5 * std::min<LONGLONG>(r, LONGLONG{brush.canvasWidth} + brush.canvasHeight);
    for (LONGLONG i = 0; i < attempts; ++i) {
        const LONGLONG dx = random.Next() * 2 * r / 32767 - r;  // -r..r
        const Wide column = Wide{x} + dx;
        if (column < c.firstColumn || column > c.lastColumn) continue;  // no second number
        const LONGLONG h = DiscHalfHeight(r, dx);
        const LONGLONG dy = random.Next() * 2 * h / 32767 - h;  // -h..h
        const Wide row = Wide{y} + dy;
        if (row < 0 || row >= brush.canvasHeight) continue;
        Paint(canvas + static_cast<LONGLONG>((row * brush.canvasWidth + column) * 4), brush, alpha);
    }
}

void StampBrushAt(BYTE* canvas, LONGLONG x, LONGLONG y, const Brush& brush) {
    const StampFn stamp = StampEntry(brush.kind);
    if (stamp != nullptr) stamp(canvas, x, y, brush);
}
