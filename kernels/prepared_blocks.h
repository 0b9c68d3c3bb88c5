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

// Windows of sixteen pixels: the rows that work on eight pairs at a time (AVX2, AVX-512) cover a
// block's written pairs with one window from its first written pair (no further than the block's
// last eight pairs) where that holds them all, else with the block's two halves, which do not
// overlap.
constexpr size_t kWindowPairs = 8;

// Where a prepared block lies in its row, which of its pairs it writes and its windows.
struct PreparedBlockPlace {
    uint32_t column = 0;  // the block's first pixel, a multiple of kBlockPixels
    uint16_t pairs = 0;   // bit k: pair k holds a pixel with alpha other than 0
    uint8_t pixels = 0;   // the block's pixels: kBlockPixels, fewer (even) at the row end
    uint8_t opaque = 0;   // 1: every pixel has alpha 255, so the result needs no picture
    uint8_t windows = 0;  // 1 or 2
    // Window w covers the pairs from windowStart[w] on (lane k: pair windowStart[w] + k). Bits of
    // windowLanes[w]: 0-7 the lanes written; 8-15 the lanes whose pair is read, the written ones
    // unless the block is opaque; 16-23 the lanes whose next pair is read, the read ones less the
    // row's last pair, which is its own chroma neighbour. A second window that is not there has
    // no lanes.
    uint8_t windowStart[2] = {};
    uint32_t windowLanes[2] = {};
};

// Prepares the block of a BGRA layer row (alpha in the fourth byte) that starts at `column`, a
// multiple of kBlockPixels: the row's whole pairs, rowPixels & ~1 of them, are what a frame row
// of rowPixels has, and the block's windows know where that row ends. False, with nothing to
// keep, when no pixel of the block has alpha or the column lies past the row.
bool PrepareAlphaBlock(const BYTE* layerRow, size_t rowPixels, size_t column, PreparedBlock& block,
                       PreparedBlockPlace& place);

// A frame row and the `count` blocks prepared from the layer row over it.
struct PreparedRow {
    BYTE* frame;  // YUY2
    const PreparedBlock* blocks;
    const PreparedBlockPlace* places;
    size_t count;
};

// Composites each row's blocks onto its frame row (rowPixels wide, as the places were prepared
// for): only the pairs the blocks write are stored; of the frame, the pairs of each block and the
// pair after it (the last pixel's chroma neighbour) are read. The rows are distinct frame rows, in
// any order. Several rows in one call let a tier carry its work across rows: a sparse drawing's
// row holds a few blocks, too few to keep a vector unit busy on their own.
using CompositePreparedRowsFn = void (*)(const PreparedRow* rows, size_t rowCount,
                                         size_t rowPixels);

// Called through the process's KernelTable (kernel_table.h), whose tiers give the same bytes.
void CompositePreparedRows(const PreparedRow* rows, size_t rowCount, size_t rowPixels);
