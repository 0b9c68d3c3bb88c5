// The region operations the text and image compositors share.
#pragma once

#include "overlay/compositors/compositors.h"
#include "overlay/compositors/frame_region.h"

// Keys the visible part of a BGRA layer onto the frame (opacity 0), or keys it and blends it on
// with weight opacity out of 256; pairs of which the layer writes neither pixel keep their bytes.
void CompositeKeyedRegion(const FrameTarget& frame, const LayerPixels& layer,
                          const VisibleRegion& region, DWORD key, LONG opacity, CompositePath path);

// The fast path's rows of the same layer from its weighted rows (`weighted`, the layer's size),
// prepared at the opacity it is blended with: the bytes of CompositeKeyedRegion at that opacity.
void CompositeWeightedRegion(const FrameTarget& frame, const LayerPixels& layer,
                             const WeightedPixels& weighted, const VisibleRegion& region);

// Copies the visible part of a YUY2 layer into the frame, row by row.
void CopyYuy2Region(const FrameTarget& frame, const LayerPixels& layer,
                    const VisibleRegion& region);

// Byte offsets of a pixel in the frame and in a layer.
inline BYTE* FramePixel(const FrameTarget& frame, LONG x, LONG y) {
    return frame.pixels + (ptrdiff_t{y} * frame.width + x) * 2;
}
inline const BYTE* LayerPixel(const LayerPixels& layer, LONG x, LONG y) {
    return layer.pixels + (ptrdiff_t{y} * layer.width + x) * (layer.yuy2 ? 2 : 4);
}
