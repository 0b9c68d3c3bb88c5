// Reads YUV4MPEG2 streams of 8-bit pictures (4:2:0 in each siting, 4:2:2, 4:4:4, mono) into YUY2
// frames, sequentially (pipes work). Header fields W, H, F, A, I, C are read and X fields kept
// for the output; FRAME parameters are skipped. A read that the input stream's wake descriptor
// interrupts ends the stream (kEnd) without a partial frame.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tools/qxrun/stream_io.h"
#include "tools/qxrun/video_source.h"
#include "tools/qxrun/yuv_planes.h"

namespace qxrun {

class Y4mReader : public VideoSource {
  public:
    // Reads and checks the stream header; nullptr and *error (naming the input) when it is bad.
    static std::unique_ptr<Y4mReader> Open(std::unique_ptr<InputStream> in, std::string* error);

    const VideoFormat& Format() const override { return m_format; }
    ReadResult ReadInto(uint8_t* yuy2) override;
    // `frame` is sized once the planes are read whole.
    ReadResult Read(Frame* frame) override;
    // Frames read so far.
    int64_t FramesRead() const { return m_frames; }

    // Longest header or FRAME line accepted, parameters included.
    static constexpr size_t kMaxLineLength = 65536;

  private:
    Y4mReader(std::unique_ptr<InputStream> in, VideoFormat format);
    // The next frame's FRAME line and planes into m_planes, which grows with the data.
    ReadResult ReadPlanes();

    std::unique_ptr<InputStream> m_in;
    VideoFormat m_format;
    PlanarConverter m_converter;
    int64_t m_frames = 0;
    std::vector<uint8_t> m_planes;  // Y, U, V of one frame
    std::string m_line;
};

// `bytes` as printable text: control and non-ASCII bytes become '?', and more than `maxLength`
// bytes are cut with "...".
std::string Printable(const std::string& bytes, size_t maxLength = 40);

// The signature every Y4M stream starts with.
inline constexpr char kY4mSignature[] = "YUV4MPEG2";

// Parses the text of a stream header line (without its '\n'); "" or the reason it is refused.
std::string ParseY4mHeader(const std::string& line, VideoFormat* format);

}  // namespace qxrun
