// The scalar fused compositing rows (the reference of their vector twins) and the pair pieces the
// SSE2 tier uses for its tails.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kernels/composite_row_loop.h"
#include "kernels/prepared_blocks.h"
#include "platform/win32/types.h"

void CompositeKeyedRow_C(BYTE* frame, const BYTE* layer, size_t rowPixels, size_t first, size_t end,
                         DWORD key, LONG opacity);
void CompositeAlphaRow_C(BYTE* frame, const BYTE* layer, size_t rowPixels, size_t first,
                         size_t end);
void CompositePreparedRows_C(const PreparedRow* rows, size_t rowCount, size_t rowPixels);
void CompositeWeightedRow_C(BYTE* frame, const uint16_t* colour, const uint16_t* redWeight,
                            size_t rowPixels, size_t first, size_t end);

// Which of `pairs` layer pixel pairs hold a pixel other than key / a pixel with alpha not 0.
composite_loop::PairCoverage KeyedPairCoverage_C(const BYTE* layer, size_t pairs, DWORD key);
composite_loop::PairCoverage AlphaPairCoverage_C(const BYTE* layer, size_t pairs);
// Stores the macropixels of yuy2 into frame where the layer writes the pair.
void MergeKeyedPairs_C(BYTE* frame, const BYTE* yuy2, const BYTE* layer, size_t pairs, DWORD key);
void MergeAlphaPairs_C(BYTE* frame, const BYTE* yuy2, const BYTE* layer, size_t pairs);
