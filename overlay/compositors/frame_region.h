// Placement of a layer on the frame and the part of it that lies inside the frame.
#pragma once

#include <cstdint>

#include "overlay/compositors/compositors.h"
#include "platform/win32/types.h"

// The start of a layer of size `size` at `percent` of the free room in a frame of size
// `frameSize`: percent * max(frameSize - size, 0) / 100, truncating. A layer as large as the frame
// or larger starts at 0.
LONG PlaceInFrame(int32_t percent, LONG size, LONG frameSize);

// v rounded up to an even value (layers start on a pixel pair). The largest LONG, far right of
// any frame, stays as far right as an even value can.
inline LONG RoundUpEven(LONG v) {
    return v == INT32_MAX ? v - 1 : v + (v & 1);
}

// The part of a layer inside the frame: `width` x `height` pixels from layer pixel (layerX,
// layerY), drawn at frame pixel (frameX, frameY). frameX, layerX and width are even.
struct VisibleRegion {
    LONG frameX = 0, frameY = 0;
    LONG layerX = 0, layerY = 0;
    LONG width = 0, height = 0;
    bool Empty() const { return width <= 0 || height <= 0; }
};

// The visible part of a w x h layer whose top-left pixel lies at (x, y) (x even when x >= 0): left
// of the frame, the first visible column is -x rounded up to even and lands on column 0; above
// it, the first visible row is -y; a width the right edge cuts is rounded down to even.
VisibleRegion ClipToFrame(const FrameTarget& frame, LONG x, LONG y, LONG w, LONG h);

// A frame the compositors can draw into: pixels, and an even width of at least 2.
bool IsDrawable(const FrameTarget& frame);
