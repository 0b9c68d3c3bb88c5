// The text layers' part of the frame: the caption placed and keyed or copied, the ticker placed,
// drawn and moved.
#include "overlay/compositors/compositors.h"
#include "overlay/compositors/layer_views.h"
#include "overlay/text_layer.h"

namespace {

TickerLook LookOf(const TextStyle& style, const TickerSettings& ticker, const TickerMotion& motion,
                  double frameRate) {
    TickerLook look;
    look.vertical = motion.direction != 0;
    look.backColor = style.backColor;
    look.align = style.align;
    look.repeatSeconds = ticker.repeatSeconds;
    look.speed = ticker.speed;
    look.frameRate = frameRate;
    return look;
}

}  // namespace

bool CTextLayer::CoversFrame() const {
    // While it waits in a pause between passes the ticker paints nothing, so the frame then
    // needs its input picture after all.
    return IsShown() && m_kind == TextLayerKind::kTicker &&
           TickerPaintsWholeFrame(
               LookOf(m_style, m_ticker, m_motion, 0.0),
               TickerMotionState{m_motion.pos, m_motion.fraction, m_motion.pauseFrames});
}

void CTextLayer::Composite(const WorkFrameView& work, double frameRate) {
    const FrameTarget frame = TargetOf(work);
    const LayerPixels layer = PixelsOf(m_image);
    if (IsCaption()) {
        CompositeCaption(frame, layer, m_position.x, m_position.y);
        return;
    }
    TickerMotionState motion{m_motion.pos, m_motion.fraction, m_motion.pauseFrames};
    const TickerOutcome outcome =
        CompositeTicker(frame, layer, LookOf(m_style, m_ticker, m_motion, frameRate), motion);
    // Along a pass the position only falls; it rises when a pass ends and the next one starts at
    // the far edge.
    if (outcome == TickerOutcome::kPassEnd || motion.pos > m_motion.pos) ++m_passesEnded;
    m_motion.pos = motion.pos;
    m_motion.fraction = motion.fraction;
    m_motion.pauseFrames = motion.pauseFrames;
    // This frame still shows the ticker; the next one does not.
    if (outcome == TickerOutcome::kPassEnd) Hide();
}
