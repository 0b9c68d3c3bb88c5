#include "overlay/text_lines.h"

#include <algorithm>

#include "platform/gdi/winuser.h"

namespace {

// Where the character after the one at `at` starts, in the process's code page. A byte below
// 0x80 at the start of a character is that whole character in every ANSI code page (lead bytes
// of double-byte characters are 0x81 and above), so only other bytes ask CharNextA. A zero byte
// inside the text is one character.
size_t NextCharacter(const std::string& text, size_t at) {
    if (static_cast<unsigned char>(text[at]) < 0x80) return at + 1;
    const char* begin = text.c_str();
    const size_t next = size_t(CharNextA(begin + at) - begin);
    return next > at ? std::min(next, text.size()) : at + 1;
}

// Calls visit(start, end, chars) for each line: the bytes [start, end) before its "\n" (or the
// text's end) and its count of characters; `last` tells whether the line ends the text without
// a "\n".
template <typename Visit>
void ForEachLine(const std::string& text, Visit visit) {
    size_t lineStart = 0, chars = 0;
    for (size_t at = 0; at < text.size();) {
        const size_t next = NextCharacter(text, at);
        if (next == at + 1 && text[at] == '\n') {
            visit(lineStart, at, chars, false);
            lineStart = next;
            chars = 0;
        } else {
            ++chars;
        }
        at = next;
    }
    visit(lineStart, text.size(), chars, true);
}

}  // namespace

int32_t CountLines(const std::string& text) {
    int64_t lines = 0;
    bool afterLast = false;  // characters follow the last "\n"
    ForEachLine(text, [&](size_t, size_t, size_t chars, bool last) {
        if (!last) {
            ++lines;
        } else {
            afterLast = chars > 0;
        }
    });
    if (lines == 0) return 1;
    if (afterLast) ++lines;
    return int32_t(std::min<int64_t>(lines, INT32_MAX));
}

std::string LongestLine(const std::string& text) {
    size_t bestStart = 0, bestEnd = text.size(), best = 0;
    bool sawNewline = false;
    ForEachLine(text, [&](size_t start, size_t end, size_t chars, bool last) {
        if (!last) {
            sawNewline = true;
            if (chars > best) best = chars, bestStart = start, bestEnd = end;
        } else if (sawNewline && chars > 0 && chars >= best) {
            bestStart = start, bestEnd = end;
        }
    });
    return text.substr(bestStart, bestEnd - bestStart);
}

std::string FirstCharacters(const std::string& text, size_t count) {
    size_t at = 0;
    for (size_t i = 0; i < count && at < text.size(); ++i) at = NextCharacter(text, at);
    return text.substr(0, at);
}
