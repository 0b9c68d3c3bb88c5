// CTickerLayer: the ticker, a text scrolling across the frame pass after pass, right to left
// (rendered with text index 0) or bottom to top (any index other than 0 and 2). It adds to the
// text layer the speed, pause and margin settings and its TickerMotion, which its compositor
// advances in place on every frame.
#pragma once

#include "overlay/compositors/compositors.h"
#include "overlay/text_layer.h"

// How the ticker moves; set through the control interface.
struct TickerSettings {
    int32_t repeatSeconds = -1;  // pause between passes; negative: one pass only
    int32_t speedTenths = 25;    // tenths of a pixel per frame
    double speed = 2.5;          // pixels per frame, always speedTenths / 10
    int32_t margin = 10;         // pixels around the ticker's text, >= 0
};

enum class TickerDirection { kHorizontal, kVertical };

class CTickerLayer final : public CTextLayer {
  public:
    CTickerLayer() = default;

    const TickerSettings& Settings() const { return m_settings; }
    void SetRepeatSeconds(int32_t seconds) { ChangeLook(m_settings.repeatSeconds, seconds); }
    void SetSpeedTenths(int32_t tenths);
    // Negative values become 0.
    void SetMargin(int32_t pixels);

    // The text index the ticker was last rendered with (0 before any render) and the direction
    // it gives: 0 horizontal, any other vertical.
    int RenderedIndex() const { return m_index; }
    TickerDirection Direction() const { return m_direction; }
    // Takes the direction of a render with text index `index`; a new direction enters from its
    // own edge of a frame of that size (the right for horizontal, the bottom for vertical), with
    // no pause and nothing carried.
    void TurnTo(int index, FrameSize frame);
    // The direction a render with text index `index` gives.
    static TickerDirection DirectionFor(int index) {
        return index == 0 ? TickerDirection::kHorizontal : TickerDirection::kVertical;
    }
    TickerMotion& Motion() { return m_motion; }
    const TickerMotion& Motion() const { return m_motion; }
    // Passes that have ended since the layer was made (wraps around).
    uint32_t PassesEnded() const { return m_passesEnded; }
    // The ticker starts its pass again from the far edge of a frame of that size.
    void RestartPass(FrameSize frame);
    // Shown, vertical and on an opaque background, not waiting in a pause: the ticker paints the
    // whole WorkFrame, so the frame needs no copy of the input picture.
    bool CoversFrame() const;

    // Shown, and asked with the index it was last rendered with.
    bool IsShownFor(int index) const override { return index == m_index && IsShown(); }

    // The frame's step: decides where this frame shows the ticker and advances its motion at the
    // stream's frameRate, once per frame; a pass that ends hides it from the next frame on (this
    // frame's bands still draw it). Then CompositeBand draws it into each band of the WorkFrame.
    // Called by the frame in the fixed layer order.
    void BeginFrame(const WorkFrameView& work, double frameRate);
    void CompositeBand(const WorkFrameView& work) const;
    // Both over the whole WorkFrame.
    void Composite(const WorkFrameView& work, double frameRate);

  private:
    void DescribeRender(int index, TextRenderJob& job) const override;
    void BeginRenderFor(int index, FrameSize frame) override { TurnTo(index, frame); }
    TickerLook Look(double frameRate) const;

    TickerSettings m_settings;
    int m_index = 0;
    TickerDirection m_direction = TickerDirection::kHorizontal;
    TickerMotion m_motion{-1, 0.0, 0.0};
    uint32_t m_passesEnded = 0;
    TickerFrame m_frameAt;  // this frame's, from BeginFrame
    double m_frameRate = 25.0;
};
