/*
 * Checks YUY2 picture sizes and derives the byte size of one frame, returning the first reason a
 * size fails so callers can report it.
 */
#include "tools/qxrun/video_format.h"

namespace qxrun {

std::string CheckYuy2Size(int width, int height) {
    if (width <= 0 || height <= 0) {
        return "picture size " + std::to_string(width) + "x" + std::to_string(height) +
               " is not positive";
    }
    if (width > kMaxSide || height > kMaxSide) {
        return "picture size " + std::to_string(width) + "x" + std::to_string(height) +
               " is larger than " + std::to_string(kMaxSide) + " pixels a side";
    }
    if (width % 2 != 0) {
        return "width " + std::to_string(width) + " is odd; YUY2 needs an even width";
    }
    // Both sides are at most kMaxSide here, so the product cannot overflow. A 16384x8192 picture
    // gives 268435456 bytes, one above kMaxFrameBytes, and is refused.
    if (size_t(width) * size_t(height) * 2 > kMaxFrameBytes) {
        return "picture size " + std::to_string(width) + "x" + std::to_string(height) +
               " is too large: the filter takes at most 134217727 pixels (a YUY2 frame under 256 "
               "MiB)";
    }
    return "";
}

size_t Yuy2FrameBytes(int width, int height) {
    // A refused size gives 0, so callers can test the number instead of the message.
    if (!CheckYuy2Size(width, height).empty()) return 0;
    return size_t(width) * size_t(height) * 2;
}

}  // namespace qxrun
