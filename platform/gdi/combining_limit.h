// The longest run of combining marks drawn on one base character. Shaping a run of marks costs
// time quadratic in its length (each mark is placed against the marks before it), so a text of a
// letter followed by thousands of marks would hold the caller for seconds. Marks past the limit
// are dropped before measuring and drawing; 30 is the stream-safe limit of Unicode (UAX #15), the
// longest run any real text needs.
#pragma once

#include <cstddef>
#include <string>

namespace qxgdi {

constexpr size_t kMaxCombiningRun = 30;

// Drops every combining mark (canonical combining class other than 0) that follows
// kMaxCombiningRun others without a character of class 0 between them.
void LimitCombiningRuns(std::u32string& text);

}  // namespace qxgdi
