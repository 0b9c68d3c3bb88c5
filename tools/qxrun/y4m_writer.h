// Writes YUY2 frames as a YUV4MPEG2 stream of 8-bit 4:2:2 pictures (C422), keeping the frame
// rate, aspect ratio and interlacing of the format it is given.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tools/qxrun/stream_io.h"
#include "tools/qxrun/video_source.h"

namespace qxrun {

class Y4mWriter : public VideoSink {
  public:
    // The header is written with the first frame, or by Finish when no frame came.
    Y4mWriter(std::unique_ptr<OutputStream> out, const VideoFormat& format);
    bool Write(const Frame& frame) override;
    bool Finish() override;

  private:
    std::unique_ptr<OutputStream> m_out;
    VideoFormat m_format;
    bool m_headerWritten = false;
    std::vector<uint8_t> m_planes;
};

// The stream header line for `format`, '\n' included.
std::string Y4mHeader(const VideoFormat& format);

}  // namespace qxrun
