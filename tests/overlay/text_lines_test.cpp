// CountLines and LongestLine: lines split at "\n", counted in characters of the code page.
#include <gtest/gtest.h>

#include <cstdlib>

#include "overlay/text_lines.h"

namespace {

TEST(TextLines, CountAndLongestLine) {
    struct Case {
        std::string text;
        int32_t lines;
        std::string longest;
    } cases[] = {
        {"", 1, ""},
        {"a", 1, "a"},
        {"a\nb", 2, "b"},  // equal lengths: a last line without "\n" wins the tie
        {"a\n", 1, "a"},
        {"a\n\nb", 3, "b"},
        {"\n", 1, "\n"},  // every line empty: the whole text
        {"\n\n\n", 3, "\n\n\n"},
        {"abc\nde\nfgh", 3, "fgh"},  // the last line ties and wins
        {"abc\nde\nfg", 3, "abc"},
        {"ab\nabc\nxyz\n", 3, "abc"},  // the first of equally long lines ending in "\n"
        {"x\n1234\n12", 3, "1234"},    // lines of 1, 4 and 2 characters
        // UTF-8: characters, not bytes. "한글" is 2 characters in 6 bytes.
        {"\xED\x95\x9C\xEA\xB8\x80\nabc", 2, "abc"},
        {"abc\n\xED\x95\x9C\xEA\xB8\x80\xEA\xB8\x80\xEA\xB8\x80", 2,
         "\xED\x95\x9C\xEA\xB8\x80\xEA\xB8\x80\xEA\xB8\x80"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CountLines(c.text), c.lines) << ::testing::PrintToString(c.text);
        EXPECT_EQ(LongestLine(c.text), c.longest) << ::testing::PrintToString(c.text);
    }
}

TEST(TextLines, DoubleByteCodePageCountsCharacters) {
    setenv("QX_ACP", "CP949", 1);
    // "한글" (4 bytes, 2 characters) against "abc" (3 characters).
    EXPECT_EQ(LongestLine("\xC7\xD1\xB1\xDB\nabc"), "abc");
    EXPECT_EQ(LongestLine("\xC7\xD1\xB1\xDB\xC7\xD1\xB1\xDB\nabc"),
              "\xC7\xD1\xB1\xDB\xC7\xD1\xB1\xDB");
    EXPECT_EQ(CountLines("\xC7\xD1\n\xB1\xDB"), 2);
    // A lead byte before "\n" is no double-byte character: the "\n" still separates.
    EXPECT_EQ(CountLines("\xC7\n\xC7"), 2);
    unsetenv("QX_ACP");
}

}  // namespace
