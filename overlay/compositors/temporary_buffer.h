// The compositors' temporary pixel buffers: a zero-filled PixelBuffer for the length of one call.
// Exhausted memory throws std::bad_alloc, which every compositor catches: the layer is then missing
// from that frame and the next layer goes on.
#pragma once

#include <cstring>
#include <new>

#include "kernels/pixel_buffer.h"

inline PixelBuffer TemporaryBuffer(size_t bytes) {
    PixelBuffer buffer;
    if (!buffer.Allocate(bytes)) throw std::bad_alloc();
    std::memset(buffer.Data(), 0, bytes);
    return buffer;
}
