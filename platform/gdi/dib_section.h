// Building a DIB section from decoded pixels: the way a bitmap loader hands its result to GDI.
#pragma once

#include "platform/win32/gdi_types.h"

// A top-down 32-bit DIB section of width x height holding a copy of `pixels`: `height` rows of
// `width` pixels, bytes B, G, R, x, `stride` bytes apart, the top row first. The fourth byte is
// kept as given. Null when a side is not positive, `pixels` is null, the stride is shorter than a
// row, or the bitmap cannot be allocated. The caller owns the handle (DeleteObject).
HBITMAP CreateDibSectionFromPixels(LONG width, LONG height, const BYTE* pixels, LONG stride);
