// The fused compositing rows: one row of a layer onto one row of the YUY2 WorkFrame, converting to
// BGRA, keying or blending and converting back chunk by chunk through buffers that stay in L1, so
// no region-sized temporary exists. The result equals the whole-region sequence (convert the
// region, key or blend, convert back) byte for byte, except that a pixel pair of which the layer
// writes neither pixel keeps its four bytes (converting it there and back would shift its chroma).
#pragma once

#include <cstddef>

#include "platform/win32/types.h"

// Arguments shared by the rows:
//   frame      the region's row in the WorkFrame (YUY2), at the region's column 0;
//   layer      the layer's BGRA row, its pixel 0 under frame pixel 0;
//   rowPixels  the region's width (even): the conversion's row end, which decides the chroma of
//              the region's last pixel;
//   first, end the pixels to process, [first, end); widened to whole pairs and cut at rowPixels.
// Only pairs in [first, end) are written, and only their layer pixels are read; of the frame the
// pair right after them is read too, as the conversion's chroma neighbour.

// A keyed layer: pixels equal to key (all 32 bits) are left out. opacity 0 copies the other
// pixels; 1..256 blends them onto the picture with that weight out of 256 (the constant-alpha
// blend, so a keyed pixel keeps the picture there). A pair is written when either pixel is not the
// key.
using CompositeKeyedRowFn = void (*)(BYTE* frame, const BYTE* layer, size_t rowPixels, size_t first,
                                     size_t end, DWORD key, LONG opacity);
// A layer with per-pixel alpha, blended by the source-alpha rule (0 keeps the picture, 255
// replaces it). A pair is written when either pixel's alpha is not 0.
using CompositeAlphaRowFn = void (*)(BYTE* frame, const BYTE* layer, size_t rowPixels, size_t first,
                                     size_t end);

// Called through the process's KernelTable (kernel_table.h), whose tiers give the same bytes.
void CompositeKeyedRow(BYTE* frame, const BYTE* layer, size_t rowPixels, size_t first, size_t end,
                       DWORD key, LONG opacity);
void CompositeAlphaRow(BYTE* frame, const BYTE* layer, size_t rowPixels, size_t first, size_t end);
