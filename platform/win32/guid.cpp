/*
 * Converts GUIDs to and from the 38-character braced registry text. GuidToString formats the four
 * fields with snprintf in upper-case hex. GuidFromString first checks the length, the braces and
 * the four dashes. It then reads each field at fixed offsets through ReadHex, which uses HexValue
 * for each digit and fails on the first character that is not a hex digit.
 */
#include "platform/win32/guid.h"

#include <cstdio>

std::string GuidToString(REFGUID g) {
    // 38 characters plus the terminating null; snprintf stops at sizeof text, so the output can
    // never overrun it.
    char text[39];
    // %X expects an unsigned int, so Data1 is cast; the last two groups print Data4 one byte at a
    // time in stored order.
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                  static_cast<unsigned>(g.Data1), g.Data2, g.Data3, g.Data4[0], g.Data4[1],
                  g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
    return text;
}

namespace {

// Any other character, the terminator included, gives -1, which makes ReadHex fail.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads `digits` hex digits at text[pos]; false when any is not a hex digit.
bool ReadHex(std::string_view text, size_t pos, int digits, uint64_t* value) {
    uint64_t v = 0;
    for (int i = 0; i < digits; ++i) {
        const int d = HexValue(text[pos + i]);
        if (d < 0) return false;
        v = (v << 4) | static_cast<uint64_t>(d);
    }
    *value = v;
    return true;
}

}  // namespace

std::optional<GUID> GuidFromString(std::string_view text) {
    // {01234567-0123-0123-0123-0123456789AB}
    if (text.size() != 38 || text[0] != '{' || text[37] != '}' || text[9] != '-' ||
        text[14] != '-' || text[19] != '-' || text[24] != '-') {
        return std::nullopt;
    }
    GUID g{};
    uint64_t v = 0;
    // At most 8 digits are read into 64 bits, so nothing overflows before the narrowing casts
    // below.
    if (!ReadHex(text, 1, 8, &v)) return std::nullopt;
    g.Data1 = static_cast<DWORD>(v);
    if (!ReadHex(text, 10, 4, &v)) return std::nullopt;
    g.Data2 = static_cast<WORD>(v);
    if (!ReadHex(text, 15, 4, &v)) return std::nullopt;
    g.Data3 = static_cast<WORD>(v);
    // These are the offsets of the eight Data4 bytes, two digits each; the jump from 22 to 25
    // skips the dash at 24.
    static constexpr size_t kBytePos[8] = {20, 22, 25, 27, 29, 31, 33, 35};
    for (int i = 0; i < 8; ++i) {
        if (!ReadHex(text, kBytePos[i], 2, &v)) return std::nullopt;
        g.Data4[i] = static_cast<BYTE>(v);
    }
    return g;
}
