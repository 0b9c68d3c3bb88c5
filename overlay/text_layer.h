// CTextLayer: what the caption (caption_layer.h) and the ticker (ticker_layer.h) share. It owns
// the layer's text and TextStyle, the image a render prepares from them and the shown flag; each
// kind adds where and how its image is placed.
//
// A render runs in three steps so that the glyphs are rasterised without the settings lock:
// BeginRender copies the look under the lock into a TextRenderJob, RunTextRender rasterises the
// copy with no lock held, and FinishRender, under the lock again, shows the image only if nothing
// made it stale meanwhile: a setter of the look (which hid the layer until it is rendered again),
// a later render of the layer (whose image is the one to show) or a new frame size (the job is
// then begun again for it). Render does all three for a caller that holds the lock throughout.
//
// Locks: every member is guarded by the filter's settings lock (COverlayFilter::m_csSettings),
// which every caller holds: the control methods, BeginRender and FinishRender, the frame's
// Composite and the frame-buffer allocation.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "overlay/overlay_settings.h"
#include "overlay/prepared_layer.h"
#include "overlay/text_renderer.h"
#include "overlay/work_frame_view.h"
#include "platform/win32/hresult.h"

// A render's own copy of what it draws, and which render and look it was taken from.
struct TextRenderJob {
    std::string text;
    TextStyle style;
    int index = 2;  // the host's text index it was made for
    bool caption = true;
    int32_t direction = 0;  // ticker: 0 horizontal, 1 vertical
    int32_t margin = 0;     // ticker: pixels around the text
    FrameSize frame;
    uint64_t ticket = 0;       // the layer's render count when this one began
    uint64_t look = 0;         // the layer's look count when the copy was taken
    TextImageSize sizeBefore;  // the layer's last computed size, kept if this one computes none

    TextRenderInput Input() const {
        return TextRenderInput{text, style, caption, direction, margin, frame.width};
    }
};

// What a job left: the image (empty when it failed) and the size it computed.
struct TextRenderResult {
    bool rendered = false;
    LayerImage image;
    TextImageSize size;
};

// Rasterises a job; touches no layer, so no lock is needed.
TextRenderResult RunTextRender(const TextRenderJob& job);

class CTextLayer : public CPreparedLayer {
  public:
    CTextLayer(const CTextLayer&) = delete;
    CTextLayer& operator=(const CTextLayer&) = delete;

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

    // IsTextShown for the host's text index.
    virtual bool IsShownFor(int index) const = 0;

    // RenderText for this layer: with `show` the text is rasterised for a frame of that size
    // into the layer's image and the layer shown; without, the image is discarded. `index` is
    // the text index the host gave. 0 on success, 1 when it fails.
    HRESULT Render(int index, bool show, FrameSize frame);
    // Its first step: hides the layer and, with `show`, returns the job to rasterise; without,
    // discards the image and returns nothing.
    std::optional<TextRenderJob> BeginRender(int index, bool show, FrameSize frame);
    // Its last step, with the frame size the layers are prepared for now. A job still current
    // shows its image (0) or, when it failed, discards the layer's (1). A stale job changes
    // nothing and returns 0, or 1 when it failed: a later call decides what the layer shows.
    // When only the frame size changed, *again receives the job to run in its place. *released
    // receives the image no longer needed (the one replaced, or the stale job's), so that it is
    // freed after the lock is left.
    HRESULT FinishRender(const TextRenderJob& job, TextRenderResult result, FrameSize frame,
                         std::optional<TextRenderJob>* again, LayerImage* released);

    // The job RenderText(index, true) would begin now for a frame of that size, with `text` in
    // place of the layer's text (null: its own); changes nothing. Its ticket and look count are
    // those of no render: only SameRender may compare it with another job.
    TextRenderJob PreviewRender(int index, const char* text, FrameSize frame) const;

    // The size the last render computed, kept after a failure; only IsShown() says whether an
    // image of that size exists.
    TextImageSize RenderedSize() const { return m_renderedSize; }

  protected:
    CTextLayer() = default;
    ~CTextLayer() = default;

    // What the kind adds to a render's copy of the look, for a render with the host's text index
    // `index` (the ticker's direction follows it).
    virtual void DescribeRender(int index, TextRenderJob& job) const = 0;
    // The kind's part of the first step, before the layer is hidden.
    virtual void BeginRenderFor(int /*index*/, FrameSize /*frame*/) {}

  private:
    TextRenderJob MakeJob(int index, FrameSize frame);

    std::string m_text;  // 8-bit characters in the ANSI code page
    TextStyle m_style;
    TextImageSize m_renderedSize;
    uint64_t m_renders = 0;  // renders begun, so a render can tell whether a later one began
};
