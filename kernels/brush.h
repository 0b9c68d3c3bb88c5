// The pen record and the kernels that paint it into the drawing canvas: a 32-bit BGRA picture whose
// fourth byte records coverage. Brush kernels work pixel by pixel; they have no vector variants.
#pragma once

#include "platform/win32/types.h"

class SprayRandom;

// The pen kinds (Brush::kind, SetPen's kind clamped to 0..4); each selects its stamp slot.
enum BrushKind : LONG {
    kBrushDisc = 0,
    kBrushSquare = 1,
    kBrushSquareToo = 2,  // paints as kBrushSquare
    kBrushSpray = 3,      // dots whose alpha accumulates; strokes are not joined
    kBrushEraserSquare =
        4,  // paints as kBrushSquare; the drawing shows the eraser cursor meanwhile
};
constexpr LONG kLastBrushKind = kBrushEraserSquare;

// One pen, filled by the drawing layer. Field order is part of the contract.
struct Brush {
    LONG kind;          // a BrushKind
    COLORREF color;     // 0x00BBGGRR
    DWORD alpha;        // paint alpha in the low byte; 0 erases
    LONG radius;        // r in pixels
    LONG canvasWidth;   // W; the canvas stride is 4 * W bytes
    LONG canvasHeight;  // H
    // The spray's numbers (kBrushSpray only); the owner of the pen owns it. Without one the spray
    // paints nothing.
    SprayRandom* random = nullptr;
};

// Paints the pixel at a byte offset with the brush's colour and the alpha rule: a == 0 clears the
// coverage, kind 3 adds (saturating at 255), other kinds keep the larger. Offsets outside the
// canvas are skipped.
void PlotBrushPixel(BYTE* canvas, LONGLONG offset, const Brush& brush, BYTE alpha);

// Imprints centred on the pixel at a byte offset, clipped to the columns of the centre's row; rows
// beyond the top or bottom edge are skipped pixel by pixel.
void StampRound(BYTE* canvas, LONGLONG offset, const Brush& brush);   // disc of radius r
void StampSquare(BYTE* canvas, LONGLONG offset, const Brush& brush);  // 2r x 2r square
void StampSpray(BYTE* canvas, LONGLONG offset, const Brush& brush);   // 5r dots from brush.random

// Where an imprint at a byte offset sits, as StampRound and StampSquare see it: the centre's row
// and column (the column is the offset's remainder by the row length, truncated toward zero, so a
// negative offset gives a column in -W + 1..0 and a row of its own), and the canvas columns
// firstColumn..lastColumn (inclusive, within 0..W - 1) the imprint may reach: those within r of the
// centre (-r..r - 1), cut at the ends of the row. Both stamps and whoever paints a union of their
// imprints take the rule from here. Needs a canvas (W and H > 0).
struct StampCentre {
    LONGLONG row, column;
    LONGLONG firstColumn, lastColumn;
};
StampCentre StampCentreOf(LONGLONG offset, const Brush& brush);

// The disc's column dx (|dx| <= r) covers rows -h..h - 1 around the centre, h = floor(sqrt(r^2 -
// dx^2)); h never grows with |dx|.
LONGLONG DiscHalfHeight(LONGLONG r, LONGLONG dx);

// Paints columns first..last (inclusive, within the canvas) of canvas row `row` with the brush's
// colour and the alpha rule of PlotBrushPixel.
void PaintBrushSpan(BYTE* canvas, LONGLONG row, LONGLONG first, LONGLONG last, const Brush& brush);

// offset = y * stride + 4 * x, then the KernelTable stamp entry of the brush's kind (a kind without
// a slot paints nothing).
void StampBrushAt(BYTE* canvas, LONG x, LONG y, LONG stride, const Brush& brush);
