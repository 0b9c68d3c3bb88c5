// Writes YUY2 frames as a YUV4MPEG2 stream in the layout of the format it is given (4:2:2 for
// YUY2 input; a Y4M input's own layout, or the one --output-chroma chose), keeping the frame
// rate, aspect ratio, interlacing, chroma siting and X fields.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tools/qxrun/stream_io.h"
#include "tools/qxrun/video_source.h"
#include "tools/qxrun/yuv_planes.h"

namespace qxrun {

class Y4mWriter : public VideoSink {
  public:
    // The header is written with the first frame, or by Finish when no frame came.
    Y4mWriter(std::unique_ptr<OutputStream> out, const VideoFormat& format);
    size_t EncodedBytes() const override { return m_unitBytes; }
    void Encode(const uint8_t* yuy2, uint8_t* unit) override;
    bool WriteEncoded(const uint8_t* unit) override;
    bool Write(const Frame& frame) override;
    bool Finish() override;

  private:
    std::unique_ptr<OutputStream> m_out;
    VideoFormat m_format;
    PlanarConverter m_converter;
    bool m_headerWritten = false;
    size_t m_unitBytes;             // one planar frame; 0 for a size that is no YUY2 picture
    std::vector<uint8_t> m_planes;  // Write's frame, taken with the first frame
};

// The stream header line for `format`, '\n' included: W H F I A, then C (left out when the
// format's tag is empty, as the input had it) and the X fields.
std::string Y4mHeader(const VideoFormat& format);

// `format` converted to the layout `chroma`: the C field becomes the layout's (4:2:0 keeps the
// siting ffmpeg writes, 420jpeg) and an XYSCSS field is rewritten to match, or dropped for mono.
// The same layout leaves the format as it is.
VideoFormat WithChroma(const VideoFormat& format, Chroma chroma);

// "420", "422", "444" or "mono" (the --output-chroma values); false for another word.
bool ParseChromaName(const std::string& name, Chroma* chroma);

}  // namespace qxrun
