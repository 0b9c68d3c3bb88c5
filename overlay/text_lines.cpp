#include "overlay/text_lines.h"

#include <vector>

#include "platform/gdi/winuser.h"

namespace {

// Where each character of `text` starts, in the process's code page, with text.size() last.
std::vector<size_t> CharacterStarts(const std::string& text) {
    std::vector<size_t> starts;
    const char* begin = text.c_str();
    size_t at = 0;
    while (at < text.size()) {
        starts.push_back(at);
        const size_t next = size_t(CharNextA(begin + at) - begin);
        at = next > at ? next : at + 1;  // a zero byte inside the text is one character
    }
    starts.push_back(text.size());
    return starts;
}

}  // namespace

int32_t CountLines(const std::string& text) {
    const std::vector<size_t> starts = CharacterStarts(text);
    int64_t lines = 0;
    bool afterLast = false;  // characters follow the last "\n"
    for (size_t i = 0; i + 1 < starts.size(); ++i) {
        const bool newline = starts[i + 1] - starts[i] == 1 && text[starts[i]] == '\n';
        if (newline) ++lines;
        afterLast = !newline;
    }
    if (lines == 0) return 1;
    if (afterLast) ++lines;
    return int32_t(std::min<int64_t>(lines, INT32_MAX));
}

std::string LongestLine(const std::string& text) {
    const std::vector<size_t> starts = CharacterStarts(text);
    std::string result = text;
    size_t best = 0;
    size_t lineStart = 0;  // byte where the current line starts
    size_t lineChars = 0;  // its characters so far
    bool sawNewline = false;
    for (size_t i = 0; i + 1 < starts.size(); ++i) {
        if (starts[i + 1] - starts[i] == 1 && text[starts[i]] == '\n') {
            if (lineChars > best) {
                best = lineChars;
                result = text.substr(lineStart, starts[i] - lineStart);
            }
            sawNewline = true;
            lineStart = starts[i + 1];
            lineChars = 0;
        } else {
            ++lineChars;
        }
    }
    if (sawNewline && lineChars > 0 && lineChars >= best) result = text.substr(lineStart);
    return result;
}
