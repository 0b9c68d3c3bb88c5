#include "tools/qxrun/y4m_writer.h"

#include "tools/qxrun/yuv_planes.h"

namespace qxrun {

std::string Y4mHeader(const VideoFormat& f) {
    return "YUV4MPEG2 W" + std::to_string(f.width) + " H" + std::to_string(f.height) + " F" +
           std::to_string(f.frameRate.num) + ":" + std::to_string(f.frameRate.den) + " I" +
           std::string(1, f.interlace) + " A" + std::to_string(f.pixelAspect.num) + ":" +
           std::to_string(f.pixelAspect.den) + " C422\n";
}

Y4mWriter::Y4mWriter(std::unique_ptr<OutputStream> out, const VideoFormat& format)
    : m_out(std::move(out)), m_format(format) {
    m_planes.resize(Yuy2FrameBytes(format.width, format.height));
}

bool Y4mWriter::Write(const Frame& frame) {
    if (frame.size() != m_planes.size() || m_planes.empty()) {
        return Fail(m_out->Name() + ": frame of " + std::to_string(frame.size()) +
                    " bytes does not match the stream's " + std::to_string(m_format.width) + "x" +
                    std::to_string(m_format.height));
    }
    if (!m_headerWritten) {
        const std::string header = Y4mHeader(m_format);
        if (!m_out->Write(header.data(), header.size())) return Fail(m_out->Error());
        m_headerWritten = true;
    }
    static constexpr char kFrame[] = "FRAME\n";
    Yuy2ToPlanar422(frame.data(), m_format.width, m_format.height, m_planes.data());
    if (!m_out->Write(kFrame, sizeof kFrame - 1) ||
        !m_out->Write(m_planes.data(), m_planes.size())) {
        return Fail(m_out->Error());
    }
    return true;
}

bool Y4mWriter::Finish() {
    // A stream that ended before its first frame is still a valid Y4M stream: a header alone.
    if (!m_headerWritten) {
        const std::string header = Y4mHeader(m_format);
        if (!m_out->Write(header.data(), header.size())) return Fail(m_out->Error());
        m_headerWritten = true;
    }
    if (!m_out->Close()) return Fail(m_out->Error());
    return true;
}

}  // namespace qxrun
