// The compositors' views of the WorkFrame and of a layer's prepared image.
#pragma once

#include "overlay/compositors/compositors.h"
#include "overlay/layer_image.h"
#include "overlay/work_frame_view.h"

// The WorkFrame as the compositors draw into it; a frame of another layout (a stride other than
// 2 * W, a depth other than 16 bits) yields an empty target, on which nothing is drawn.
inline FrameTarget TargetOf(const WorkFrameView& work) {
    if (work.bitCount != 16 || work.stride != 2 * work.width) return {};
    return {work.pixels, work.width, work.height, work.bandTop, work.bandEnd};
}

// A prepared image with the columns its renderer recorded for each row; without a span for every
// row, every column counts as covered.
inline LayerPixels PixelsOf(const LayerImage& image) {
    LayerPixels layer;
    if (image.Empty()) return layer;
    layer.pixels = image.pixels.Data();
    layer.width = image.width;
    layer.height = image.height;
    layer.yuy2 = image.format == LayerPixelFormat::kYuy2;
    layer.key = image.key;
    if (image.rowSpans.size() == static_cast<size_t>(image.height)) {
        layer.coverage = [&spans = image.rowSpans](LONG row) {
            return spans[static_cast<size_t>(row)];
        };
    }
    return layer;
}
