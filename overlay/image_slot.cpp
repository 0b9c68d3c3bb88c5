#include "overlay/image_slot.h"

void CImageSlot::SetPosition(int32_t x, int32_t y) {
    ImagePlacement placement = m_placement;
    placement.posX = ClampTo(x, 0, 100);
    placement.posY = ClampTo(y, 0, 100);
    ChangeLook(m_placement, placement);
}

void CImageSlot::SetScale(int32_t percent) {
    ChangeLook(m_placement.scale, ClampTo(percent, 0, 100));
}

void CImageSlot::SetOpacity(int32_t opacity) {
    ChangeLook(m_placement.opacity, ClampTo(opacity, 0, 255));
}

HRESULT CImageSlot::Load(const char* /*path*/) {
    // The bitmap loader lands later; until then every call is refused and changes nothing.
    return S_FALSE;
}

HRESULT CImageSlot::Render(bool /*show*/, FrameSize /*frame*/) {
    // The image renderer lands later; until then every call is refused and changes nothing.
    return S_FALSE;
}

void CImageSlot::Composite(const WorkFrameView& /*work*/) {
    // The image compositor lands later; no render succeeds yet, so nothing is ever shown here.
}
