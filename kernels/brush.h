// The pen record and the kernels that paint it into the drawing canvas: a 32-bit BGRA picture whose
// fourth byte records coverage. Brush kernels work pixel by pixel; they have no vector variants.
#pragma once

#include "platform/win32/types.h"

class SprayRandom;

// One pen, filled by the drawing layer. Field order is part of the contract.
struct Brush {
    LONG kind;          // 0 disc, 1 square, 2 square, 3 spray (alpha accumulates), 4 square
    COLORREF color;     // 0x00BBGGRR
    DWORD alpha;        // paint alpha in the low byte; 0 erases
    LONG radius;        // r in pixels
    LONG canvasWidth;   // W; the canvas stride is 4 * W bytes
    LONG canvasHeight;  // H
    // The spray's numbers (kind 3 only); the owner of the pen owns it. Without one the spray paints
    // nothing.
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

// offset = y * stride + 4 * x, then the KernelTable stamp entry of the brush's kind (a kind without
// a slot paints nothing).
void StampBrushAt(BYTE* canvas, LONG x, LONG y, LONG stride, const Brush& brush);
