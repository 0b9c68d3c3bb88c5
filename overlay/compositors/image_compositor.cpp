#include "overlay/compositors/compositors.h"
#include "overlay/compositors/frame_region.h"
#include "overlay/compositors/keyed_region.h"

void CompositeImage(const FrameTarget& frame, const LayerPixels& image, LONG fittedWidth,
                    LONG fittedHeight, int32_t posX, int32_t posY, int32_t opacity,
                    CompositePath path, const WeightedPixels* weighted) {
    try {
        if (!IsDrawable(frame) || image.pixels == nullptr || image.yuy2) return;
        if (fittedWidth < 8 || fittedHeight < 4) return;  // too small to show
        // The prepared rows are the fitted width rounded up to a multiple of 4; only the first
        // fittedHeight rows are used. An image that does not hold them is not drawn.
        const LONG w = (fittedWidth + 3) / 4 * 4, h = fittedHeight;
        if (image.width < w || image.height < h) return;
        const LONG x = RoundUpEven(PlaceInFrame(posX, w, frame.width));
        const LONG y = PlaceInFrame(posY, h, frame.height);
        // A rounded width beyond W is cut at the frame's right edge.
        const VisibleRegion region = ClipToFrame(frame, x, y, w, h);
        if (path == CompositePath::kFast && weighted != nullptr && weighted->words != nullptr &&
            weighted->width == image.width && weighted->height == image.height && opacity >= 1 &&
            opacity <= 255) {
            CompositeWeightedRegion(frame, image, *weighted, region);
            return;
        }
        CompositeKeyedRegion(frame, image, region, image.key, opacity, path);
    } catch (...) {
        // The image is missing from this frame; the next layer goes on.
    }
}
