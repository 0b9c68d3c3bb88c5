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

// Imprints centred on column x, row y of the canvas. The centre may lie anywhere, on the canvas or
// off it: an imprint paints exactly the part of itself that lies inside the canvas, at the columns
// and rows where it lies, and never wraps into another row. An imprint reaches columns x - r..x + r
// - 1 and rows y - r..y + r - 1 (the spray's dots up to y + r).
void StampRound(BYTE* canvas, LONGLONG x, LONGLONG y, const Brush& brush);   // disc of radius r
void StampSquare(BYTE* canvas, LONGLONG x, LONGLONG y, const Brush& brush);  // 2r x 2r square
// 5r dots from brush.random (at most 5 (W + H)). Each dot takes one number for its column dx in
// -r..r; a dot outside the imprint's columns on the canvas (StampCentreOf) ends there, any other
// takes a second number for its row and is painted when that row lies on the canvas. The same
// rule holds wherever the centre lies, so a seeded spray repeats itself, off the canvas too.
void StampSpray(BYTE* canvas, LONGLONG x, LONGLONG y, const Brush& brush);

// Where an imprint centred on column x, row y sits: the centre, and the canvas columns
// firstColumn..lastColumn (inclusive, within 0..W - 1) it may reach: those within r of the centre
// (-r..r - 1), cut at the canvas's edges (first > last when it reaches none). Both stamps and
// whoever paints a union of their imprints take the rule from here.
struct StampCentre {
    LONGLONG row, column;
    LONGLONG firstColumn, lastColumn;
};
StampCentre StampCentreOf(LONGLONG x, LONGLONG y, const Brush& brush);

// The disc's column dx (|dx| <= r) covers rows -h..h - 1 around the centre, h = floor(sqrt(r^2 -
// dx^2)); h never grows with |dx|.
LONGLONG DiscHalfHeight(LONGLONG r, LONGLONG dx);

// Paints columns first..last (inclusive, within the canvas) of canvas row `row` with the brush's
// colour and the alpha rule of PlotBrushPixel.
void PaintBrushSpan(BYTE* canvas, LONGLONG row, LONGLONG first, LONGLONG last, const Brush& brush);

// The KernelTable stamp entry of the brush's kind at column x, row y (a kind without a slot paints
// nothing).
void StampBrushAt(BYTE* canvas, LONGLONG x, LONGLONG y, const Brush& brush);
