// Raw YUY2 files: frames of width * height * 2 bytes one after the other, no header. The size
// and frame rate come from the command line.
#pragma once

#include <memory>
#include <string>

#include "tools/qxrun/stream_io.h"
#include "tools/qxrun/video_source.h"

namespace qxrun {

class RawYuy2Reader : public VideoSource {
  public:
    // nullptr and *error when the format's size is no valid YUY2 picture.
    static std::unique_ptr<RawYuy2Reader> Open(std::unique_ptr<InputStream> in,
                                               const VideoFormat& format, std::string* error);
    const VideoFormat& Format() const override { return m_format; }
    ReadResult ReadInto(uint8_t* yuy2) override;
    // `frame` grows with the bytes that arrive.
    ReadResult Read(Frame* frame) override;

  private:
    // The outcome of a read of `got` bytes that began at `offset`.
    ReadResult Outcome(size_t got, uint64_t offset);
    RawYuy2Reader(std::unique_ptr<InputStream> in, const VideoFormat& format);
    std::unique_ptr<InputStream> m_in;
    VideoFormat m_format;
    size_t m_frameBytes;
    int64_t m_frames = 0;
};

class RawYuy2Writer : public VideoSink {
  public:
    RawYuy2Writer(std::unique_ptr<OutputStream> out, const VideoFormat& format);
    size_t EncodedBytes() const override { return m_frameBytes; }
    void Encode(const uint8_t* yuy2, uint8_t* unit) override;
    bool WriteEncoded(const uint8_t* unit) override;
    bool Write(const Frame& frame) override;
    bool Finish() override;

  private:
    std::unique_ptr<OutputStream> m_out;
    size_t m_frameBytes;
};

}  // namespace qxrun
