/*
 * Turns the words of a control command line into typed values and back. Tokenize splits a line
 * into bare words and double-quoted strings with escapes. ParseInt, ParseFloat, ParseBool,
 * ParseColor and ParseFont convert tokens into values. Each of them returns an empty string on
 * success and an error message otherwise, and writes its output only on success. FormatColor,
 * QuoteString and FormatFont produce text in the forms those parsers take. ClosestName offers a
 * near match for a misspelled name.
 */
#include "control/argument_forms.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace qxcontrol {
namespace {

// Values are COLORREFs, laid out as 0x00BBGGRR, so "red" is 0x000000FF. "none" is the only entry
// with a nonzero top byte, so it cannot equal any RGB colour.
struct NamedColor {
    const char* name;
    COLORREF value;
};
// Names are lowercase because ParseColor lowers its input before comparing. "gray" and "grey" give
// the same value.
constexpr NamedColor kColors[] = {
    {"black", 0x00000000}, {"white", 0x00FFFFFF},  {"red", 0x000000FF},    {"green", 0x0000FF00},
    {"blue", 0x00FF0000},  {"yellow", 0x0000FFFF}, {"cyan", 0x00FFFF00},   {"magenta", 0x00FF00FF},
    {"gray", 0x00808080},  {"grey", 0x00808080},   {"orange", 0x0000A5FF}, {"none", 0xFF000000},
};

struct NamedQuality {
    const char* name;
    BYTE value;
};
// ParseFont stores these values in lfQuality when the option quality=<name> matches, after
// lowering.
constexpr NamedQuality kQualities[] = {{"default", 0},        {"draft", 1},       {"proof", 2},
                                       {"nonantialiased", 3}, {"antialiased", 4}, {"cleartype", 5}};

// The cast to unsigned char keeps std::tolower away from negative char values, which it does not
// accept.
std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Returns -1 for anything that is not a hex digit. ParseUnsigned32 also rejects digits at or above
// its base, so "1a" fails as a decimal number.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// An unsigned number, decimal or 0x hex, whole token, at most 0xFFFFFFFF.
bool ParseUnsigned32(std::string_view text, uint64_t* value) {
    // The prefix is taken only when at least one digit follows, so a bare "0x" is read as decimal
    // and fails at the 'x'. No sign is accepted. Checking after each digit keeps v at or below
    // 0xFFFFFFFF before the next multiply, so v * 16 + 15 cannot wrap a uint64_t. For example,
    // "0x100000000" fails on its ninth digit.
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    if (text.empty()) return false;
    uint64_t v = 0;
    for (char c : text) {
        const int d = HexDigit(c);
        if (d < 0 || d >= base) return false;
        v = v * base + uint64_t(d);
        if (v > 0xFFFFFFFFull) return false;
    }
    *value = v;
    return true;
}

// Used in error messages. A quoted token is shown with its escapes restored, and a bare word is
// shown inside plain quotes.
std::string Quoted(const Token& t) {
    return t.quoted ? QuoteString(t.text) : "\"" + t.text + "\"";
}

}  // namespace

// Returns an empty string on success or an error message. The only blanks are space, tab and CR.
// On error, tokens keeps the words read so far.
std::string Tokenize(std::string_view line, std::vector<Token>* tokens) {
    tokens->clear();
    size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
            continue;
        }
        // A comment starts with '#' at the start of the line or before a blank; "#RRGGBB" is a
        // word.
        if (c == '#' && (tokens->empty() || i + 1 == line.size() || line[i + 1] == ' ' ||
                         line[i + 1] == '\t' || line[i + 1] == '\r')) {
            // The rest of the line is ignored. For example, "color #ff0000" keeps '#ff0000' as a
            // word, but "x # note" stops at the '#'. A '#' that comes first on the line starts a
            // comment even when text follows it directly.
            break;
        }
        Token token;
        // A bare word runs to the next blank. A quote inside it is an error rather than the start
        // of a string.
        if (c != '"') {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') {
                if (line[i] == '"')
                    return "stray quote inside the word starting \"" + token.text + "\"";
                token.text.push_back(line[i++]);
            }
            tokens->push_back(std::move(token));
            continue;
        }
        // The opening quote is skipped. Only the escapes in the switch below are known, which are
        // the ones QuoteString writes.
        token.quoted = true;
        ++i;
        for (;;) {
            if (i >= line.size()) return "string has no closing quote";
            const char s = line[i++];
            if (s == '"') break;
            if (s != '\\') {
                token.text.push_back(s);
                continue;
            }
            if (i >= line.size()) return "string ends in a lone backslash";
            const char e = line[i++];
            switch (e) {
                case '"':
                    token.text.push_back('"');
                    break;
                case '\\':
                    token.text.push_back('\\');
                    break;
                case 'n':
                    token.text.push_back('\n');
                    break;
                case 't':
                    token.text.push_back('\t');
                    break;
                case 'r':
                    token.text.push_back('\r');
                    break;
                case 'x': {
                    // Exactly two hex digits must follow, so "\x41" gives 'A' and "\x4" fails. The
                    // checks on i keep both reads inside the line.
                    const int hi = i < line.size() ? HexDigit(line[i]) : -1;
                    const int lo = i + 1 < line.size() ? HexDigit(line[i + 1]) : -1;
                    if (hi < 0 || lo < 0) return "\\x needs two hex digits";
                    const char byte = char(hi * 16 + lo);
                    if (byte == 0) return "\\x00 would end the string early";
                    token.text.push_back(byte);
                    i += 2;
                    break;
                }
                default:
                    return std::string("unknown escape \\") + e + " in string";
            }
        }
        // A closing quote must be followed by a blank or the end of the line, so "ab"cd is refused
        // instead of being split into two tokens.
        if (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') {
            return "closing quote must be followed by a space";
        }
        tokens->push_back(std::move(token));
    }
    return "";
}

// Quoted tokens are never integers, even when they hold digits. The sign is removed before the hex
// test, so "-0x10" gives -16.
std::string ParseInt(const Token& token, int32_t* value) {
    std::string_view text = token.text;
    bool negative = false;
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    uint64_t magnitude = 0;
    if (token.quoted || !ParseUnsigned32(text, &magnitude)) {
        return Quoted(token) + " is not an integer";
    }
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    // For example, "0xFFFFFFFF" gives -1 and "+0x80000000" gives INT32_MIN.
    if (hex && !negative) {
        *value = int32_t(uint32_t(magnitude));  // hex spells the bit pattern
        return "";
    }
    // The decimal range is -2147483648..2147483647. A magnitude of 0x80000000 is allowed only with
    // a minus sign and is negated in 64 bits before narrowing.
    if (negative ? magnitude > 0x80000000ull : magnitude > 0x7FFFFFFFull) {
        return Quoted(token) + " is out of the 32-bit integer range";
    }
    *value = negative ? int32_t(-int64_t(magnitude)) : int32_t(magnitude);
    return "";
}

std::string ParseFloat(const Token& token, float* value) {
    if (token.quoted || token.text.empty()) return Quoted(token) + " is not a number";
    errno = 0;
    char* end = nullptr;
    // strtof must consume the whole token. isfinite turns away the "inf" and "nan" spellings that
    // strtof accepts. A result that underflows to zero with ERANGE is still accepted as 0.
    const float v = std::strtof(token.text.c_str(), &end);
    if (end != token.text.c_str() + token.text.size() || !std::isfinite(v)) {
        return Quoted(token) + " is not a finite number";
    }
    if (errno == ERANGE && v != 0.0f) return Quoted(token) + " is out of the float range";
    *value = v;
    return "";
}

// Matching ignores case ("ON" and "Yes" work), but a quoted token is refused even when it reads
// "true".
std::string ParseBool(const Token& token, bool* value) {
    const std::string t = Lower(token.text);
    if (!token.quoted) {
        if (t == "true" || t == "1" || t == "on" || t == "yes") {
            *value = true;
            return "";
        }
        if (t == "false" || t == "0" || t == "off" || t == "no") {
            *value = false;
            return "";
        }
    }
    return Quoted(token) + " is not a boolean (use true/false, 1/0, on/off)";
}

std::string ParseColor(const Token& token, COLORREF* value) {
    const std::string t = Lower(token.text);
    const std::string hint = " is not a colour (use #RRGGBB, 0x00BBGGRR, a name like red, or none)";
    if (token.quoted || t.empty()) return Quoted(token) + hint;
    // "#RRGGBB" is reordered into a COLORREF. For example, "#FF8000" gives rgb 0xFF8000, and
    // RGB(0xFF, 0x80, 0x00) gives 0x000080FF.
    if (t[0] == '#') {
        uint64_t rgb = 0;
        if (t.size() != 7 || !ParseUnsigned32("0x" + t.substr(1), &rgb))
            return Quoted(token) + hint;
        *value = RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
        return "";
    }
    for (const auto& c : kColors) {
        if (t == c.name) {
            *value = c.value;
            return "";
        }
    }
    // Anything else is a raw number stored as-is, so hex must already be in 0x00BBGGRR order. This
    // is the form FormatColor writes.
    uint64_t v = 0;
    if (!ParseUnsigned32(t, &v)) return Quoted(token) + hint;
    *value = COLORREF(v);
    return "";
}

// tokens[0] is the face name, tokens[1] the height, and the rest are options. Everything is built
// in the local f, so *font changes only when the whole list parses.
std::string ParseFont(const std::vector<Token>& tokens, LOGFONTA* font) {
    if (tokens.size() < 2) return "a font needs a face name and a height, e.g. \"DejaVu Sans\" 32";
    LOGFONTA f{};
    f.lfWeight = 400;
    if (tokens[0].text.empty()) return "the font's face name is empty";
    // The name must leave room for the terminator that the zeroed f supplies.
    if (tokens[0].text.size() >= LF_FACESIZE) {
        return "face name " + Quoted(tokens[0]) + " is longer than " +
               std::to_string(LF_FACESIZE - 1) + " bytes";
    }
    std::memcpy(f.lfFaceName, tokens[0].text.data(), tokens[0].text.size());
    int32_t height = 0;
    std::string bad = ParseInt(tokens[1], &height);
    if (!bad.empty()) return "font height: " + bad;
    f.lfHeight = height;
    for (size_t i = 2; i < tokens.size(); ++i) {
        const std::string word = Lower(tokens[i].text);
        if (tokens[i].quoted) return "font option " + Quoted(tokens[i]) + " must not be quoted";
        if (word == "bold") {
            f.lfWeight = 700;
        } else if (word == "italic") {
            f.lfItalic = 1;
        } else if (word == "underline") {
            f.lfUnderline = 1;
        } else if (word == "strikeout") {
            f.lfStrikeOut = 1;
        } else {
            const size_t eq = word.find('=');
            if (eq == std::string::npos) {
                return "unknown font option \"" + tokens[i].text +
                       "\" (bold, italic, underline, strikeout or key=value)";
            }
            const std::string key = word.substr(0, eq);
            // The word was lowered, so keys and values ignore case. The value is always parsed as
            // a bare token.
            const Token valueToken{word.substr(eq + 1), false};
            // The quality names are distinct. If none matches, the value falls through to the
            // numeric path, as in quality=5.
            if (key == "quality") {
                bool named = false;
                for (const auto& q : kQualities) {
                    if (valueToken.text == q.name) {
                        f.lfQuality = q.value;
                        named = true;
                    }
                }
                if (named) continue;
            }
            // The value is parsed before the key is checked, so "foo=bar" reports a value error
            // rather than an unknown key.
            int32_t v = 0;
            bad = ParseInt(valueToken, &v);
            if (!bad.empty()) return "font option " + key + ": " + bad;
            const bool isByte = key == "charset" || key == "quality" || key == "outprecision" ||
                                key == "clipprecision" || key == "pitch";
            // Range-checking before the BYTE casts below keeps a value from wrapping, so
            // charset=256 is refused.
            if (isByte && (v < 0 || v > 255)) {
                return "font option " + key + "=" + std::to_string(v) + " is not within 0..255";
            }
            if (key == "weight") {
                f.lfWeight = v;
            } else if (key == "width") {
                f.lfWidth = v;
            } else if (key == "escapement") {
                f.lfEscapement = v;
            } else if (key == "orientation") {
                f.lfOrientation = v;
            } else if (key == "charset") {
                f.lfCharSet = BYTE(v);
            } else if (key == "quality") {
                f.lfQuality = BYTE(v);
            } else if (key == "outprecision") {
                f.lfOutPrecision = BYTE(v);
            } else if (key == "clipprecision") {
                f.lfClipPrecision = BYTE(v);
            } else if (key == "pitch") {
                f.lfPitchAndFamily = BYTE(v);
            } else {
                return "unknown font option \"" + key + "\"";
            }
        }
    }
    *font = f;
    return "";
}

std::string FormatColor(COLORREF color) {
    char buf[16];
    // Always "0x" followed by eight uppercase digits, so red gives "0x000000FF", which ParseColor
    // reads back as a number.
    std::snprintf(buf, sizeof buf, "0x%08X", unsigned(color));
    return buf;
}

// Applies the escapes Tokenize decodes. Other bytes below 0x20, and 0x7F, become \xHH. Bytes above
// 0x7F pass through unchanged.
std::string QuoteString(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\x%02X",
                                  unsigned(static_cast<unsigned char>(c)));
                    out += buf;
                } else {
                    out.push_back(c);
                }
        }
    }
    return out + "\"";
}

std::string FormatFont(const LOGFONTA& f) {
    std::string out =
        QuoteString(std::string_view(f.lfFaceName, strnlen(f.lfFaceName, LF_FACESIZE))) + " " +
        std::to_string(f.lfHeight);
    // Weight is written only when it differs from the 400 that ParseFont starts with, and the
    // other options only when nonzero. Charset and quality are always written.
    if (f.lfWeight != 400) out += " weight=" + std::to_string(f.lfWeight);
    if (f.lfItalic) out += " italic";
    if (f.lfUnderline) out += " underline";
    if (f.lfStrikeOut) out += " strikeout";
    if (f.lfWidth) out += " width=" + std::to_string(f.lfWidth);
    if (f.lfEscapement) out += " escapement=" + std::to_string(f.lfEscapement);
    if (f.lfOrientation) out += " orientation=" + std::to_string(f.lfOrientation);
    out += " charset=" + std::to_string(f.lfCharSet);
    out += " quality=" + std::to_string(f.lfQuality);
    if (f.lfOutPrecision) out += " outprecision=" + std::to_string(f.lfOutPrecision);
    if (f.lfClipPrecision) out += " clipprecision=" + std::to_string(f.lfClipPrecision);
    if (f.lfPitchAndFamily) out += " pitch=" + std::to_string(f.lfPitchAndFamily);
    return out;
}

std::string ClosestName(std::string_view word, const std::vector<std::string>& names) {
    // Comparison ignores case. With an empty names list, best stays empty and "" is returned.
    if (word.size() > 64) return "";  // no method name is that long; spare the distance work
    const std::string w = Lower(word);
    std::string best;
    size_t bestDistance = SIZE_MAX;
    for (const auto& name : names) {
        const std::string n = Lower(name);
        // Levenshtein distance, one row at a time.
        std::vector<size_t> row(n.size() + 1);
        for (size_t j = 0; j <= n.size(); ++j) row[j] = j;
        for (size_t i = 1; i <= w.size(); ++i) {
            size_t diagonal = row[0];
            row[0] = i;
            for (size_t j = 1; j <= n.size(); ++j) {
                const size_t above = row[j];
                row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (w[i - 1] != n[j - 1])});
                diagonal = above;
            }
        }
        // The strict less-than keeps the earlier name when two names tie.
        if (row[n.size()] < bestDistance) {
            bestDistance = row[n.size()];
            best = name;
        }
    }
    // Close enough to be a typo: a third of the name's letters at most.
    if (best.empty() || bestDistance > std::max<size_t>(2, best.size() / 3)) return "";
    return best;
}

}  // namespace qxcontrol
