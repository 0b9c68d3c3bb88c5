// Where a pen lands: the host gives points in percent of the frame's width and height; the canvas
// works in pixels.
#pragma once

#include "platform/win32/types.h"

// A point in canvas pixels. Columns and rows may lie outside the canvas.
struct PenPoint {
    LONG x = 0;
    LONG y = 0;
    bool operator==(const PenPoint&) const = default;
};

// The point where a stroke starts (PenDown, EraserDown): column trunc(W * x / 100 - 1), row
// trunc(H * y / 100 - 1), so 0 % lands on column -1, which addresses the last pixel of the row
// above.
PenPoint MapFirstPoint(float x, float y, LONG width, LONG height);

// A further point of a stroke, and the eraser cursor: column trunc(W * x / 100), row
// trunc(H * y / 100).
PenPoint MapNextPoint(float x, float y, LONG width, LONG height);

// Both mappings take a percentage above 100 as 100 and compute in double precision; a column at or
// beyond W is lowered by one, so 100 % lands on the last column, while the row is not limited (a
// row of H lies below the canvas). Percentages have no lower limit: NaN counts as 0, and a value
// that does not fit a LONG becomes the nearest one that does, before any conversion to an integer.
