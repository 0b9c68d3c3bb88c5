#include "overlay/text_layer.h"

#include <algorithm>

void CTextLayer::SetText(const char* text) {
    ChangeLook(m_text, std::string(text != nullptr ? text : ""));
}

void CTextLayer::SetSpeedTenths(int32_t tenths) {
    ChangeLook(m_ticker.speedTenths, tenths);
    m_ticker.speed = tenths / 10.0;
}

void CTextLayer::SetMargin(int32_t pixels) {
    ChangeLook(m_ticker.margin, std::max(pixels, 0));
}

void CTextLayer::RestartPass(FrameSize frame) {
    m_motion.pos = m_motion.direction != 0 ? frame.height : frame.width;
}

bool CTextLayer::CoversFrame() const {
    return IsShown() && m_kind == TextLayerKind::kTicker && m_motion.direction != 0 &&
           !IsNoColor(m_style.backColor);
}

void CTextLayer::SetPosition(int32_t x, int32_t y) {
    m_position.x = ClampTo(x, 0, 100);
    m_position.y = ClampTo(y, 0, 100);
}

HRESULT CTextLayer::Render(int /*index*/, bool /*show*/, FrameSize /*frame*/) {
    // The text renderer lands later; until then every call is refused and changes nothing.
    return S_FALSE;
}

void CTextLayer::Composite(const WorkFrameView& /*work*/, double /*frameRate*/) {
    // The text compositors land later; no render succeeds yet, so nothing is ever shown here.
}
