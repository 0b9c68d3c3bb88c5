// Weighted rows: a keyed image blended at a constant opacity of 1..255 that changes far less often
// than the frames it is drawn on, kept in the form its blend computes with. The keyed row blends
// each picture channel d with the layer's c at opacity a as
//   d + ((c a) >> 8) - ((d a) >> 8),   and keeps d where the layer holds the key;
// with weighted = (c a) >> 8 and weight = a (both 0 at the key) that is, for every pixel,
//   d + weighted - ((d weight) >> 8),
// which never leaves 0..255 (d - ((d w) >> 8) >= 0, and the sum is largest, 255, at d = c = 255),
// so nothing clamps. Prepared once, a frame spends per pixel the picture's conversion, one multiply
// per channel and the conversion back, and no key comparison or channel gather.
//
// A weighted row is two planes of 16-bit words, one word per pixel in pixel order:
//   colour      weighted B | weighted G << 8
//   redWeight   weighted R | weight << 8
// A pixel with weight 0 is left out (the key); a pair is written when either pixel has a weight.
// (The prepared blocks of prepared_blocks.h cannot hold an image at opacity 255: their alpha 255
// stands for the weight 256, which an image takes only at opacity 0, where it is copied.)
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/win32/types.h"

// Prepares `pixels` BGRA pixels of a keyed layer row at opacity 1..255: every pixel equal to key
// (all 32 bits) gets weight 0, every other one the weight opacity.
void PrepareWeightedRow(const BYTE* layer, size_t pixels, DWORD key, LONG opacity, uint16_t* colour,
                        uint16_t* redWeight);

// Composites a weighted row onto a frame row, as CompositeKeyedRow (composite_rows.h) does with the
// layer row it was prepared from at its opacity, byte for byte, with the same arguments: frame the
// region's row at its column 0, colour and redWeight the planes at the same column, rowPixels the
// region's width (even), [first, end) the pixels to process, widened to whole pairs and cut at
// rowPixels. Only pairs in [first, end) are written and only their words read; of the frame, the
// pair right after them is read too, as the conversion's chroma neighbour.
using CompositeWeightedRowFn = void (*)(BYTE* frame, const uint16_t* colour,
                                        const uint16_t* redWeight, size_t rowPixels, size_t first,
                                        size_t end);

// Called through the process's KernelTable (kernel_table.h), whose tiers give the same bytes.
void CompositeWeightedRow(BYTE* frame, const uint16_t* colour, const uint16_t* redWeight,
                          size_t rowPixels, size_t first, size_t end);
