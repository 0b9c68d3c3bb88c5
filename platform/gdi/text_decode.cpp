#include "platform/gdi/text_decode.h"

#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <mutex>

namespace qxgdi {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// One UTF-8 decoder step: the code point at text[i] and its length, or U+FFFD over the longest
// prefix that could start a valid sequence (at least one byte).
char32_t DecodeUtf8At(const unsigned char* s, size_t length, size_t i, size_t* used) {
    const unsigned char lead = s[i];
    *used = 1;
    if (lead < 0x80) return lead;
    int extra;
    char32_t cp;
    unsigned char lo = 0x80, hi = 0xBF;  // valid range of the first continuation byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        extra = 1, cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        extra = 2, cp = lead & 0x0F;
        if (lead == 0xE0) lo = 0xA0;
        if (lead == 0xED) hi = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        extra = 3, cp = lead & 0x07;
        if (lead == 0xF0) lo = 0x90;
        if (lead == 0xF4) hi = 0x8F;
    } else {
        return kReplacement;
    }
    for (int k = 1; k <= extra; ++k) {
        if (i + k >= length) return kReplacement;
        const unsigned char c = s[i + k];
        if (c < (k == 1 ? lo : 0x80) || c > (k == 1 ? hi : 0xBF)) return kReplacement;
        cp = (cp << 6) | (c & 0x3F);
        *used = size_t(k) + 1;
    }
    return cp;
}

std::u32string DecodeUtf8(const char* text, size_t length) {
    std::u32string out;
    out.reserve(length);
    const auto* s = reinterpret_cast<const unsigned char*>(text);
    for (size_t i = 0; i < length;) {
        size_t used = 1;
        const char32_t cp = DecodeUtf8At(s, length, i, &used);
        out.push_back(cp);
        i += used;  // an invalid sequence: its longest valid-looking prefix, at least one byte
    }
    return out;
}

// Converters by code page name, opened once; null when iconv does not know the name.
struct Converters {
    std::mutex lock;
    std::map<std::string, iconv_t> byName;
    ~Converters() {
        for (auto& entry : byName) {
            if (entry.second != reinterpret_cast<iconv_t>(-1)) iconv_close(entry.second);
        }
    }
};

iconv_t Converter(const std::string& codePage) {
    static Converters converters;  // closed when the module unloads
    std::lock_guard<std::mutex> guard(converters.lock);
    auto found = converters.byName.find(codePage);
    if (found != converters.byName.end()) return found->second;
    iconv_t cd = iconv_open("UTF-32LE", codePage.c_str());
    converters.byName.emplace(codePage, cd);
    return cd;
}

bool IsUtf8Name(const std::string& name) {
    return name.empty() || name == "UTF-8" || name == "utf-8" || name == "UTF8" || name == "utf8" ||
           name == "65001" || name == "CP65001";
}

}  // namespace

std::u32string DecodeCodePage(const std::string& codePage, const char* text, size_t length) {
    if (length == 0 || text == nullptr) return {};
    if (IsUtf8Name(codePage)) return DecodeUtf8(text, length);
    iconv_t cd = Converter(codePage);
    if (cd == reinterpret_cast<iconv_t>(-1)) return DecodeUtf8(text, length);

    static std::mutex use;  // an iconv descriptor keeps shift state: one user at a time
    std::lock_guard<std::mutex> guard(use);
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    std::u32string out;
    out.reserve(length);
    char* in = const_cast<char*>(text);
    size_t inLeft = length;
    char32_t buffer[256];
    while (inLeft > 0) {
        char* outPtr = reinterpret_cast<char*>(buffer);
        size_t outLeft = sizeof buffer;
        const size_t result = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        const size_t produced = (sizeof buffer - outLeft) / sizeof(char32_t);
        out.append(buffer, produced);
        if (result != size_t(-1)) break;
        if (errno == E2BIG) continue;
        // EILSEQ: an invalid sequence; EINVAL: an incomplete one at the end. One U+FFFD for
        // the byte that starts it, then on with the next byte.
        out.push_back(kReplacement);
        ++in;
        --inLeft;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    return out;
}

std::string AnsiCodePage() {
    const char* codePage = std::getenv("QX_ACP");
    return codePage != nullptr ? codePage : "";
}

std::u32string DecodeAnsi(const char* text, size_t length) {
    return DecodeCodePage(AnsiCodePage(), text, length);
}

namespace {

// Lead and trail byte ranges of the double-byte code pages.
struct DoubleByteRanges {
    unsigned char leadLo, leadHi, trailLo, trailHi;
};

bool FindDoubleByteRanges(const std::string& codePage, DoubleByteRanges* ranges) {
    std::string digits;
    for (char c : codePage) {
        if (c >= '0' && c <= '9') digits += c;
    }
    if (digits == "932")
        *ranges = {0x81, 0xFC, 0x40, 0xFC};  // Shift-JIS (lead also E0..FC)
    else if (digits == "936")
        *ranges = {0x81, 0xFE, 0x40, 0xFE};
    else if (digits == "949")
        *ranges = {0x81, 0xFE, 0x41, 0xFE};
    else if (digits == "950")
        *ranges = {0x81, 0xFE, 0x40, 0xFE};
    else
        return false;
    return true;
}

}  // namespace

size_t CharLength(const std::string& codePage, const char* text, size_t length) {
    if (length == 0) return 0;
    const auto* s = reinterpret_cast<const unsigned char*>(text);
    if (IsUtf8Name(codePage)) {
        size_t used = 1;
        DecodeUtf8At(s, length, 0, &used);
        return used;
    }
    DoubleByteRanges ranges;
    if (!FindDoubleByteRanges(codePage, &ranges)) return 1;
    const bool lead = s[0] >= ranges.leadLo && s[0] <= ranges.leadHi &&
                      !(codePage.find("932") != std::string::npos && s[0] >= 0xA0 && s[0] <= 0xDF);
    if (lead && length >= 2 && s[1] >= ranges.trailLo && s[1] <= ranges.trailHi) return 2;
    return 1;
}

}  // namespace qxgdi
