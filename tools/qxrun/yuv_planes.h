// Conversions between planar 8-bit 4:2:2 (the Y4M C422 layout: the Y plane, then U and V planes
// of width/2 x height) and packed YUY2. Width is even; both buffers hold width * height * 2 bytes.
#pragma once

#include <cstdint>

namespace qxrun {

void Planar422ToYuy2(const uint8_t* planes, int width, int height, uint8_t* yuy2);
void Yuy2ToPlanar422(const uint8_t* yuy2, int width, int height, uint8_t* planes);

}  // namespace qxrun
