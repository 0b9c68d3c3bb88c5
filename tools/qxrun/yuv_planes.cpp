#include "tools/qxrun/yuv_planes.h"

#include <cstddef>

namespace qxrun {

void Planar422ToYuy2(const uint8_t* planes, int width, int height, uint8_t* yuy2) {
    const size_t pixels = size_t(width) * size_t(height);
    const uint8_t* y = planes;
    const uint8_t* u = planes + pixels;
    const uint8_t* v = u + pixels / 2;
    for (size_t pair = 0; pair < pixels / 2; ++pair) {
        yuy2[4 * pair + 0] = y[2 * pair];
        yuy2[4 * pair + 1] = u[pair];
        yuy2[4 * pair + 2] = y[2 * pair + 1];
        yuy2[4 * pair + 3] = v[pair];
    }
}

void Yuy2ToPlanar422(const uint8_t* yuy2, int width, int height, uint8_t* planes) {
    const size_t pixels = size_t(width) * size_t(height);
    uint8_t* y = planes;
    uint8_t* u = planes + pixels;
    uint8_t* v = u + pixels / 2;
    for (size_t pair = 0; pair < pixels / 2; ++pair) {
        y[2 * pair] = yuy2[4 * pair + 0];
        u[pair] = yuy2[4 * pair + 1];
        y[2 * pair + 1] = yuy2[4 * pair + 2];
        v[pair] = yuy2[4 * pair + 3];
    }
}

}  // namespace qxrun
