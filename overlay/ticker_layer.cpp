#include "overlay/ticker_layer.h"

#include <algorithm>

#include "overlay/compositors/layer_views.h"

void CTickerLayer::SetSpeedTenths(int32_t tenths) {
    ChangeLook(m_settings.speedTenths, tenths);
    m_settings.speed = tenths / 10.0;
}

void CTickerLayer::SetMargin(int32_t pixels) {
    ChangeLook(m_settings.margin, std::max(pixels, 0));
}

void CTickerLayer::TurnTo(int index, FrameSize frame) {
    if (index == m_index) return;
    m_index = index;
    m_direction = DirectionFor(index);
    m_motion = TickerMotion{};
    RestartPass(frame);
}

void CTickerLayer::RestartPass(FrameSize frame) {
    m_motion.pos = m_direction == TickerDirection::kVertical ? frame.height : frame.width;
}

void CTickerLayer::DescribeRender(int index, TextRenderJob& job) const {
    job.caption = false;
    job.direction = DirectionFor(index) == TickerDirection::kVertical ? 1 : 0;
    job.margin = m_settings.margin;
}

TickerLook CTickerLayer::Look(double frameRate) const {
    TickerLook look;
    look.vertical = m_direction == TickerDirection::kVertical;
    look.backColor = Style().backColor;
    look.align = Style().align;
    look.repeatSeconds = m_settings.repeatSeconds;
    look.speed = m_settings.speed;
    look.frameRate = frameRate;
    return look;
}

bool CTickerLayer::CoversFrame() const {
    // While it waits in a pause between passes the ticker paints nothing, so the frame then
    // needs its input picture after all.
    return IsShown() && TickerPaintsWholeFrame(Look(0.0), m_motion);
}

void CTickerLayer::BeginFrame(const WorkFrameView& work, double frameRate) {
    const int32_t posBefore = m_motion.pos;
    m_frameRate = frameRate;
    m_frameAt = BeginTickerFrame(TargetOf(work), PixelsOf(m_image), Look(frameRate), m_motion);
    // Along a pass the position only falls; it rises when a pass ends and the next one starts at
    // the far edge.
    if (m_frameAt.outcome == TickerOutcome::kPassEnd || m_motion.pos > posBefore) ++m_passesEnded;
    // This frame still shows the ticker; the next one does not.
    if (m_frameAt.outcome == TickerOutcome::kPassEnd) Hide();
}

void CTickerLayer::CompositeBand(const WorkFrameView& work) const {
    CompositeTickerBand(TargetOf(work), PixelsOf(m_image), Look(m_frameRate), m_frameAt);
}

void CTickerLayer::Composite(const WorkFrameView& work, double frameRate) {
    BeginFrame(work, frameRate);
    CompositeBand(work);
}
