// Built-in moving test patterns: each frame differs from the one before, so overlays can be
// seen over moving video without an input file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tools/qxrun/video_source.h"

namespace qxrun {

class TestPattern : public VideoSource {
  public:
    // The names Create accepts: bars, gradient, checker, zoneplate.
    static const std::vector<std::string>& Names();
    // nullptr and *error for an unknown name or a size that is no valid YUY2 picture.
    // `frames` < 0 means endless.
    static std::unique_ptr<TestPattern> Create(const std::string& name, const VideoFormat& format,
                                               int64_t frames, std::string* error);

    const VideoFormat& Format() const override { return m_format; }
    ReadResult ReadInto(uint8_t* yuy2) override;

  private:
    using Painter = void (*)(uint8_t* yuy2, int width, int height, int64_t t);
    TestPattern(Painter painter, const VideoFormat& format, int64_t frames);

    Painter m_painter;
    VideoFormat m_format;
    int64_t m_frames;
    int64_t m_next = 0;
};

}  // namespace qxrun
