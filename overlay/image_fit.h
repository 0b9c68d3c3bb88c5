// The size an image slot is prepared and composited at, and the nearest-neighbour scaler that
// brings a bitmap to that size. Both the renderer and the compositor use FitImageSize, so they
// always agree on the image's size.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "overlay/work_frame_view.h"
#include "platform/win32/types.h"

struct ImageFit {
    LONG width = 0;   // W: the bitmap at the slot's scale, fitted into the frame
    LONG height = 0;  // H
    LONG width4 = 0;  // W4: W rounded up to a multiple of 4, the prepared image's width
    // Smaller images are not shown.
    bool Usable() const { return width >= 8 && height >= 4; }
};

// The bitmap at `scale` percent (0..100), shrunk with its aspect ratio to fit the frame: first to
// the frame's width, then to its height. Double precision, every conversion truncating. W4 may
// exceed the frame's width when that is not a multiple of 4; the compositor clips.
ImageFit FitImageSize(LONG bitmapWidth, LONG bitmapHeight, int32_t scale, FrameSize frame);

// Where FitImageNearest puts the scaled picture and which source pixels it reads: `rows` x `cols`
// pixels from (firstCol, firstRow) of the target; target row firstRow + r reads source row
// SourceRow(r), and its pixel firstCol + j reads source column columnMap[j]. Empty (rows or cols
// 0) when nothing is scaled.
struct NearestFit {
    int64_t rows = 0;
    int64_t cols = 0;
    int64_t firstRow = 0;
    int64_t firstCol = 0;
    int64_t ystep = 0;  // 16.16
    int32_t srcHeight = 0;
    std::vector<int32_t> columnMap;
    int32_t SourceRow(int64_t r) const {
        return static_cast<int32_t>(std::min<int64_t>((r * ystep) >> 16, srcHeight - 1));
    }
};
NearestFit PlanNearestFit(int32_t srcWidth, int32_t srcHeight, int32_t dstWidth, int32_t dstHeight);

// Scales a 32-bit image (srcWidth x srcHeight, stride srcWidth pixels) into dst (dstWidth x
// dstHeight, stride dstWidth pixels) by nearest neighbour, keeping the aspect ratio: the scaled
// picture is centred and the rest of dst is kImageKeyColor (magenta). Steps are 16.16 fixed point;
// the column map is sized to the target's width. Sizes that are not positive leave nothing to
// scale.
void FitImageNearest(const uint32_t* src, int32_t srcWidth, int32_t srcHeight, uint32_t* dst,
                     int32_t dstWidth, int32_t dstHeight);
