/*
 * Parses a YUV4MPEG2 stream into YUY2 frames. Open reads the header line and checks it, and
 * ParseY4mHeader turns its fields into a VideoFormat. Each later read takes one FRAME line plus
 * one frame of planar bytes, which the PlanarConverter built from that format turns into YUY2.
 * ReadPlanes is the only path by which ReadInto and Read get data; it keeps the frame counter and
 * reuses m_planes and m_line across frames. Errors name the input, the 1-based frame number and
 * the byte offset where the FRAME line began.
 */
#include "tools/qxrun/y4m_reader.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <sstream>

#include "tools/qxrun/yuv_planes.h"

namespace qxrun {
namespace {

// A decimal number of at most 9 digits (so it fits in int without overflow), whole string.
bool ParseSmallNumber(const std::string& text, int64_t* value) {
    // Nine digits cap the value at 999999999, below the int limit, so the later int casts of width
    // and height keep the value. Signs, spaces and an empty string are refused.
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
    // "30000:1001" gives 30000 and 1001, while "1:2:3" fails because its denominator is not all
    // digits. On failure r may already hold the numerator, but every caller then refuses the whole
    // header.
    return ParseSmallNumber(text.substr(0, colon), &r->num) &&
           ParseSmallNumber(text.substr(colon + 1), &r->den);
}

// The C field's 8-bit layouts: the suffix names the chroma siting, carried to the output as is.
std::optional<Chroma> ChromaOf(const std::string& c) {
    // Only these exact spellings are accepted; the caller keeps the tag itself, siting included,
    // in chromaTag.
    if (c == "420jpeg" || c == "420paldv" || c == "420mpeg2" || c == "420" || c == "420p")
        return Chroma::k420;
    if (c == "422" || c == "422p" || c == "422jpeg" || c == "422mpeg2" || c == "422paldv")
        return Chroma::k422;
    if (c == "444" || c == "444p") return Chroma::k444;
    if (c == "mono") return Chroma::kMono;
    return std::nullopt;
}

// Why a C field is refused, with the ffmpeg option that gives a layout qxrun reads.
std::string RefuseChroma(const std::string& c) {
    const auto startsWith = [&](const char* prefix) { return c.rfind(prefix, 0) == 0; };
    // The suggested pixel format follows the tag's prefix, with 4:2:2 for any other tag.
    const char* pixFmt = startsWith("420")    ? "yuv420p"
                         : startsWith("444")  ? "yuv444p"
                         : startsWith("mono") ? "gray"
                                              : "yuv422p";
    // Looks for a bit depth after the layout prefix. "420p10" finds '1' at index 4 and, since only
    // digits follow, gives "10-bit video". "mono12" starts the search at 4 and gives "12-bit
    // video". "411" and "420p10le" give "not a layout qxrun reads".
    const size_t digits = c.find_first_of("0123456789", startsWith("mono") ? 4 : 3);
    const std::string what = digits != std::string::npos &&
                                     c.find_first_not_of("0123456789", digits) == std::string::npos
                                 ? c.substr(digits) + "-bit video"
                                 : "not a layout qxrun reads";
    return "colour space C" + Printable(c) + " is " + what +
           "; qxrun reads 8-bit 4:2:0, 4:2:2, 4:4:4 or mono (convert with ffmpeg's -pix_fmt " +
           pixFmt + ")";
}

}  // namespace

std::string Printable(const std::string& bytes, size_t maxLength) {
    // Only the first maxLength bytes are kept and cleaned; the "..." marks that more existed, so
    // the result can be up to maxLength + 3 characters.
    std::string shown = bytes.substr(0, maxLength);
    for (char& c : shown) {
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) c = '?';
    }
    return bytes.size() > maxLength ? shown + "..." : shown;
}

std::string ParseY4mHeader(const std::string& line, VideoFormat* format) {
    // The line must start with the nine signature bytes, and any byte after them must be a space,
    // so "YUV4MPEG2X" is refused. A bare "YUV4MPEG2" passes this check and then fails for lack of
    // a W field.
    if (line.compare(0, sizeof kY4mSignature - 1, kY4mSignature) != 0 ||
        (line.size() > sizeof kY4mSignature - 1 && line[sizeof kY4mSignature - 1] != ' ')) {
        return "not a Y4M stream (no YUV4MPEG2 signature)";
    }
    VideoFormat f;
    // -1 marks a field not seen; a W0 or H0 field parses as 0 and is refused later by
    // CheckYuy2Size.
    int64_t width = -1, height = -1;
    std::string colour;
    bool colourGiven = false;
    // Fields are split on whitespace, so each one is non-empty and field[0] exists. A repeated
    // field overwrites the earlier value, except X fields, which are all kept.
    std::istringstream fields(line.substr(sizeof kY4mSignature - 1));
    std::string field;
    while (fields >> field) {
        const char tag = field[0];
        const std::string value = field.substr(1);
        switch (tag) {
            case 'W':
                if (!ParseSmallNumber(value, &width))
                    return "bad width field \"" + Printable(field) + "\"";
                break;
            case 'H':
                if (!ParseSmallNumber(value, &height))
                    return "bad height field \"" + Printable(field) + "\"";
                break;
            case 'F':
                // F0:1 and F1:0 are refused; without an F field the 25:1 default stays.
                if (!ParseRatio(value, &f.frameRate) || f.frameRate.num == 0 ||
                    f.frameRate.den == 0) {
                    return "bad frame rate field \"" + Printable(field) +
                           "\" (expected F<num>:<den>)";
                }
                break;
            case 'A':
                // Both parts zero is the unknown aspect 0:0 and is accepted; a single zero, as in
                // A0:1, is refused. Without an A field the 1:1 default stays.
                if (!ParseRatio(value, &f.pixelAspect) ||
                    ((f.pixelAspect.num == 0) != (f.pixelAspect.den == 0))) {
                    return "bad aspect ratio field \"" + Printable(field) +
                           "\" (expected A<num>:<den>)";
                }
                break;
            case 'I':
                if (value.size() != 1 || std::strchr("ptbm?", value[0]) == nullptr) {
                    return "bad interlace field \"" + Printable(field) +
                           "\" (expected Ip, It, Ib, Im or I?)";
                }
                f.interlace = value[0];
                break;
            case 'C':
                colour = value;
                colourGiven = true;
                break;
            case 'X':  // carried to the output as they stand
                f.extensions.push_back(field);
                break;
            default:  // fields of later versions carry nothing qxrun needs
                break;
        }
    }
    if (width < 0) return "header has no width (W) field";
    if (height < 0) return "header has no height (H) field";
    // No C field means 4:2:0; the output then has none either.
    const std::optional<Chroma> chroma = colourGiven ? ChromaOf(colour) : Chroma::k420;
    // An unknown C tag is refused with the reason from RefuseChroma; an absent C field never gets
    // here because it maps to 4:2:0.
    if (!chroma) return RefuseChroma(colour);
    f.chroma = *chroma;
    // colour is "" when there was no C field, so the writer leaves the C field out as well.
    f.chromaTag = colour;
    // The size is checked only after every field has parsed, so a malformed field is reported
    // ahead of a bad size.
    const std::string bad = CheckYuy2Size(int(width), int(height));
    if (!bad.empty()) return bad;
    f.width = int(width);
    f.height = int(height);
    *format = f;
    return "";
}

std::unique_ptr<Y4mReader> Y4mReader::Open(std::unique_ptr<InputStream> in, std::string* error) {
    std::string line;
    // All four line results are handled, and only a complete first line goes on to parsing.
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

// m_converter is built from m_format, so m_format must stay declared before m_converter in the
// class, or the converter would read an uninitialised format.
Y4mReader::Y4mReader(std::unique_ptr<InputStream> in, VideoFormat format)
    : m_in(std::move(in)), m_format(format), m_converter(m_format) {}

ReadResult Y4mReader::ReadInto(uint8_t* yuy2) {
    const ReadResult r = ReadPlanes();
    // yuy2 is written only for a whole frame; on kEnd or kError it is left untouched.
    if (r == ReadResult::kFrame) m_converter.ToYuy2(m_planes.data(), yuy2);
    return r;
}

ReadResult Y4mReader::Read(Frame* frame) {
    const ReadResult r = ReadPlanes();
    if (r != ReadResult::kFrame) return r;
    // frame is resized only after the planes have arrived whole, so a stream that ends early never
    // allocates the YUY2 frame.
    frame->resize(Yuy2FrameBytes(m_format.width, m_format.height));
    m_converter.ToYuy2(m_planes.data(), frame->data());
    return r;
}

ReadResult Y4mReader::ReadPlanes() {
    // Built before the read, so the offset is where this FRAME line starts and the frame number
    // counts from 1.
    const std::string where = m_in->Name() + ": frame " + std::to_string(m_frames + 1) +
                              " (at byte " + std::to_string(m_in->Offset()) + "): ";
    switch (m_in->ReadLine(&m_line, kMaxLineLength)) {
        case InputStream::LineResult::kEnd: {
            // An interrupted read ends the stream quietly, a read error is reported, and anything
            // else means the input ended cleanly between frames.
            if (m_in->Interrupted()) return ReadResult::kEnd;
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
    // "FRAME" must stand alone or be followed by a space; any parameters after it are ignored.
    if (m_line.compare(0, 5, "FRAME") != 0 || (m_line.size() > 5 && m_line[5] != ' ')) {
        return Fail(where + "expected a FRAME line, found \"" + Printable(m_line, 16) + "\"");
    }
    // The buffer grows with the data that actually arrives, so a header that claims a huge
    // picture over a short stream costs no more memory than the stream holds.
    const size_t frameBytes = PlanarFrameBytes(m_format.chroma, m_format.width, m_format.height);
    // Reads in 4 MiB steps: a 10 MiB frame takes 4, 4 and 2 MiB. m_planes is resized only when it
    // is smaller, and it never shrinks, so it stops growing after the first whole frame.
    constexpr size_t kChunk = size_t{4} << 20;
    size_t got = 0;
    while (got < frameBytes) {
        const size_t step = std::min(kChunk, frameBytes - got);
        if (m_planes.size() < got + step) m_planes.resize(got + step);
        const size_t n = m_in->Read(m_planes.data() + got, step);
        got += n;
        // Read returns fewer bytes only at the end, on an error or when interrupted, so a short
        // step ends the loop.
        if (n < step) break;
    }
    // A partial frame from an interrupted read is dropped and reported as the end of the stream,
    // not as a cut frame.
    if (m_in->Interrupted()) return ReadResult::kEnd;
    if (got != frameBytes) {
        const std::string err = m_in->ReadError();
        return Fail(where + "frame cut short: " + std::to_string(got) + " of " +
                    std::to_string(frameBytes) + " bytes" +
                    (err.empty() ? "" : " (read error: " + err + ")"));
    }
    // A frame is counted only once its planes are whole, so FramesRead and the numbers in messages
    // leave out failed frames.
    ++m_frames;
    return ReadResult::kFrame;
}

}  // namespace qxrun
