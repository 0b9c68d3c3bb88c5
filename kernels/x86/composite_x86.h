// The vector tiers of the fused compositing rows (kernels/composite_rows.h). SSE2 is the x86_64
// baseline; the AVX2 functions may only run when DetectAvx2() is true, the AVX512 ones only when
// DetectAvx512() is true. Each gives the same bytes as its scalar twin in kernels/c/.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kernels/prepared_blocks.h"
#include "platform/win32/types.h"

void CompositeKeyedRow_SSE2(BYTE* frame, const BYTE* layer, size_t rowPixels, size_t first,
                            size_t end, DWORD key, LONG opacity);
void CompositeAlphaRow_SSE2(BYTE* frame, const BYTE* layer, size_t rowPixels, size_t first,
                            size_t end);
// The prepared-block rows (kernels/prepared_blocks.h) in quarters of eight pixels as words: the
// picture's conversion, one multiply per channel and the conversion back, stored into the pairs
// each block writes.
void CompositePreparedRows_SSE2(const PreparedRow* rows, size_t rowCount, size_t rowPixels);
// In registers, sixteen pixels a block: the conversions' AVX2 steps, the key and blends, and the
// write-back under a lane mask of the pairs written.
void CompositeKeyedRow_AVX2(BYTE* frame, const BYTE* layer, size_t rowPixels, size_t first,
                            size_t end, DWORD key, LONG opacity);
void CompositeAlphaRow_AVX2(BYTE* frame, const BYTE* layer, size_t rowPixels, size_t first,
                            size_t end);
// The prepared-block rows (kernels/prepared_blocks.h) in registers, one window of sixteen pixels
// as words: the picture's conversion, one multiply per channel and the conversion back, stored
// into the pairs each block writes.
void CompositePreparedRows_AVX2(const PreparedRow* rows, size_t rowCount, size_t rowPixels);
// The weighted row (kernels/weighted_rows.h), sixteen pixels a block as words: the picture's
// conversion, one multiply per channel and the conversion back, stored into the pairs written.
void CompositeWeightedRow_AVX2(BYTE* frame, const uint16_t* colour, const uint16_t* redWeight,
                               size_t rowPixels, size_t first, size_t end);
// In registers: the conversions' AVX-512 steps, the key and blends, and the write-back under an
// opmask of the pairs written, with no buffer.
void CompositeKeyedRow_AVX512(BYTE* frame, const BYTE* layer, size_t rowPixels, size_t first,
                              size_t end, DWORD key, LONG opacity);
void CompositeAlphaRow_AVX512(BYTE* frame, const BYTE* layer, size_t rowPixels, size_t first,
                              size_t end);
// The prepared-block rows (kernels/prepared_blocks.h), two windows of sixteen pixels to a
// register: the picture to words, the blend in word lanes, the conversion back from words, each
// half stored under its window's pair mask.
void CompositePreparedRows_AVX512(const PreparedRow* rows, size_t rowCount, size_t rowPixels);
// The weighted row (kernels/weighted_rows.h), 32 pixels a block: the picture to words, one high
// multiply per channel, the words back to YUY2, stored under an opmask of the pairs written.
void CompositeWeightedRow_AVX512(BYTE* frame, const uint16_t* colour, const uint16_t* redWeight,
                                 size_t rowPixels, size_t first, size_t end);
