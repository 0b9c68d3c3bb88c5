#include "overlay/compositors/compositors.h"
#include "overlay/compositors/frame_region.h"
#include "overlay/compositors/keyed_region.h"

void CompositeCaption(const FrameTarget& frame, const LayerPixels& caption, int32_t posX,
                      int32_t posY, CompositePath path) {
    try {
        if (!IsDrawable(frame) || caption.pixels == nullptr) return;
        // A caption larger than the frame starts at column or row 0 and is cut at the frame.
        const LONG x = RoundUpEven(PlaceInFrame(posX, caption.width, frame.width));
        const LONG y = PlaceInFrame(posY, caption.height, frame.height);
        const VisibleRegion region = ClipToFrame(frame, x, y, caption.width, caption.height);
        if (caption.yuy2) {
            CopyYuy2Region(frame, caption, region);  // the opaque box replaces the picture
        } else {
            CompositeKeyedRegion(frame, caption, region, caption.key, 0, path);
        }
    } catch (...) {
        // The caption is missing from this frame; the next layer goes on.
    }
}
