/*
 * Reads and writes headerless YUY2 streams of fixed-size frames over InputStream and OutputStream.
 * Open rejects sizes that CheckYuy2Size objects to before any reader is built. Both read paths
 * pass their byte count to Outcome, which turns it into kFrame, kEnd or a failure with a message
 * that says where it happened. The writer sends each frame as one whole unit through
 * OutputStream::WriteWhole, and Encode is a plain copy because the raw format is the frame itself.
 */
#include "tools/qxrun/raw_yuy2.h"

#include <algorithm>
#include <cstring>

namespace qxrun {

std::unique_ptr<RawYuy2Reader> RawYuy2Reader::Open(std::unique_ptr<InputStream> in,
                                                   const VideoFormat& format, std::string* error) {
    const std::string bad = CheckYuy2Size(format.width, format.height);
    if (!bad.empty()) {
        *error = in->Name() + ": " + bad;
        return nullptr;
    }
    return std::unique_ptr<RawYuy2Reader>(new RawYuy2Reader(std::move(in), format));
}

RawYuy2Reader::RawYuy2Reader(std::unique_ptr<InputStream> in, const VideoFormat& format)
    : m_in(std::move(in)),
      m_format(format),
      m_frameBytes(Yuy2FrameBytes(format.width, format.height)) {}

ReadResult RawYuy2Reader::ReadInto(uint8_t* yuy2) {
    // The offset is taken before reading, so messages point at the frame's first byte.
    const uint64_t offset = m_in->Offset();
    return Outcome(m_in->Read(yuy2, m_frameBytes), offset);
}

ReadResult RawYuy2Reader::Read(Frame* frame) {
    const uint64_t offset = m_in->Offset();
    // The frame grows 4 MiB at a time, so a stream that ends early does not allocate a whole
    // frame. A 1920x1080 frame (4147200 bytes) takes one step; a 4096x2160 frame (17694720 bytes)
    // takes five.
    constexpr size_t kChunk = size_t{4} << 20;
    frame->clear();
    size_t got = 0;
    while (got < m_frameBytes) {
        const size_t step = std::min(kChunk, m_frameBytes - got);
        frame->resize(got + step);
        const size_t n = m_in->Read(frame->data() + got, step);
        got += n;
        // A short read means the end of input, an error or an interruption; Outcome tells them
        // apart.
        if (n < step) break;
    }
    // The frame keeps only the bytes that arrived.
    frame->resize(got);
    return Outcome(got, offset);
}

ReadResult RawYuy2Reader::Outcome(size_t got, uint64_t offset) {
    const std::string err = m_in->ReadError();
    // Interruption wins over everything, even a complete frame: it gives kEnd, and the frame is
    // not counted.
    if (m_in->Interrupted()) return ReadResult::kEnd;
    if (got == m_frameBytes) {
        ++m_frames;
        return ReadResult::kFrame;
    }
    const std::string where = m_in->Name() + ": frame " + std::to_string(m_frames + 1) +
                              " (at byte " + std::to_string(offset) + "): ";
    if (!err.empty()) return Fail(where + "read error: " + err);
    // Zero bytes with no error is a clean end between frames. A partial frame fails, for example
    // "in.yuv: frame 3 (at byte 8294400): frame cut short: 1000 of 4147200 bytes".
    if (got == 0) return ReadResult::kEnd;
    return Fail(where + "frame cut short: " + std::to_string(got) + " of " +
                std::to_string(m_frameBytes) + " bytes (is --size " +
                std::to_string(m_format.width) + "x" + std::to_string(m_format.height) +
                " right?)");
}

RawYuy2Writer::RawYuy2Writer(std::unique_ptr<OutputStream> out, const VideoFormat& format)
    : m_out(std::move(out)), m_frameBytes(Yuy2FrameBytes(format.width, format.height)) {}

bool RawYuy2Writer::Write(const Frame& frame) {
    // The zero test rejects every frame, even an empty one, when the format's frame size is zero.
    if (frame.size() != m_frameBytes || m_frameBytes == 0) {
        return Fail(m_out->Name() + ": frame of " + std::to_string(frame.size()) +
                    " bytes does not match the stream's " + std::to_string(m_frameBytes));
    }
    return WriteEncoded(frame.data());
}

void RawYuy2Writer::Encode(const uint8_t* yuy2, uint8_t* unit) {
    std::memcpy(unit, yuy2, m_frameBytes);
}

bool RawYuy2Writer::WriteEncoded(const uint8_t* unit) {
    // iovec's base is non-const; writev only reads through it.
    const iovec part{const_cast<uint8_t*>(unit), m_frameBytes};
    if (!m_out->WriteWhole(&part, 1)) return Fail(m_out->Error());
    return true;
}

bool RawYuy2Writer::Finish() {
    // Close also reports an error recorded by an earlier write.
    if (!m_out->Close()) return Fail(m_out->Error());
    return true;
}

}  // namespace qxrun
