// Decoding 8-bit text: UTF-8 by default, other code pages through iconv, U+FFFD for bad bytes.
#include <gtest/gtest.h>

#include "platform/gdi/text_decode.h"

namespace {

using qxgdi::DecodeCodePage;

TEST(TextDecode, CodePagesAndInvalidSequences) {
    struct Case {
        const char* codePage;
        std::string bytes;
        std::u32string expected;
    } cases[] = {
        {"", "", U""},
        {"", "A\nb", U"A\nb"},
        {"", "\xED\x95\x9C\xEA\xB8\x80", U"\uD55C\uAE00"},  // 한글
        {"", "\xF0\x9F\x98\x80", U"\U0001F600"},            // four bytes
        {"",
         "a\xFF"
         "b",
         U"a\uFFFDb"},            // never a lead byte
        {"", "\xC3", U"\uFFFD"},  // cut short at the end
        {"",
         "\xE2\x82"
         "A",
         U"\uFFFDA"},                                              // cut short before ASCII
        {"", "\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},               // a surrogate
        {"", "\xC0\xAF", U"\uFFFD\uFFFD"},                         // overlong
        {"", "\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"},     // beyond U+10FFFF
        {"", std::string("a\0b", 3), std::u32string(U"a\0b", 3)},  // a zero is a character
        {"CP949", "\xC7\xD1\xB1\xDB", U"\uD55C\uAE00"},            // 한글
        {"CP949", "\xC7\n", U"\uFFFD\n"},                          // a lead byte alone
        {"CP949", "A\xC7", U"A\uFFFD"},                            // incomplete at the end
        {"CP1252", "\x80\xE9", U"\u20AC\u00E9"},
        {"CP1252", "\x81", U"\uFFFD"},                    // undefined in CP1252
        {"NO-SUCH-CODEPAGE", "\xED\x95\x9C", U"\uD55C"},  // unknown: UTF-8
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DecodeCodePage(c.codePage, c.bytes.data(), c.bytes.size()), c.expected)
            << c.codePage << " " << ::testing::PrintToString(c.bytes);
    }
}

TEST(TextDecode, NeverReadsPastTheLength) {
    // The bytes after the length would complete the sequence; they must not be looked at.
    const char bytes[] = "\xED\x95\x9C";
    EXPECT_EQ(DecodeCodePage("", bytes, 2), U"\uFFFD");
    EXPECT_EQ(DecodeCodePage("CP949", "\xC7\xD1", 1), U"\uFFFD");
}

}  // namespace
