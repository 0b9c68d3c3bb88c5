// Prepared blocks: a layer with per-pixel alpha that changes far less often than the frames it is
// blended onto (the drawing canvas), kept as the 32-pixel blocks of each row that hold coverage,
// each in the form the blend computes with: the colour already weighted by its alpha, and the
// alpha, as planes. Compositing a row then reads only its covered blocks, one after the other,
// and spends per pixel the picture's conversion, one multiply per channel and the conversion back.
//
// The result equals CompositeAlphaRow over the layer row the blocks were prepared from, byte for
// byte: the source-alpha blend of picture channel d with layer channel c at alpha a,
//   d + ((c a) >> 8) - ((d a) >> 8)   (a = 1..254; a = 0 keeps d; a = 255 takes c),
// is d + weighted - ((d weight) >> 8) with weighted = (c a) >> 8 and weight = a, or weighted = c
// and weight = 256 where a = 255; it never leaves 0..255 (d - ((d w) >> 8) >= 0, and the sum is
// largest, 255, at d = c = 255), so neither form clamps.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/win32/types.h"

constexpr size_t kBlockPixels = 32;

// One block's pixels as planes; pixels past the block's end are 0.
struct alignas(64) PreparedBlock {
    BYTE weightedB[kBlockPixels];  // (c * a) >> 8, or c itself where a = 255
    BYTE weightedG[kBlockPixels];
    BYTE weightedR[kBlockPixels];
    BYTE alpha[kBlockPixels];  // a; 255 stands for the weight 256
};

// Where a prepared block lies in its row and which of its pairs it writes.
struct PreparedBlockPlace {
    uint32_t column = 0;  // the block's first pixel, a multiple of kBlockPixels
    uint16_t pairs = 0;   // bit k: pair k holds a pixel with alpha other than 0
    uint8_t pixels = 0;   // the block's pixels: kBlockPixels, fewer (even) at the row end
    uint8_t opaque = 0;   // 1: every pixel has alpha 255, so the result needs no picture
};

// Prepares the block of a BGRA layer row (alpha in the fourth byte) that starts at `column`, a
// multiple of kBlockPixels: the row's whole pairs, rowPixels & ~1 of them, are what a frame row
// of rowPixels has. False, with nothing to keep, when no pixel of the block has alpha or the
// column lies past the row.
bool PrepareAlphaBlock(const BYTE* layerRow, size_t rowPixels, size_t column, PreparedBlock& block,
                       PreparedBlockPlace& place);

// Composites `count` blocks prepared from one layer row onto the frame row (YUY2, rowPixels wide,
// rowPixels even) under that layer row: only the pairs the blocks write are stored; of the frame,
// the pairs of each block and the pair after it (the last pixel's chroma neighbour) are read.
// The places must be as PrepareAlphaBlock made them for this rowPixels.
using CompositePreparedRowFn = void (*)(BYTE* frame, size_t rowPixels, const PreparedBlock* blocks,
                                        const PreparedBlockPlace* places, size_t count);

// Called through the process's KernelTable (kernel_table.h), whose tiers give the same bytes.
void CompositePreparedRow(BYTE* frame, size_t rowPixels, const PreparedBlock* blocks,
                          const PreparedBlockPlace* places, size_t count);
