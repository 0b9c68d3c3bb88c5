// Text given to the ...A calls is in the process's 8-bit code page: UTF-8 unless QX_ACP names
// another one (CP949, CP1252, ...), which iconv decodes.
#pragma once

#include <cstddef>
#include <string>

namespace qxgdi {

// The code points of `length` bytes of `text`; each invalid or incomplete sequence becomes one
// U+FFFD and decoding goes on after it. A code page iconv does not know falls back to UTF-8.
std::u32string DecodeAnsi(const char* text, size_t length);

// Decoding by an explicit code page name ("" or "UTF-8" for UTF-8): what DecodeAnsi uses.
std::u32string DecodeCodePage(const std::string& codePage, const char* text, size_t length);

// The byte length (1 or more) of the character that starts at text[0] in `codePage`, never more
// than `length`: UTF-8 sequences, the double-byte characters of code pages 932, 936, 949 and
// 950 (a lead byte with a valid trail byte), otherwise one byte.
size_t CharLength(const std::string& codePage, const char* text, size_t length);

// The code page QX_ACP names ("" for the default, UTF-8).
std::string AnsiCodePage();

}  // namespace qxgdi
