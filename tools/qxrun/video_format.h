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

// How the chroma of a planar picture is laid out: the layouts of 8-bit Y4M.
enum class Chroma {
    k420,   // U and V at half width and half height
    k422,   // half width, full height (YUY2's own)
    k444,   // full width and height
    kMono,  // no chroma planes
};

struct VideoFormat {
    int width = 0;
    int height = 0;
    Rational frameRate{25, 1};
    Rational pixelAspect{1, 1};  // 0:0 = unknown, as Y4M's "A0:0"
    char interlace = 'p';        // Y4M's I field: p, t, b, m or ? (unknown)
    // The planar layout of the Y4M stream, and its C field as spelled there (it names the chroma
    // siting too, e.g. "420mpeg2"; "" when the header had none, which means 4:2:0).
    Chroma chroma = Chroma::k422;
    std::string chromaTag = "422";
    // The header's X fields as they stand ("XCOLORRANGE=FULL"), in their order.
    std::vector<std::string> extensions;
    bool operator==(const VideoFormat&) const = default;
};

// Packed YUY2: per pixel pair the bytes Y0 U Y1 V; stride 2 * width; rows top to bottom.
using Frame = std::vector<uint8_t>;

// The largest picture: a side up to 32768 pixels, and a YUY2 frame whose size in bits fits a
// signed 32-bit number (the filter's own limit: 134217727 pixels, a frame under 256 MiB).
inline constexpr int kMaxSide = 32768;
inline constexpr size_t kMaxFrameBytes = size_t{0x7FFFFFFF} / 8;

// Bytes of one YUY2 frame, or 0 when the size is not a valid YUY2 picture (width odd or not
// positive, height not positive, a side above kMaxSide, or the frame above kMaxFrameBytes).
size_t Yuy2FrameBytes(int width, int height);

// Why a size is no valid YUY2 picture ("" when it is).
std::string CheckYuy2Size(int width, int height);

}  // namespace qxrun
