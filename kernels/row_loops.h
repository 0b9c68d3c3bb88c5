// Shared loop shapes of the pixel kernels: the split of a row between a vector kernel and its
// scalar twin, and the row walks of the multi-row entry points. Header-only templates; every
// instantiation takes lambdas local to one translation unit, so code built for one instruction set
// never leaks into another.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/win32/types.h"

// Runs `vector(bulk)` on the largest multiple of kStep items that still leaves kReadAhead items
// after it (a vector step that reads beyond its own items needs them), then `scalar(bulk)` on items
// [bulk, count). Every vector variant handles its row tails through this one function.
template <size_t kStep, size_t kReadAhead = 0, typename Vector, typename Scalar>
inline void SplitRow(size_t count, Vector vector, Scalar scalar) {
    const size_t bulk = count > kReadAhead ? (count - kReadAhead) / kStep * kStep : 0;
    if (bulk != 0) vector(bulk);
    if (bulk != count) scalar(bulk);
}

// The number of rows from src to srcEnd in steps of srcStride, or 0 when srcEnd is not src plus a
// whole, non-negative number of strides (a walk that would never meet srcEnd).
// static: every translation unit keeps its own copy, so the linker never picks one compiled for a
// wider instruction set than the caller's.
static inline size_t RowsUntil(const void* src, const void* srcEnd, LONG srcStride) {
    const ptrdiff_t span = static_cast<const BYTE*>(srcEnd) - static_cast<const BYTE*>(src);
    if (srcStride == 0 || span % srcStride != 0 || span / srcStride < 0) return 0;
    return static_cast<size_t>(span / srcStride);
}

// Calls row(src, dst) for `rows` rows, advancing by the strides (which may be negative).
template <typename Row>
inline void ForEachRow(const void* src, void* dst, size_t rows, ptrdiff_t srcStride,
                       ptrdiff_t dstStride, Row row) {
    const BYTE* s = static_cast<const BYTE*>(src);
    BYTE* d = static_cast<BYTE*>(dst);
    for (size_t i = 0; i < rows; ++i, s += srcStride, d += dstStride) row(s, d);
}
