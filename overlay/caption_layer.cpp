#include "overlay/caption_layer.h"

#include "overlay/compositors/compositors.h"
#include "overlay/compositors/layer_views.h"

void CCaptionLayer::SetPosition(int32_t x, int32_t y) {
    m_position.x = ClampTo(x, 0, 100);
    m_position.y = ClampTo(y, 0, 100);
}

void CCaptionLayer::DescribeRender(int /*index*/, TextRenderJob& job) const {
    job.caption = true;  // several lines in a box placed by the caption's position
}

void CCaptionLayer::Composite(const WorkFrameView& work) {
    CompositeCaption(TargetOf(work), PixelsOf(m_image), m_position.x, m_position.y);
}
