/*
 * Converts a RegistryTree to and from its text form. The text is a header line followed by
 * "[path]" sections. Each value line is "name"=value, with @ for the unnamed value and the value
 * either a quoted string or dword:XXXXXXXX. FormatRegistry walks each root and its descendants
 * through AppendSection, which quotes names and strings with AppendQuoted. ParseRegistry reads
 * line by line: it creates a key for each section, sets values on the current key and stops at the
 * first fault, reporting its line.
 */
#include "platform/registry/registry_text.h"

#include <cstdio>
#include <unordered_set>

namespace qx {

namespace {

void AppendQuoted(std::string* out, std::string_view text) {
    out->push_back('"');
    for (const char c : text) {
        // The switch uses c, but the control-byte test needs the unsigned byte. As a signed char,
        // bytes from 0x80 up would look negative.
        const auto u = static_cast<unsigned char>(c);
        switch (c) {
            case '\\':
                *out += "\\\\";
                break;
            case '"':
                *out += "\\\"";
                break;
            case '\n':
                *out += "\\n";
                break;
            case '\r':
                *out += "\\r";
                break;
            case '\t':
                *out += "\\t";
                break;
            default:
                // Other control bytes become \xHH; for example, byte 0x01 is written \x01 and DEL
                // is written \x7F. Bytes from 0x80 up pass through unchanged, so UTF-8 text stays
                // readable.
                if (u < 0x20 || u == 0x7F) {
                    char escape[5];
                    std::snprintf(escape, sizeof escape, "\\x%02X", u);
                    *out += escape;
                } else {
                    out->push_back(c);
                }
        }
    }
    out->push_back('"');
}

// Writes the key's section: "[path]" and its values. A key without values that has subkeys is left
// out, since its descendants' sections imply it; so the text grows with the tree, not with the
// square of its depth.
void AppendSection(std::string* out, const std::string& path, const RegistryKey& key, bool isRoot) {
    // The root is written only when it has values. A valueless key with subkeys is skipped, but a
    // valueless leaf still gets an empty section, so it exists again after parsing.
    if (key.values().empty() && (isRoot || !key.children().empty())) return;
    *out += "\n[";
    *out += path;
    *out += "]\n";
    for (const auto& [name, value] : key.values()) {
        if (name.empty()) {
            out->push_back('@');
        } else {
            AppendQuoted(out, name);
        }
        out->push_back('=');
        if (value.type == RegistryValue::Type::Dword) {
            char number[16];
            // Always eight upper-case digits: 0x200000 is written as dword:00200000.
            std::snprintf(number, sizeof number, "dword:%08X", static_cast<unsigned>(value.number));
            *out += number;
        } else {
            AppendQuoted(out, value.text);
        }
        out->push_back('\n');
    }
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads a quoted string at text[*pos]; advances past the closing quote.
bool ReadQuoted(std::string_view text, size_t* pos, std::string* out, std::string* why) {
    size_t i = *pos;
    if (i >= text.size() || text[i] != '"') {
        *why = "expected '\"'";
        return false;
    }
    ++i;
    out->clear();
    while (i < text.size() && text[i] != '"') {
        char c = text[i++];
        if (c == '\\') {
            // A backslash as the last character leaves the loop, and the check after the loop
            // reports the string as unclosed.
            if (i >= text.size()) break;
            const char e = text[i++];
            switch (e) {
                case '\\':
                    c = '\\';
                    break;
                case '"':
                    c = '"';
                    break;
                case 'n':
                    c = '\n';
                    break;
                case 'r':
                    c = '\r';
                    break;
                case 't':
                    c = '\t';
                    break;
                case 'x': {
                    // Two hex digits must follow. "\x41" gives 4*16+1 = 65, the letter A. A lone
                    // digit before the end of the text, a non-hex digit and \x00 are all refused.
                    const int hi = i + 1 < text.size() ? HexDigit(text[i]) : -1;
                    const int lo = hi >= 0 ? HexDigit(text[i + 1]) : -1;
                    if (lo < 0 || (hi == 0 && lo == 0)) {
                        *why = "bad \\x escape";
                        return false;
                    }
                    c = static_cast<char>(hi * 16 + lo);
                    i += 2;
                    break;
                }
                default:
                    *why = "unknown escape";
                    return false;
            }
        } else if (static_cast<unsigned char>(c) < 0x20) {
            *why = "control character inside a string";
            return false;
        }
        out->push_back(c);
    }
    if (i >= text.size()) {
        *why = "string without its closing '\"'";
        return false;
    }
    *pos = i + 1;
    return true;
}

bool ReadValue(std::string_view text, size_t* pos, RegistryValue* value, std::string* why) {
    constexpr std::string_view kDword = "dword:";
    if (text.substr(*pos, kDword.size()) == kDword) {
        // The rest of the line is the number, and TrimLineEnd has already dropped trailing blanks.
        // So "dword:1F" gives 31 and moves pos to the end.
        const std::string_view digits = text.substr(*pos + kDword.size());
        // At most eight digits are allowed, so the number fits in a DWORD and no shift loses bits.
        if (digits.empty() || digits.size() > 8) {
            *why = "a dword has 1 to 8 hex digits";
            return false;
        }
        DWORD number = 0;
        for (const char c : digits) {
            const int d = HexDigit(c);
            if (d < 0) {
                *why = "a dword has 1 to 8 hex digits";
                return false;
            }
            number = number << 4 | static_cast<DWORD>(d);
        }
        *value = RegistryValue::Dword(number);
        *pos = text.size();
        return true;
    }
    std::string str;
    if (!ReadQuoted(text, pos, &str, why)) return false;
    *value = RegistryValue::String(std::move(str));
    return true;
}

std::string_view TrimLineEnd(std::string_view line) {
    // Trailing spaces, tabs and the CR of a CRLF line end are dropped. Leading spaces are kept,
    // and they make a value line fail at ReadQuoted.
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r')) {
        line.remove_suffix(1);
    }
    return line;
}

}  // namespace

std::string FormatRegistry(const RegistryTree& tree) {
    std::string out(kRegistryFileHeader);
    out.push_back('\n');
    for (size_t i = 0; i < std::size(RegistryTree::kRoots); ++i) {
        const std::string root(RegistryTree::kRoots[i]);
        AppendSection(&out, root, tree.root(i), true);
        // The callback returns true for every key, and its second and fourth arguments are not
        // used.
        ForEachKeyBelow(
            tree.root(i), root,
            [&out](const std::string& path, std::string_view, const RegistryKey& key, size_t) {
                AppendSection(&out, path, key, false);
                return true;
            });
    }
    return out;
}

bool ParseRegistry(std::string_view text, RegistryTree* tree, std::string* error) {
    // current is the key of the latest section line; a value line before any section is refused.
    RegistryKey* current = nullptr;
    // The keys that had a section of their own, by address: no path is kept or compared again.
    std::unordered_set<const RegistryKey*> sections;
    size_t lineNumber = 0;
    size_t start = 0;
    std::string why;
    while (start < text.size()) {
        ++lineNumber;
        const size_t end = text.find('\n', start);
        const std::string_view line = TrimLineEnd(text.substr(
            start, end == std::string_view::npos ? std::string_view::npos : end - start));
        start = end == std::string_view::npos ? text.size() : end + 1;

        // The first line must equal the header once trailing blanks are trimmed. No blank or
        // comment line may come before it.
        if (lineNumber == 1) {
            if (line != kRegistryFileHeader) {
                why = "the first line is not \"" + std::string(kRegistryFileHeader) + "\"";
                break;
            }
            continue;
        }
        // Blank lines and lines starting with ';' are skipped anywhere after the header.
        if (line.empty() || line[0] == ';') continue;

        if (line[0] == '[') {
            // "[]" is refused by the size check, because a path needs at least one character.
            if (line.back() != ']' || line.size() < 3) {
                why = "a key line is \"[path]\"";
                break;
            }
            const std::string_view path = line.substr(1, line.size() - 2);
            // The limits are checked before anything of the path is built.
            if (SplitRegistryPath(path, &why).empty()) break;
            current = tree->Create(path);
            if (current == nullptr) {
                why = "not a key path under a known root";
                break;
            }
            // Only keys named by a section line enter the set. A parent created along the way by
            // an earlier, deeper section can therefore still get its own section later.
            if (!sections.insert(current).second) {
                why = "the key appears twice";
                break;
            }
            continue;
        }

        if (current == nullptr) {
            why = "a value before the first key";
            break;
        }
        // Example: for "Merit"=dword:00200000, ReadQuoted reads the name Merit and leaves pos at
        // '='. The step past it leaves ReadValue at "dword:".
        size_t pos = 0;
        std::string name;
        // @ names the unnamed value; a quoted "" name yields the same empty name.
        if (line[0] == '@') {
            pos = 1;
        } else if (!ReadQuoted(line, &pos, &name, &why)) {
            break;
        }
        if (pos >= line.size() || line[pos] != '=') {
            why = "expected '=' after the value name";
            break;
        }
        ++pos;
        if (!IsValidValueName(name)) {
            why = "a value name longer than 16383 characters";
            break;
        }
        RegistryValue value;
        if (!ReadValue(line, &pos, &value, &why)) break;
        if (pos != line.size()) {
            why = "unexpected text after the value";
            break;
        }
        if (!IsValidValue(value)) {
            why = "a value larger than 1048576 bytes";
            break;
        }
        // A name repeated within one section is refused, rather than letting the later value win.
        if (current->FindValue(name) != nullptr) {
            why = "the value appears twice in its key";
            break;
        }
        current->SetValue(name, std::move(value));
    }
    // Empty text reaches this point with no line read. The store treats an empty file as an empty
    // registry before it ever calls this.
    if (lineNumber == 0 && why.empty())
        why = "the file is empty";  // handled by the caller normally
    if (!why.empty()) {
        *error = "line " + std::to_string(lineNumber) + ": " + why;
        return false;
    }
    return true;
}

}  // namespace qx
