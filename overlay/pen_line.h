// The line rasteriser of the drawing layer: joins two canvas points with brush stamps, stepping one
// pixel at a time along an integer error-term line.
#pragma once

#include <functional>

#include "kernels/brush.h"
#include "overlay/pen_point.h"
#include "platform/win32/types.h"

class CanvasRowBounds;

// Calls visit(x, y) for the stamps of the digital line from `from` to `to`, both ends included,
// in walking order, with the stamp's centre column x and row y. Only stamps centred on the canvas
// grown by `margin` on every side are visited: the line
// is clipped to that rectangle before it is walked, so a point far outside costs nothing more
// than the part of the line near the canvas (at most width + height + 4 * margin + 1 visits).
//
// The walk: dx = to.x - from.x, dy = to.y - from.y. A mostly horizontal line (|dx| > |dy|) steps
// one column per stamp and one row whenever error > 0, or error = 0 and dx >= 0, with error
// starting at 2|dy| - |dx| and moving by 2|dy| per column and -2|dx| per row; any other line
// (exact diagonals included) likewise with the axes swapped and the tie going by dy >= 0. Two
// equal ends give one stamp.
// visit returns false to end the walk early.
void ForEachPenLineStamp(PenPoint from, PenPoint to, LONG width, LONG height, LONG margin,
                         const std::function<bool(LONGLONG x, LONGLONG y)>& visit);

// True when a stamp of `brush` centred on column x, row y paints every pixel of its canvas (a disc
// or square whose radius reaches past every edge). Never true for the spray.
bool StampCoversCanvas(LONGLONG x, LONGLONG y, const Brush& brush);

// One stamp of `brush` centred on column x, row y of the W x H canvas (W and H from the brush; the
// centre may lie off it, and only the part of the imprint inside is painted), through the
// KernelTable entry of its kind; `bounds` grows by the stamp's footprint first. A missing canvas
// (no pixels) is not touched.
void StampPen(BYTE* canvas, LONGLONG x, LONGLONG y, const Brush& brush, CanvasRowBounds& bounds);

// Stamps `brush` along the line from `from` to `to`. A disc or square (the table's StampRound or
// StampSquare), painting or erasing, is painted as the union of the line's imprints, each pixel
// once: the same bytes as stamping at every step, since a second imprint changes nothing, at a cost
// of the covered area rather than the line's length times the imprint's; the spray, whose dots
// accumulate, and any other kernel stamp at every step. The line is clipped to the canvas grown by
// the brush's radius: farther out an imprint misses the canvas, and consumes none of the spray's
// numbers. Every imprint paints only its part inside the canvas, never wrapped into another row.
// Radii beyond W + H are clipped at
// W + H, which bounds the walk by the canvas size whatever the radius; and once one stamp has
// painted the whole canvas the line is done, since the other stamps of a disc or square only
// paint the same values again. A radius of 0 or less paints nothing, and a missing canvas is not
// touched.
void DrawPenLine(BYTE* canvas, PenPoint from, PenPoint to, const Brush& brush,
                 CanvasRowBounds& bounds);
