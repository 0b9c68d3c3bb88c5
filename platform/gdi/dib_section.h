// Building a DIB section from decoded pixels: the way a bitmap loader hands its result to GDI.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/win32/gdi_types.h"

// A top-down 32-bit DIB section of width x height holding a copy of `pixels`: `height` rows of
// `width` pixels, bytes B, G, R, x, `stride` bytes apart, the top row first. The fourth byte is
// kept as given. Null when a side is not positive, `pixels` is null, the stride is shorter than a
// row, or the bitmap cannot be allocated. The caller owns the handle (DeleteObject).
HBITMAP CreateDibSectionFromPixels(LONG width, LONG height, const BYTE* pixels, LONG stride);

// The same for pixels in exactly that layout (stride width * 4), which the section takes over
// instead of copying: a large bitmap is then held once, not twice. Null (and `pixels` left as
// it was) when their size is not width x height x 4 or the bitmap cannot be made.
HBITMAP CreateDibSectionFromImage(LONG width, LONG height, std::vector<uint8_t>&& pixels);
