// RowSpan: columns first..last (inclusive) of one row, the one shape in which a layer says which
// columns of a row it may cover: a prepared image's non-key columns, the drawing canvas's row
// bounds and changed columns, and what a compositor is handed as a layer's coverage.
#pragma once

#include <cstdint>

struct RowSpan {
    int32_t first = 0;  // a span without columns holds first = 0, last = -1
    int32_t last = -1;
    bool Empty() const { return last < first; }
    // One past the last column.
    int32_t End() const { return last + 1; }
};
