// IOverlayControl for the two text layers: caption (index 2) and ticker (any other index). Each
// method is one control call (control_call.h) on the selected layer, which clears its own shown
// flag when its look changes.
#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>

#include "overlay/overlay_filter.h"

STDMETHODIMP COverlayFilter::GetText(int index, char* buffer, int size) {
    if (buffer == nullptr || size <= 0) return S_FALSE;
    return Call(TextLayer(index), [&](const CTextLayer& layer) {
        // No terminating zero: the caller passes a zero-filled buffer when it wants one.
        const std::string& text = layer.Text();
        std::memcpy(buffer, text.data(), std::min(static_cast<size_t>(size), text.size()));
    });
}

STDMETHODIMP COverlayFilter::SetText(int index, const char* text) {
    return Call(TextLayer(index), [&](CTextLayer& layer) { layer.SetText(text); });
}

STDMETHODIMP COverlayFilter::GetTextFont(int index, LOGFONTA** font) {
    // The record is written into the caller's buffer whose address *font holds.
    if (font == nullptr) return S_FALSE;
    return Get(TextLayer(index), *font, [](const CTextLayer& layer) { return layer.Style().font; });
}

STDMETHODIMP COverlayFilter::SetTextFont(int index, const LOGFONTA* font) {
    if (font == nullptr) return S_FALSE;
    return Call(TextLayer(index), [&](CTextLayer& layer) { layer.SetFont(*font); });
}

STDMETHODIMP COverlayFilter::GetTextForeColor(int index, COLORREF* color) {
    return Get(TextLayer(index), color,
               [](const CTextLayer& layer) { return layer.Style().textColor; });
}

STDMETHODIMP COverlayFilter::SetTextForeColor(int index, COLORREF color) {
    return Call(TextLayer(index), [&](CTextLayer& layer) { layer.SetTextColor(color); });
}

STDMETHODIMP COverlayFilter::GetTextBackColor(int index, COLORREF* color) {
    return Get(TextLayer(index), color,
               [](const CTextLayer& layer) { return layer.Style().backColor; });
}

STDMETHODIMP COverlayFilter::SetTextBackColor(int index, COLORREF color) {
    // Pure black is refused; 1 is the almost black opaque background.
    if (color == 0) return S_FALSE;
    return Call(TextLayer(index), [&](CTextLayer& layer) { layer.SetBackColor(color); });
}

STDMETHODIMP COverlayFilter::GetTextOutlineColor(int index, COLORREF* color) {
    return Get(TextLayer(index), color,
               [](const CTextLayer& layer) { return layer.Style().outlineColor; });
}

STDMETHODIMP COverlayFilter::SetTextOutlineColor(int index, COLORREF color) {
    return Call(TextLayer(index), [&](CTextLayer& layer) { layer.SetOutlineColor(color); });
}

STDMETHODIMP COverlayFilter::GetTextAlign(int index, int* align) {
    return Get(TextLayer(index), align,
               [](const CTextLayer& layer) { return layer.Style().align; });
}

STDMETHODIMP COverlayFilter::SetTextAlign(int index, int align) {
    return Call(TextLayer(index), [&](CTextLayer& layer) { layer.SetAlign(align); });
}

// The ticker-only values: the caption has none, so index 2 reads 0 and writes nothing.

STDMETHODIMP COverlayFilter::GetTickerRepeat(int index, int* seconds) {
    return Get(&m_ticker, seconds, [&](const CTickerLayer& ticker) {
        return IsCaptionIndex(index) ? 0 : ticker.Settings().repeatSeconds;
    });
}

STDMETHODIMP COverlayFilter::SetTickerRepeat(int index, int seconds) {
    return Call(&m_ticker, [&](CTickerLayer& ticker) {
        if (!IsCaptionIndex(index)) ticker.SetRepeatSeconds(seconds);
    });
}

STDMETHODIMP COverlayFilter::GetTickerSpeed(int index, int* speed) {
    return Get(&m_ticker, speed, [&](const CTickerLayer& ticker) {
        return IsCaptionIndex(index) ? 0 : ticker.Settings().speedTenths;
    });
}

STDMETHODIMP COverlayFilter::SetTickerSpeed(int index, int speed) {
    return Call(&m_ticker, [&](CTickerLayer& ticker) {
        if (!IsCaptionIndex(index)) ticker.SetSpeedTenths(speed);
    });
}

STDMETHODIMP COverlayFilter::SetTickerMargin(int pixels) {
    return Call(&m_ticker, [&](CTickerLayer& ticker) { ticker.SetMargin(pixels); });
}

STDMETHODIMP COverlayFilter::IsTextShown(int index, bool* shown) {
    // The ticker answers only to the index it was last rendered with.
    return Get(TextLayer(index), shown,
               [&](const CTextLayer& layer) { return layer.IsShownFor(index); });
}

// The glyphs are rasterised outside the settings lock, so a frame never waits for a glyph run: the
// lock covers taking a copy of the look and handing the finished image over (text_layer.h says
// when a finished image is stale and what happens to it then). An image a host prepared for this
// very render (CaptureText, PrepareCapture) is taken in place of rasterising.
STDMETHODIMP COverlayFilter::RenderText(int index, bool show) {
    CTextLayer* const layer = TextLayer(index);
    std::optional<TextRenderJob> job;
    std::optional<TextRenderResult> prepared;
    Call(layer, [&](CTextLayer& text) {
        job = text.BeginRender(index, show, m_layerFrame);
        if (job) prepared = m_prepared.TakeText(*job);
    });
    HRESULT hr = S_OK;
    while (job) {
        const TextRenderJob ran = std::move(*job);
        TextRenderResult result = prepared ? std::move(*prepared) : RunTextRender(ran);
        prepared.reset();
        LayerImage replaced;  // the image the new one replaces, freed after the lock is left
        hr = Call(layer, [&](CTextLayer& text) {
            return text.FinishRender(ran, std::move(result), m_layerFrame, &job, &replaced);
        });
    }
    return hr;
}

STDMETHODIMP COverlayFilter::GetCaptionPosition(int* x, int* y) {
    if (x == nullptr || y == nullptr) return S_FALSE;
    return Call(&m_caption, [&](const CCaptionLayer& caption) {
        *x = caption.Position().x;
        *y = caption.Position().y;
    });
}

STDMETHODIMP COverlayFilter::SetCaptionPosition(int x, int y) {
    // A shown caption stays shown and moves with the next frame.
    return Call(&m_caption, [&](CCaptionLayer& caption) { caption.SetPosition(x, y); });
}
