#include "tools/qxrun/y4m_reader.h"

#include <algorithm>
#include <cstring>
#include <sstream>

#include "tools/qxrun/yuv_planes.h"

namespace qxrun {
namespace {

constexpr char kMagic[] = "YUV4MPEG2";

// A decimal number of at most 9 digits (so it fits in int without overflow), whole string.
bool ParseSmallNumber(const std::string& text, int64_t* value) {
    if (text.empty() || text.size() > 9) return false;
    int64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    *value = v;
    return true;
}

bool ParseRatio(const std::string& text, Rational* r) {
    const size_t colon = text.find(':');
    if (colon == std::string::npos) return false;
    return ParseSmallNumber(text.substr(0, colon), &r->num) &&
           ParseSmallNumber(text.substr(colon + 1), &r->den);
}

// The C-field spellings of 8-bit 4:2:2; the suffixes name chroma siting, which 4:2:2 leaves alone.
bool Is422(const std::string& c) {
    return c == "422" || c == "422p" || c == "422jpeg" || c == "422mpeg2" || c == "422paldv";
}

}  // namespace

std::string ParseY4mHeader(const std::string& line, VideoFormat* format) {
    if (line.compare(0, sizeof kMagic - 1, kMagic) != 0 ||
        (line.size() > sizeof kMagic - 1 && line[sizeof kMagic - 1] != ' ')) {
        return "not a Y4M stream (no YUV4MPEG2 signature)";
    }
    VideoFormat f;
    int64_t width = -1, height = -1;
    std::string colour;
    std::istringstream fields(line.substr(sizeof kMagic - 1));
    std::string field;
    while (fields >> field) {
        const char tag = field[0];
        const std::string value = field.substr(1);
        switch (tag) {
            case 'W':
                if (!ParseSmallNumber(value, &width)) return "bad width field \"" + field + "\"";
                break;
            case 'H':
                if (!ParseSmallNumber(value, &height)) return "bad height field \"" + field + "\"";
                break;
            case 'F':
                if (!ParseRatio(value, &f.frameRate) || f.frameRate.num == 0 ||
                    f.frameRate.den == 0) {
                    return "bad frame rate field \"" + field + "\" (expected F<num>:<den>)";
                }
                break;
            case 'A':
                if (!ParseRatio(value, &f.pixelAspect) ||
                    ((f.pixelAspect.num == 0) != (f.pixelAspect.den == 0))) {
                    return "bad aspect ratio field \"" + field + "\" (expected A<num>:<den>)";
                }
                break;
            case 'I':
                if (value.size() != 1 || std::strchr("ptbm?", value[0]) == nullptr) {
                    return "bad interlace field \"" + field + "\" (expected Ip, It, Ib, Im or I?)";
                }
                f.interlace = value[0];
                break;
            case 'C':
                colour = value;
                break;
            default:  // X fields and fields of later versions carry nothing qxrun needs
                break;
        }
    }
    if (width < 0) return "header has no width (W) field";
    if (height < 0) return "header has no height (H) field";
    if (colour.empty()) {
        return "header has no colour space (C) field, which means 4:2:0; qxrun reads 8-bit "
               "4:2:2 (C422)";
    }
    if (!Is422(colour)) {
        return "colour space C" + colour + " is not supported; qxrun reads 8-bit 4:2:2 (C422)";
    }
    const std::string bad = CheckYuy2Size(int(width), int(height));
    if (!bad.empty()) return bad;
    f.width = int(width);
    f.height = int(height);
    *format = f;
    return "";
}

std::unique_ptr<Y4mReader> Y4mReader::Open(std::unique_ptr<InputStream> in, std::string* error) {
    std::string line;
    switch (in->ReadLine(&line, kMaxLineLength)) {
        case InputStream::LineResult::kLine:
            break;
        case InputStream::LineResult::kEnd:
            *error = in->Name() + ": empty input, expected a Y4M header";
            return nullptr;
        case InputStream::LineResult::kUnterminated:
            *error = in->Name() + ": header line 1 has no end (input ended before its newline)";
            return nullptr;
        case InputStream::LineResult::kTooLong:
            *error = in->Name() + ": header line 1 has no end within " +
                     std::to_string(kMaxLineLength) + " bytes";
            return nullptr;
    }
    VideoFormat format;
    const std::string bad = ParseY4mHeader(line, &format);
    if (!bad.empty()) {
        *error = in->Name() + ": header line 1: " + bad;
        return nullptr;
    }
    return std::unique_ptr<Y4mReader>(new Y4mReader(std::move(in), format));
}

Y4mReader::Y4mReader(std::unique_ptr<InputStream> in, VideoFormat format)
    : m_in(std::move(in)), m_format(format) {}

ReadResult Y4mReader::Read(Frame* frame) {
    const std::string where = m_in->Name() + ": frame " + std::to_string(m_frames + 1) +
                              " (at byte " + std::to_string(m_in->Offset()) + "): ";
    switch (m_in->ReadLine(&m_line, kMaxLineLength)) {
        case InputStream::LineResult::kEnd: {
            const std::string err = m_in->ReadError();
            if (!err.empty()) return Fail(where + "read error: " + err);
            return ReadResult::kEnd;
        }
        case InputStream::LineResult::kUnterminated:
            return Fail(where + "FRAME line has no end (input ended before its newline)");
        case InputStream::LineResult::kTooLong:
            return Fail(where + "FRAME line has no end within " + std::to_string(kMaxLineLength) +
                        " bytes");
        case InputStream::LineResult::kLine:
            break;
    }
    if (m_line.compare(0, 5, "FRAME") != 0 || (m_line.size() > 5 && m_line[5] != ' ')) {
        std::string shown = m_line.substr(0, 16);
        for (char& c : shown) {
            if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) {
                c = '?';
            }
        }
        return Fail(where + "expected a FRAME line, found \"" + shown + "\"");
    }
    // The buffer grows with the data that actually arrives, so a header that claims a huge
    // picture over a short stream costs no more memory than the stream holds.
    const size_t frameBytes = Yuy2FrameBytes(m_format.width, m_format.height);
    constexpr size_t kChunk = size_t{4} << 20;
    size_t got = 0;
    while (got < frameBytes) {
        const size_t step = std::min(kChunk, frameBytes - got);
        if (m_planes.size() < got + step) m_planes.resize(got + step);
        const size_t n = m_in->Read(m_planes.data() + got, step);
        got += n;
        if (n < step) break;
    }
    if (got != frameBytes) {
        const std::string err = m_in->ReadError();
        return Fail(where + "frame cut short: " + std::to_string(got) + " of " +
                    std::to_string(frameBytes) + " bytes" +
                    (err.empty() ? "" : " (read error: " + err + ")"));
    }
    frame->resize(frameBytes);
    Planar422ToYuy2(m_planes.data(), m_format.width, m_format.height, frame->data());
    ++m_frames;
    return ReadResult::kFrame;
}

}  // namespace qxrun
