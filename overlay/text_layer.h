// CTextLayer: one of the two text layers, the caption (a still text placed in percent of the frame)
// or the ticker (a text scrolling across the frame pass after pass). It owns the layer's text and
// TextStyle, the image its render call prepares, the shown flag and, for the ticker, the speed,
// pause and margin settings and the motion state the compositor advances.
//
// Locks: every member is guarded by the filter's settings lock (COverlayFilter::m_csSettings),
// which every caller holds: the control methods, Render for its whole run, the frame's Composite
// and the frame-buffer allocation.
#pragma once

#include <cstdint>
#include <string>

#include "overlay/overlay_settings.h"
#include "overlay/prepared_layer.h"
#include "overlay/text_renderer.h"
#include "overlay/work_frame_view.h"
#include "platform/win32/hresult.h"

enum class TextLayerKind { kCaption, kTicker };

// How the ticker moves; set through the control interface.
struct TickerSettings {
    int32_t repeatSeconds = -1;  // pause between passes; negative: one pass only
    int32_t speedTenths = 25;    // tenths of a pixel per frame
    double speed = 2.5;          // pixels per frame, always speedTenths / 10
    int32_t margin = 10;         // pixels around the ticker's text, >= 0
};

// Where the ticker is; run-time state of the ticker's render and compositor.
struct TickerMotion {
    int32_t direction = 0;     // last ticker index rendered: 0 horizontal, any other vertical
    int32_t pos = -1;          // pixels along the scroll axis
    double pauseFrames = 0.0;  // frames still to wait before the next pass
    double fraction = 0.0;     // sub-pixel motion carried between frames
};

// The caption's place: 0..100 percent of the free width and height.
struct CaptionPosition {
    int32_t x = 100;
    int32_t y = 0;
};

class CTextLayer : public CPreparedLayer {
  public:
    explicit CTextLayer(TextLayerKind kind) : m_kind(kind) {}

    TextLayerKind Kind() const { return m_kind; }
    bool IsCaption() const { return m_kind == TextLayerKind::kCaption; }

    // The look. Each setter hides the layer until it is rendered again.
    const std::string& Text() const { return m_text; }
    // Up to the first zero byte; null empties the text.
    void SetText(const char* text);
    const TextStyle& Style() const { return m_style; }
    void SetFont(const LOGFONTA& font) { ChangeLook(m_style.font, font); }
    void SetTextColor(COLORREF color) { ChangeLook(m_style.textColor, color); }
    void SetBackColor(COLORREF color) { ChangeLook(m_style.backColor, color); }
    void SetOutlineColor(COLORREF color) { ChangeLook(m_style.outlineColor, color); }
    void SetAlign(int32_t align) { ChangeLook(m_style.align, align); }

    // Ticker only: the caller selects the ticker.
    const TickerSettings& Ticker() const { return m_ticker; }
    void SetRepeatSeconds(int32_t seconds) { ChangeLook(m_ticker.repeatSeconds, seconds); }
    void SetSpeedTenths(int32_t tenths);
    // Negative values become 0.
    void SetMargin(int32_t pixels);
    TickerMotion& Motion() { return m_motion; }
    // Passes that have ended since the layer was made (wraps around).
    uint32_t PassesEnded() const { return m_passesEnded; }
    const TickerMotion& Motion() const { return m_motion; }
    // The ticker starts its pass again from the far edge of a frame of that size.
    void RestartPass(FrameSize frame);
    // Shown, vertical and on an opaque background: the ticker paints the whole WorkFrame, so the
    // frame needs no copy of the input picture.
    bool CoversFrame() const;

    // Caption only: moving a shown caption keeps it shown. Each value is clamped to 0..100.
    const CaptionPosition& Position() const { return m_position; }
    void SetPosition(int32_t x, int32_t y);

    // RenderText for this layer: with `show` the text is rasterised for a frame of that size into
    // the layer's image and the layer shown; without, the image is discarded. `index` is the text
    // index the host gave (it fixes the ticker's direction). 0 on success, 1 when it fails.
    HRESULT Render(int index, bool show, FrameSize frame);
    // The size the last render computed, kept after a failure; only IsShown() says whether an
    // image of that size exists.
    TextImageSize RenderedSize() const { return m_renderedSize; }

    // Composites the shown layer onto the WorkFrame; the ticker also advances its motion at the
    // stream's frameRate. Called by the frame in the fixed layer order.
    void Composite(const WorkFrameView& work, double frameRate);

  private:
    TextLayerKind m_kind;
    std::string m_text;  // 8-bit characters in the ANSI code page
    TextStyle m_style;
    TickerSettings m_ticker;
    TickerMotion m_motion;
    uint32_t m_passesEnded = 0;
    CaptionPosition m_position;
    TextImageSize m_renderedSize;
};
