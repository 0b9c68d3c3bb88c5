/*
 * Places a layer on the frame by percent of the free room, clips it to the frame and the current
 * band with its horizontal edges on pixel pairs, and tests whether a frame can be drawn into; the
 * compositors place first, then clip, then draw only the returned region.
 */
#include "overlay/compositors/frame_region.h"

#include <algorithm>

LONG PlaceInFrame(int32_t percent, LONG size, LONG frameSize) {
    const int64_t room = std::max<int64_t>(int64_t{frameSize} - size, 0);
    // For example, percent 50, size 200 and frameSize 720 give room 520 and start 260.
    return static_cast<LONG>(int64_t{percent} * room / 100);
}

VisibleRegion ClipToFrame(const FrameTarget& frame, LONG x, LONG y, LONG w, LONG h) {
    VisibleRegion r;
    // 64-bit: positions and sizes come from the host and the renderers unchecked.
    const int64_t X = x, Y = y;
    // For example, x = -3 gives layerX 4 and frameX 0, so a 10-wide layer shows 6 columns.
    const int64_t layerX = X < 0 ? (-X + 1) & ~int64_t{1} : 0;  // -x rounded up to even
    const int64_t frameX = std::max<LONG>(x, 0);
    int64_t width = std::min<int64_t>(w - layerX, frame.width - frameX);
    if (frame.width - frameX < w - layerX) width &= ~int64_t{1};
    // Rows: the frame's, then the band's.
    const int64_t bandTop = std::max<LONG>(frame.bandTop, 0);
    const int64_t bandEnd = std::min<LONG>(frame.bandEnd, frame.height);
    const int64_t firstY = std::max<int64_t>(Y, bandTop);
    const int64_t layerY = firstY - Y;
    const int64_t frameY = firstY;
    // firstY and layerY skip the layer rows above the band, and the band's end cuts the bottom.
    const int64_t height = std::min<int64_t>(int64_t{h} - layerY, bandEnd - frameY);
    if (width <= 0 || height <= 0) return r;
    r.frameX = static_cast<LONG>(frameX);
    r.frameY = static_cast<LONG>(frameY);
    r.layerX = static_cast<LONG>(layerX);
    r.layerY = static_cast<LONG>(layerY);
    // An odd layer width that the frame does not cut also ends on a whole pair.
    r.width = static_cast<LONG>(width & ~int64_t{1});
    r.height = static_cast<LONG>(height);
    return r;
}

bool IsDrawable(const FrameTarget& frame) {
    return frame.pixels != nullptr && frame.width >= 2 && frame.width % 2 == 0 && frame.height > 0;
}
