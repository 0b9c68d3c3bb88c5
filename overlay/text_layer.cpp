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

void CTextLayer::SetPosition(int32_t x, int32_t y) {
    m_position.x = ClampTo(x, 0, 100);
    m_position.y = ClampTo(y, 0, 100);
}

HRESULT CTextLayer::Render(int index, bool show, FrameSize frame) {
    if (m_kind == TextLayerKind::kTicker && index != m_motion.direction) {
        // A new direction enters from its own edge: the right for 0, the bottom otherwise.
        m_motion.pauseFrames = 0.0;
        m_motion.fraction = 0.0;
        m_motion.pos = index == 0 ? frame.width : frame.height;
        m_motion.direction = index;
    }
    Hide();
    if (!show) {
        Discard();
        return S_OK;
    }
    const TextRenderInput input{
        m_text,          m_style,    m_kind == TextLayerKind::kCaption, m_motion.direction,
        m_ticker.margin, frame.width};
    LayerImage image;
    if (!RenderTextImage(input, &image, &m_renderedSize)) {
        Discard();
        return S_FALSE;
    }
    Present(std::move(image));
    return S_OK;
}
