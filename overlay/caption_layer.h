// CCaptionLayer: the caption, a still text placed in percent of the frame's free width and height
// (text index 2).
#pragma once

#include "overlay/text_layer.h"

// The caption's place: 0..100 percent of the free width and height.
struct CaptionPosition {
    int32_t x = 100;
    int32_t y = 0;
};

class CCaptionLayer final : public CTextLayer {
  public:
    CCaptionLayer() = default;

    // Moving a shown caption keeps it shown. Each value is clamped to 0..100.
    const CaptionPosition& Position() const { return m_position; }
    void SetPosition(int32_t x, int32_t y);

    bool IsShownFor(int /*index*/) const override { return IsShown(); }

    // Composites the shown caption onto the WorkFrame. Called by the frame in the fixed layer
    // order.
    void Composite(const WorkFrameView& work);

  private:
    void DescribeRender(int index, TextRenderJob& job) const override;

    CaptionPosition m_position;
};
