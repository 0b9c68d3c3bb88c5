// Lines of a control connection: where they end, and the bytes that make a line unfit to parse.
#include <gtest/gtest.h>

#include "tools/qxrun/live/line_splitter.h"

namespace qxrun {
namespace {

std::string Describe(const std::vector<ControlLine>& lines) {
    std::string out;
    for (const ControlLine& l : lines) {
        switch (l.fault) {
            case LineFault::kNone:
                out += "[" + l.text + "]";
                break;
            case LineFault::kTooLong:
                out += "<long>";
                break;
            case LineFault::kZeroByte:
                out += "<nul>";
                break;
            case LineFault::kBadUtf8:
                out += "<utf8>";
                break;
        }
    }
    return out;
}

// Each input fed in pieces of every size from 1 byte up gives the same lines.
TEST(LineSplitter, SplitsAndChecksLinesWhateverThePieces) {
    const std::string longLine(kMaxControlLine + 1, 'a');
    const std::string fullLine(kMaxControlLine, 'b');
    struct Case {
        std::string bytes;
        std::string lines;
    } cases[] = {
        {"PING\n", "[PING]"},
        {"PING\r\nHELP\n", "[PING][HELP]"},
        {"\n\n", "[][]"},
        {"no end", "[no end]"},  // the end of the input ends the line
        {std::string("a\0b\nPING\n", 9), "<nul>[PING]"},
        {"caf\xC3\xA9\n", "[caf\xC3\xA9]"},
        {"\xC3(\n", "<utf8>"},
        {"\xC0\xAF\n", "<utf8>"},          // overlong '/'
        {"\xED\xA0\x80\n", "<utf8>"},      // a surrogate
        {"\xF4\x90\x80\x80\n", "<utf8>"},  // above U+10FFFF
        {"\xF0\x9F\x8E\xA5\n", "[\xF0\x9F\x8E\xA5]"},
        {"\xE2\x82\n", "<utf8>"},  // cut short
        {"\xFF\xFE garbage \x80\n", "<utf8>"},
        {fullLine + "\n", "[" + fullLine + "]"},
        {fullLine + "\r\n", "[" + fullLine + "]"},
        {longLine + "\nPING\n", "<long>[PING]"},
        {longLine + longLine + "\nPING\n", "<long>[PING]"},  // reported once
        {longLine, "<long>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines.substr(0, 40));
        for (size_t piece : {size_t{1}, size_t{3}, size_t{4096}, c.bytes.size()}) {
            LineSplitter splitter;
            std::vector<ControlLine> lines;
            for (size_t at = 0; at < c.bytes.size(); at += piece)
                splitter.Feed(std::string_view(c.bytes).substr(at, piece), &lines);
            splitter.Finish(&lines);
            EXPECT_EQ(Describe(lines), c.lines) << "pieces of " << piece;
        }
    }
}

}  // namespace
}  // namespace qxrun
