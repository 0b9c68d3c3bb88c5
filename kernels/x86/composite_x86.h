// The vector tiers of the fused compositing rows (kernels/composite_rows.h). SSE2 is the x86_64
// baseline; the AVX2 functions may only run when DetectAvx2() is true, the AVX512 ones only when
// DetectAvx512() is true. Each gives the same bytes as its scalar twin in kernels/c/.
#pragma once

#include <cstddef>

#include "kernels/prepared_blocks.h"
#include "platform/win32/types.h"

void CompositeKeyedRow_SSE2(BYTE* frame, const BYTE* layer, size_t rowPixels, size_t first,
                            size_t end, DWORD key, LONG opacity);
void CompositeAlphaRow_SSE2(BYTE* frame, const BYTE* layer, size_t rowPixels, size_t first,
                            size_t end);
// The prepared-block row (kernels/prepared_blocks.h) in quarters of eight pixels as words: the
// picture's conversion, one multiply per channel and the conversion back, stored into the pairs
// each block writes.
void CompositePreparedRow_SSE2(BYTE* frame, size_t rowPixels, const PreparedBlock* blocks,
                               const PreparedBlockPlace* places, size_t count);
// In registers, sixteen pixels a block: the conversions' AVX2 steps, the key and blends, and the
// write-back under a lane mask of the pairs written.
void CompositeKeyedRow_AVX2(BYTE* frame, const BYTE* layer, size_t rowPixels, size_t first,
                            size_t end, DWORD key, LONG opacity);
void CompositeAlphaRow_AVX2(BYTE* frame, const BYTE* layer, size_t rowPixels, size_t first,
                            size_t end);
// The prepared-block row (kernels/prepared_blocks.h) in registers, sixteen pixels a half block as
// words: the picture's conversion, one multiply per channel and the conversion back, stored into
// the pairs each block writes.
void CompositePreparedRow_AVX2(BYTE* frame, size_t rowPixels, const PreparedBlock* blocks,
                               const PreparedBlockPlace* places, size_t count);
// In registers: the conversions' AVX-512 steps, the key and blends, and the write-back under an
// opmask of the pairs written, with no buffer.
void CompositeKeyedRow_AVX512(BYTE* frame, const BYTE* layer, size_t rowPixels, size_t first,
                              size_t end, DWORD key, LONG opacity);
void CompositeAlphaRow_AVX512(BYTE* frame, const BYTE* layer, size_t rowPixels, size_t first,
                              size_t end);
// The prepared-block row (kernels/prepared_blocks.h): the picture to words, the blend in word
// lanes, the conversion back from words, stored under each block's pair mask.
void CompositePreparedRow_AVX512(BYTE* frame, size_t rowPixels, const PreparedBlock* blocks,
                                 const PreparedBlockPlace* places, size_t count);
