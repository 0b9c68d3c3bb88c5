// Measuring multi-line text: lines are separated by "\n", and the text is walked character by
// character in the process's 8-bit code page, so a byte inside a double-byte character is never
// taken for a separator.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The number of lines: every "\n", plus one when characters follow the last; at least 1.
int32_t CountLines(const std::string& text);

// The line with the most characters (the "\n" not counted): the first of equally long lines ending
// in "\n", but a last line without "\n" wins a tie. The whole text when it has no "\n" or when
// every line is empty.
std::string LongestLine(const std::string& text);

// The first `count` characters of `text` (all of it when it is shorter).
std::string FirstCharacters(const std::string& text, size_t count);
