// The picture format that flows through qxrun: packed YUY2 frames with a frame rate and a pixel
// aspect ratio, as read from and written to Y4M and raw files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qxrun {

struct Rational {
    int64_t num = 0;
    int64_t den = 0;
    bool operator==(const Rational&) const = default;
};

struct VideoFormat {
    int width = 0;
    int height = 0;
    Rational frameRate{25, 1};
    Rational pixelAspect{1, 1};  // 0:0 = unknown, as Y4M's "A0:0"
    char interlace = 'p';        // Y4M's I field: p, t, b, m or ? (unknown)
    bool operator==(const VideoFormat&) const = default;
};

// Packed YUY2: per pixel pair the bytes Y0 U Y1 V; stride 2 * width; rows top to bottom.
using Frame = std::vector<uint8_t>;

// Limits that keep every size computation far from overflow: a picture side up to 32768 pixels
// and a frame up to 1 GiB.
inline constexpr int kMaxSide = 32768;
inline constexpr size_t kMaxFrameBytes = size_t{1} << 30;

// Bytes of one YUY2 frame, or 0 when the size is not a valid YUY2 picture (width odd or not
// positive, height not positive, a side above kMaxSide, or the frame above kMaxFrameBytes).
size_t Yuy2FrameBytes(int width, int height);

// Why a size is no valid YUY2 picture ("" when it is).
std::string CheckYuy2Size(int width, int height);

}  // namespace qxrun
