// Where qxrun's frames come from: a Y4M file, a raw YUY2 file or a test pattern.
#pragma once

#include <string>

#include "tools/qxrun/video_format.h"

namespace qxrun {

enum class ReadResult { kFrame, kEnd, kError };

class VideoSource {
  public:
    virtual ~VideoSource() = default;
    virtual const VideoFormat& Format() const = 0;
    // Reads the next frame as YUY2 into `yuy2`, which holds the format's YUY2 frame. After
    // kError, Error() says what went wrong, naming the input; every frame before it was delivered
    // whole.
    virtual ReadResult ReadInto(uint8_t* yuy2) = 0;
    // The same into `frame`, which holds the frame afterwards. May override: the default sizes
    // `frame` first; a reader of a stream grows it (or its own buffer) with the bytes that
    // arrive, so a header that claims a huge picture costs no memory before its frame's bytes
    // are there, and a stream that ends early costs what it delivered.
    virtual ReadResult Read(Frame* frame) {
        frame->resize(Yuy2FrameBytes(Format().width, Format().height));
        return ReadInto(frame->data());
    }
    const std::string& Error() const { return m_error; }

  protected:
    ReadResult Fail(std::string message) {
        m_error = std::move(message);
        return ReadResult::kError;
    }
    std::string m_error;
};

// Where they go: a Y4M or raw YUY2 file. A frame is first encoded into the file's layout (on any
// one thread), then written (on another, in order): the two halves of Write.
class VideoSink {
  public:
    virtual ~VideoSink() = default;
    // Bytes of one encoded frame.
    virtual size_t EncodedBytes() const = 0;
    // Converts one YUY2 frame of the sink's format into `unit` (EncodedBytes() bytes).
    virtual void Encode(const uint8_t* yuy2, uint8_t* unit) = 0;
    // Writes one encoded frame whole; false with Error() set when it could not be written.
    virtual bool WriteEncoded(const uint8_t* unit) = 0;
    // Encodes and writes `frame`; false with Error() set when the frame could not be written.
    virtual bool Write(const Frame& frame) = 0;
    // Flushes and closes; false when data could not be written.
    virtual bool Finish() = 0;
    const std::string& Error() const { return m_error; }

  protected:
    bool Fail(std::string message) {
        m_error = std::move(message);
        return false;
    }
    std::string m_error;
};

}  // namespace qxrun
