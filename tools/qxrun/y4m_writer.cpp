/*
 * Writes YUY2 frames as a YUV4MPEG2 stream in the format's planar layout. Y4mHeader builds the
 * header text, and WithChroma moves a format to another layout along with its tags. Y4mWriter
 * converts each frame with its PlanarConverter, then writes the FRAME line and planes as one whole
 * unit through the OutputStream. The header waits for the first frame or Finish and goes out in
 * the same write as that first frame.
 */
#include "tools/qxrun/y4m_writer.h"

#include <sys/uio.h>

namespace qxrun {

std::string Y4mHeader(const VideoFormat& f) {
    // Fields go out in the order W H F I A, then C and the X fields. For example, 640x480 at 25:1,
    // progressive, with square pixels starts "YUV4MPEG2 W640 H480 F25:1 Ip A1:1".
    std::string header = "YUV4MPEG2 W" + std::to_string(f.width) + " H" + std::to_string(f.height) +
                         " F" + std::to_string(f.frameRate.num) + ":" +
                         std::to_string(f.frameRate.den) + " I" + std::string(1, f.interlace) +
                         " A" + std::to_string(f.pixelAspect.num) + ":" +
                         std::to_string(f.pixelAspect.den);
    // An empty tag, which the reader sets when its input had no C field, is left out so that the
    // output also means 4:2:0.
    if (!f.chromaTag.empty()) header += " C" + f.chromaTag;
    for (const std::string& x : f.extensions) header += " " + x;
    return header + "\n";
}

bool ParseChromaName(const std::string& name, Chroma* chroma) {
    // Only the four plain names are accepted; sited spellings such as "420jpeg" return false and
    // leave chroma unchanged.
    if (name == "420")
        *chroma = Chroma::k420;
    else if (name == "422")
        *chroma = Chroma::k422;
    else if (name == "444")
        *chroma = Chroma::k444;
    else if (name == "mono")
        *chroma = Chroma::kMono;
    else
        return false;
    return true;
}

VideoFormat WithChroma(const VideoFormat& format, Chroma chroma) {
    // Keeping the same layout keeps the input's tag and X fields, siting included.
    if (format.chroma == chroma) return format;
    VideoFormat f = format;
    f.chroma = chroma;
    switch (chroma) {
        case Chroma::k420:
            f.chromaTag = "420jpeg";
            break;
        case Chroma::k422:
            f.chromaTag = "422";
            break;
        case Chroma::k444:
            f.chromaTag = "444";
            break;
        case Chroma::kMono:
            f.chromaTag = "mono";
            break;
    }
    // XYSCSS repeats the layout in capitals (420JPEG, 422, 444); mono has none.
    std::vector<std::string> kept;
    // Other X fields keep their order. An existing XYSCSS is rewritten from the new tag, so
    // "420jpeg" gives XYSCSS=420JPEG, and it is dropped for mono. None is added when the input had
    // none.
    for (const std::string& x : f.extensions) {
        if (x.rfind("XYSCSS=", 0) != 0) {
            kept.push_back(x);
        } else if (chroma != Chroma::kMono) {
            std::string value = f.chromaTag;
            for (char& c : value) c = char(std::toupper(static_cast<unsigned char>(c)));
            kept.push_back("XYSCSS=" + value);
        }
    }
    f.extensions = std::move(kept);
    return f;
}

// m_unitBytes is 0 for a size that YUY2 refuses, which makes Write refuse every frame.
Y4mWriter::Y4mWriter(std::unique_ptr<OutputStream> out, const VideoFormat& format)
    : m_out(std::move(out)),
      m_format(format),
      m_converter(format),
      m_unitBytes(Yuy2FrameBytes(format.width, format.height) != 0
                      ? PlanarFrameBytes(format.chroma, format.width, format.height)
                      : 0) {}

bool Y4mWriter::Write(const Frame& frame) {
    if (frame.size() != Yuy2FrameBytes(m_format.width, m_format.height) || m_unitBytes == 0) {
        return Fail(m_out->Name() + ": frame of " + std::to_string(frame.size()) +
                    " bytes does not match the stream's " + std::to_string(m_format.width) + "x" +
                    std::to_string(m_format.height));
    }
    // m_planes is reused across frames, so only the first Write allocates it.
    m_planes.resize(m_unitBytes);
    Encode(frame.data(), m_planes.data());
    return WriteEncoded(m_planes.data());
}

void Y4mWriter::Encode(const uint8_t* yuy2, uint8_t* unit) {
    m_converter.FromYuy2(yuy2, unit);
}

bool Y4mWriter::WriteEncoded(const uint8_t* unit) {
    static constexpr char kFrame[] = "FRAME\n";
    // The header goes out with the first frame, in one write.
    const std::string header = m_headerWritten ? std::string() : Y4mHeader(m_format);
    const iovec parts[] = {{const_cast<char*>(header.data()), header.size()},
                           {const_cast<char*>(kFrame), sizeof kFrame - 1},
                           {const_cast<uint8_t*>(unit), m_unitBytes}};
    if (!m_out->WriteWhole(parts, 3)) return Fail(m_out->Error());
    // The flag is set only after a successful write, so after a failed first frame the header
    // still goes out with the next attempt or with Finish.
    m_headerWritten = true;
    return true;
}

bool Y4mWriter::Finish() {
    // A stream that ended before its first frame is still a valid Y4M stream: a header alone.
    if (!m_headerWritten) {
        const std::string header = Y4mHeader(m_format);
        const iovec part{const_cast<char*>(header.data()), header.size()};
        if (!m_out->WriteWhole(&part, 1)) return Fail(m_out->Error());
        m_headerWritten = true;
    }
    if (!m_out->Close()) return Fail(m_out->Error());
    return true;
}

}  // namespace qxrun
