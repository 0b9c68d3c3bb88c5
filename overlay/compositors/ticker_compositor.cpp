// The ticker: a pause between passes, placement on its scroll axis, clipping, the background, the
// motion with the carried fraction, and the end of a pass.
#include <algorithm>
#include <cmath>

#include "kernels/convert.h"
#include "kernels/fill.h"
#include "overlay/compositors/compositors.h"
#include "overlay/compositors/frame_region.h"
#include "overlay/compositors/keyed_region.h"

namespace {

bool IsOpaque(const TickerLook& look) {
    return (look.backColor >> 24) != 0xFF;
}

// One frame of the pause: true while the ticker still waits (it is then neither drawn nor moved).
bool WaitsInPause(TickerMotion& motion) {
    if (motion.pauseFrames == 0) return false;
    motion.pauseFrames -= 1;
    if (motion.pauseFrames > 0) return true;
    motion.pauseFrames = 0;
    return false;
}

// The frame point of the ticker image's top-left pixel.
void Place(const FrameTarget& frame, const LayerPixels& ticker, const TickerLook& look, LONG pos,
           LONG& x, LONG& y) {
    if (look.vertical) {
        const int64_t room = int64_t{frame.width} - ticker.width;
        int64_t column = 0;
        if (look.align == 2) {
            column = room;
        } else if (look.align == 1) {
            column = (room + 1) / 2;
        }
        x = RoundUpEven(static_cast<LONG>(column));
        y = pos;
    } else {
        y = look.align == 1 ? frame.height - ticker.height : 0;
        x = pos >= 0 ? RoundUpEven(pos) : pos;
    }
}

// Moves the ticker by the whole pixels of speed plus the carried fraction; a pass ends when its
// last column (row) has left the frame. A speed of 0 or below moves nothing and carries nothing:
// a carry that went on summing a negative speed would hold the ticker still for as many frames
// after the speed turns positive again, so the first frame at a positive speed moves as from
// rest.
TickerOutcome Advance(const FrameTarget& frame, const LayerPixels& ticker, const TickerLook& look,
                      TickerMotion& motion) {
    const double a = look.speed > 0.0 ? look.speed + motion.fraction : 0.0;
    motion.fraction = a;
    if (a >= 1.0) {
        const double n = std::trunc(a);
        // A speed beyond any frame size moves the ticker out of the frame at once.
        motion.pos =
            static_cast<int32_t>(std::max<double>(static_cast<double>(motion.pos) - n, INT32_MIN));
        motion.fraction = a - n;
    }
    const int64_t extent = look.vertical ? ticker.height : ticker.width;
    if (int64_t{motion.pos} + extent >= 0) return TickerOutcome::kShown;
    motion.pos = look.vertical ? frame.height : frame.width;
    motion.pauseFrames = look.repeatSeconds * look.frameRate;
    return look.vertical || look.repeatSeconds < 0 ? TickerOutcome::kPassEnd
                                                   : TickerOutcome::kShown;
}

}  // namespace

bool TickerPaintsWholeFrame(const TickerLook& look, const TickerMotion& motion) {
    const bool waits = motion.pauseFrames != 0 && motion.pauseFrames - 1 > 0;
    return look.vertical && IsOpaque(look) && !waits;
}

TickerFrame BeginTickerFrame(const FrameTarget& frame, const LayerPixels& ticker,
                             const TickerLook& look, TickerMotion& motion) {
    TickerFrame at;
    if (!IsDrawable(frame) || ticker.pixels == nullptr || ticker.width <= 0 || ticker.height <= 0) {
        return at;
    }
    if (WaitsInPause(motion)) return at;
    // Drawn where the frame began; the motion only affects the next frame.
    at.drawn = true;
    at.pos = motion.pos;
    at.outcome = Advance(frame, ticker, look, motion);
    return at;
}

void CompositeTickerBand(const FrameTarget& frame, const LayerPixels& ticker,
                         const TickerLook& look, const TickerFrame& at, CompositePath path) {
    try {
        if (!at.drawn || !IsDrawable(frame)) return;
        LONG x = 0, y = 0;
        Place(frame, ticker, look, at.pos, x, y);
        const VisibleRegion region = ClipToFrame(frame, x, y, ticker.width, ticker.height);
        if (IsOpaque(look)) {
            // The box: across the whole frame (vertical) or the ticker's rows across the whole
            // width, within the band.
            const int64_t boxTop = look.vertical ? 0 : y;
            const int64_t boxEnd = look.vertical ? frame.height : int64_t{y} + ticker.height;
            const LONG top =
                static_cast<LONG>(std::max<int64_t>({boxTop, 0, int64_t{frame.bandTop}}));
            const LONG bottom = static_cast<LONG>(
                std::min<int64_t>({boxEnd, frame.height, int64_t{frame.bandEnd}}));
            if (top < bottom) {
                FillRectYuy2(FramePixel(frame, 0, top), ColorToYuy2(look.backColor), frame.width,
                             bottom - top, 2 * frame.width);
            }
        }
        if (ticker.yuy2) {
            CopyYuy2Region(frame, ticker, region);  // rendered on its opaque box
        } else {
            CompositeKeyedRegion(frame, ticker, region, ticker.key, 0, path);
        }
    } catch (...) {
        // The ticker is missing from this band; the next layer goes on.
    }
}

TickerOutcome CompositeTicker(const FrameTarget& frame, const LayerPixels& ticker,
                              const TickerLook& look, TickerMotion& motion, CompositePath path) {
    const TickerFrame at = BeginTickerFrame(frame, ticker, look, motion);
    CompositeTickerBand(frame, ticker, look, at, path);
    return at.outcome;
}
