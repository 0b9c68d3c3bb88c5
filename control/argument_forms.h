// The readable argument forms of the control language: integers, floats, booleans, colours,
// strings and fonts, parsed from tokens and printed back in the same form.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win32/gdi_types.h"
#include "platform/win32/types.h"

namespace qxcontrol {

// One word of a control line. `quoted` tokens came in double quotes (escapes already resolved).
struct Token {
    std::string text;
    bool quoted = false;
};

// Splits a line into tokens: bare words and "quoted strings" with the escapes \" \\ \n \t \r
// \xHH. Outside quotes, '#' starts a comment at the start of the line or when a blank follows
// it ("ClearDrawing # done"); "#FF8000" is a word. "" or the reason the line cannot be split.
std::string Tokenize(std::string_view line, std::vector<Token>* tokens);

// Each parser returns "" on success or what is wrong with the token (without its position).
// Integers: decimal or 0x hexadecimal, within 32 bits signed.
std::string ParseInt(const Token& token, int32_t* value);
// Floats: decimal, finite.
std::string ParseFloat(const Token& token, float* value);
// Booleans: true/false, 1/0, on/off, yes/no.
std::string ParseBool(const Token& token, bool* value);
// Colours: #RRGGBB, 0x00BBGGRR (the COLORREF as is), a decimal COLORREF, a name (red, white ...),
// or none (0xFF000000: no background or no outline).
std::string ParseColor(const Token& token, COLORREF* value);
// Fonts: "Face" height [bold] [italic] [underline] [strikeout] [key=value ...]; keys weight,
// width, escapement, orientation, charset, quality (a number or default, draft, proof,
// nonantialiased, antialiased, cleartype), outprecision, clipprecision, pitch.
std::string ParseFont(const std::vector<Token>& tokens, LOGFONTA* font);

std::string FormatColor(COLORREF color);
std::string QuoteString(std::string_view text);
std::string FormatFont(const LOGFONTA& font);

// The known name closest to `word` (case-insensitive edit distance), or "" when none is close.
std::string ClosestName(std::string_view word, const std::vector<std::string>& names);

}  // namespace qxcontrol
