/*
 * Maps the host's percent coordinates to canvas pixels; a stroke's first point is shifted one
 * pixel up and left by a bias of 1, while later points have no bias.
 */
#include "overlay/pen_point.h"

#include <cmath>
#include <cstdint>

namespace {

// extent * percent / 100 - bias, truncated toward zero; defined for every float the host sends.
LONG MapPercent(float percent, LONG extent, double bias) {
    double p = std::isnan(percent) ? 0.0 : static_cast<double>(percent);
    if (p > 100.0) p = 100.0;
    // For W = 1920 at 50 %, a first point gives column 959 and a next point gives column 960.
    const double pixel = static_cast<double>(extent) * p / 100.0 - bias;
    // Saturating while still in double keeps the final cast defined for huge or infinite input.
    if (pixel <= static_cast<double>(INT32_MIN)) return INT32_MIN;
    if (pixel >= static_cast<double>(INT32_MAX)) return INT32_MAX;
    return static_cast<LONG>(pixel);  // truncates toward zero
}

PenPoint MapPoint(float x, float y, LONG width, LONG height, double bias) {
    PenPoint point{MapPercent(x, width, bias), MapPercent(y, height, bias)};
    if (point.x >= width) point.x -= 1;
    return point;
}

}  // namespace

PenPoint MapFirstPoint(float x, float y, LONG width, LONG height) {
    return MapPoint(x, y, width, height, 1.0);
}

PenPoint MapNextPoint(float x, float y, LONG width, LONG height) {
    return MapPoint(x, y, width, height, 0.0);
}
