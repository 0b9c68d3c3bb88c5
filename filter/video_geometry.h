// The unit in which the filter records and compares the geometry of its connections.
#pragma once

#include <cstdint>

struct VideoGeometry {
    int32_t width = 0;    // pixels
    int32_t height = 0;   // pixels, always positive (the absolute value of the header's height)
    int32_t aspectX = 0;  // picture aspect ratio aspectX:aspectY, in lowest terms
    int32_t aspectY = 0;

    friend bool operator==(const VideoGeometry&, const VideoGeometry&) = default;
};
