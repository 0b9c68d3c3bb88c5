/*
 * Draws a clipped region of a layer onto the YUY2 frame in one of three ways: keying a BGRA layer
 * and, when opacity is non-zero, blending it, by either the whole-region reference sequence or the
 * per-row fast kernel; compositing weighted rows prepared at an opacity; or copying an opaque YUY2
 * box row by row. The region comes from ClipToFrame and is in layer and frame pixels; the fast
 * keyed path and the weighted path both walk rows through the same coverage helper.
 */
#include "overlay/compositors/keyed_region.h"

#include <algorithm>
#include <cstring>

#include "kernels/blend.h"
#include "kernels/composite_rows.h"
#include "kernels/convert.h"
#include "kernels/kernel_table.h"
#include "kernels/weighted_rows.h"
#include "overlay/compositors/temporary_buffer.h"

namespace {

// memcpy reads the layer pixel without alignment; the whole word, alpha byte included, is compared
// with the key.
DWORD PixelAt(const BYTE* p, size_t i) {
    DWORD v;
    std::memcpy(&v, p + 4 * i, 4);
    return v;
}

// The literal sequence over the whole region, then only the written pairs stored.
void KeyedRegionReference(const FrameTarget& frame, const LayerPixels& layer,
                          const VisibleRegion& r, DWORD key, LONG opacity) {
    const LONG w = r.width, h = r.height, stride = 2 * frame.width;
    const size_t pixels = size_t(w) * size_t(h);
    BYTE* region = FramePixel(frame, r.frameX, r.frameY);
    const BYTE* source = LayerPixel(layer, r.layerX, r.layerY);
    PixelBuffer keyed = TemporaryBuffer(4 * pixels), yuy2 = TemporaryBuffer(2 * pixels);
    // The region's frame rows become BGRA in `keyed`, and ColorKeyCopy then writes the layer's
    // non-key pixels over them.
    Yuy2ToRgb32Rows(region, keyed.Data(), region + ptrdiff_t{h} * stride, stride, 4 * w, 2 * w);
    // 4 * (layer.width - w) is the layer's bytes skipped after each region row, since the layer's
    // rows are wider than the region.
    ColorKeyCopy(source, keyed.Data(), 4 * (layer.width - w), 0, w, h, key);
    const BYTE* result = keyed.Data();
    PixelBuffer picture;
    // At opacity 0 the keyed copy is the result; otherwise it is blended at that opacity over a
    // second, untouched conversion of the region.
    if (opacity != 0) {
        picture = TemporaryBuffer(4 * pixels);
        Yuy2ToRgb32Rows(region, picture.Data(), region + ptrdiff_t{h} * stride, stride, 4 * w,
                        2 * w);
        BlendConstantAlpha(keyed.Data(), picture.Data(), w, h, opacity);
        result = picture.Data();
    }
    Rgb32ToYuy2Rows(result, yuy2.Data(), 4 * w, 2 * w, w, h);
    for (LONG y = 0; y < h; ++y) {
        const BYTE* layerRow = source + ptrdiff_t{y} * 4 * layer.width;
        for (LONG k = 0; k < w / 2; ++k) {
            // A pair is stored unless both its pixels are the key; a pair with one key pixel is
            // still written whole.
            if (PixelAt(layerRow, 2 * k) == key && PixelAt(layerRow, 2 * k + 1) == key) continue;
            // The converted rows are 2 * w bytes, so pair k of row y sits at (y * w + 2k) * 2.
            std::memcpy(region + ptrdiff_t{y} * stride + 4 * k,
                        yuy2.Data() + (ptrdiff_t{y} * w + 2 * k) * 2, 4);
        }
    }
}

// Calls row(y, first, end) for each region row y whose coverage meets the region: the region's
// columns [first, end) from the first covered one to the last.
template <typename Row>
void ForEachCoveredRow(const LayerPixels& layer, const VisibleRegion& r, Row row) {
    for (LONG y = 0; y < r.height; ++y) {
        RowSpan covered{0, layer.width - 1};
        if (layer.coverage) covered = layer.coverage(r.layerY + y);
        if (covered.Empty()) continue;
        // Coverage is in layer columns and is moved into region columns here: covered 10..29 with
        // layerX 4 and width 20 gives [6, 20).
        const LONG first = std::max<LONG>(covered.first - r.layerX, 0);
        const LONG end = std::min<LONG>(covered.End() - r.layerX, r.width);
        if (first < end) row(y, size_t(first), size_t(end));
    }
}

void KeyedRegionFast(const FrameTarget& frame, const LayerPixels& layer, const VisibleRegion& r,
                     DWORD key, LONG opacity) {
    ForEachCoveredRow(layer, r, [&](LONG y, size_t first, size_t end) {
        CompositeKeyedRow(FramePixel(frame, r.frameX, r.frameY + y),
                          LayerPixel(layer, r.layerX, r.layerY + y), size_t(r.width), first, end,
                          key, opacity);
    });
}

}  // namespace

void CompositeKeyedRegion(const FrameTarget& frame, const LayerPixels& layer,
                          const VisibleRegion& region, DWORD key, LONG opacity,
                          CompositePath path) {
    if (region.Empty()) return;
    if (path == CompositePath::kReference) {
        KeyedRegionReference(frame, layer, region, key, opacity);
    } else {
        KeyedRegionFast(frame, layer, region, key, opacity);
    }
}

void CompositeWeightedRegion(const FrameTarget& frame, const LayerPixels& layer,
                             const WeightedPixels& weighted, const VisibleRegion& r) {
    if (r.Empty()) return;
    ForEachCoveredRow(layer, r, [&](LONG y, size_t first, size_t end) {
        const LONG row = r.layerY + y;
        // Weighted rows are indexed by layer row, and layerX words in is the region's first
        // column.
        CompositeWeightedRow(FramePixel(frame, r.frameX, r.frameY + y),
                             weighted.Colour(row) + r.layerX, weighted.RedWeight(row) + r.layerX,
                             size_t(r.width), first, end);
    });
}

void CopyYuy2Region(const FrameTarget& frame, const LayerPixels& layer,
                    const VisibleRegion& region) {
    // YUY2 layers are copied whole, 2 * width bytes per row, with no key.
    for (LONG y = 0; y < region.height; ++y) {
        CopySpan(FramePixel(frame, region.frameX, region.frameY + y),
                 LayerPixel(layer, region.layerX, region.layerY + y),
                 static_cast<DWORD>(2 * region.width));
    }
}
