// IOverlayControl for the two text layers: caption (index 2) and ticker (any other index). Each
// method checks its pointers, takes the settings lock and hands the call to the selected layer,
// which clears its own shown flag when its look changes.
#include <algorithm>
#include <cstring>

#include "overlay/overlay_filter.h"

STDMETHODIMP COverlayFilter::GetText(int index, char* buffer, int size) {
    if (buffer == nullptr || size <= 0) return S_FALSE;
    CAutoLock lock(&m_csSettings);
    const std::string& text = SelectText(index).Text();
    // No terminating zero: the caller passes a zero-filled buffer when it wants one.
    const size_t count = std::min(static_cast<size_t>(size), text.size());
    std::memcpy(buffer, text.data(), count);
    return S_OK;
}

STDMETHODIMP COverlayFilter::SetText(int index, const char* text) {
    CAutoLock lock(&m_csSettings);
    SelectText(index).SetText(text);
    return S_OK;
}

STDMETHODIMP COverlayFilter::GetTextFont(int index, LOGFONTA** font) {
    // The record is written into the caller's buffer whose address *font holds.
    if (font == nullptr || *font == nullptr) return S_FALSE;
    CAutoLock lock(&m_csSettings);
    std::memcpy(*font, &SelectText(index).Style().font, sizeof(LOGFONTA));
    return S_OK;
}

STDMETHODIMP COverlayFilter::SetTextFont(int index, const LOGFONTA* font) {
    CAutoLock lock(&m_csSettings);
    if (font == nullptr) return S_FALSE;
    SelectText(index).SetFont(*font);
    return S_OK;
}

STDMETHODIMP COverlayFilter::GetTextForeColor(int index, COLORREF* color) {
    if (color == nullptr) return S_FALSE;
    CAutoLock lock(&m_csSettings);
    *color = SelectText(index).Style().textColor;
    return S_OK;
}

STDMETHODIMP COverlayFilter::SetTextForeColor(int index, COLORREF color) {
    CAutoLock lock(&m_csSettings);
    SelectText(index).SetTextColor(color);
    return S_OK;
}

STDMETHODIMP COverlayFilter::GetTextBackColor(int index, COLORREF* color) {
    if (color == nullptr) return S_FALSE;
    CAutoLock lock(&m_csSettings);
    *color = SelectText(index).Style().backColor;
    return S_OK;
}

STDMETHODIMP COverlayFilter::SetTextBackColor(int index, COLORREF color) {
    // Pure black is refused; 1 is the almost black opaque background.
    if (color == 0) return S_FALSE;
    CAutoLock lock(&m_csSettings);
    SelectText(index).SetBackColor(color);
    return S_OK;
}

STDMETHODIMP COverlayFilter::GetTextOutlineColor(int index, COLORREF* color) {
    if (color == nullptr) return S_FALSE;
    CAutoLock lock(&m_csSettings);
    *color = SelectText(index).Style().outlineColor;
    return S_OK;
}

STDMETHODIMP COverlayFilter::SetTextOutlineColor(int index, COLORREF color) {
    CAutoLock lock(&m_csSettings);
    SelectText(index).SetOutlineColor(color);
    return S_OK;
}

STDMETHODIMP COverlayFilter::GetTextAlign(int index, int* align) {
    if (align == nullptr) return S_FALSE;
    CAutoLock lock(&m_csSettings);
    *align = SelectText(index).Style().align;
    return S_OK;
}

STDMETHODIMP COverlayFilter::SetTextAlign(int index, int align) {
    CAutoLock lock(&m_csSettings);
    SelectText(index).SetAlign(align);
    return S_OK;
}

// The ticker-only values: the caption has none, so index 2 reads 0 and writes nothing.

STDMETHODIMP COverlayFilter::GetTickerRepeat(int index, int* seconds) {
    if (seconds == nullptr) return S_FALSE;
    CAutoLock lock(&m_csSettings);
    *seconds = IsCaptionIndex(index) ? 0 : m_ticker.Ticker().repeatSeconds;
    return S_OK;
}

STDMETHODIMP COverlayFilter::SetTickerRepeat(int index, int seconds) {
    CAutoLock lock(&m_csSettings);
    if (!IsCaptionIndex(index)) m_ticker.SetRepeatSeconds(seconds);
    return S_OK;
}

STDMETHODIMP COverlayFilter::GetTickerSpeed(int index, int* speed) {
    if (speed == nullptr) return S_FALSE;
    CAutoLock lock(&m_csSettings);
    *speed = IsCaptionIndex(index) ? 0 : m_ticker.Ticker().speedTenths;
    return S_OK;
}

STDMETHODIMP COverlayFilter::SetTickerSpeed(int index, int speed) {
    CAutoLock lock(&m_csSettings);
    if (!IsCaptionIndex(index)) m_ticker.SetSpeedTenths(speed);
    return S_OK;
}

STDMETHODIMP COverlayFilter::SetTickerMargin(int pixels) {
    CAutoLock lock(&m_csSettings);
    m_ticker.SetMargin(pixels);
    return S_OK;
}

STDMETHODIMP COverlayFilter::IsTextShown(int index, bool* shown) {
    if (shown == nullptr) return S_FALSE;
    CAutoLock lock(&m_csSettings);
    if (IsCaptionIndex(index)) {
        *shown = m_caption.IsShown();
    } else {
        // The ticker answers only to the index it was last rendered with.
        *shown = index == m_ticker.Motion().direction && m_ticker.IsShown();
    }
    return S_OK;
}

STDMETHODIMP COverlayFilter::RenderText(int index, bool show) {
    CAutoLock lock(&m_csSettings);
    return SelectText(index).Render(index, show, m_layerFrame);
}

STDMETHODIMP COverlayFilter::GetCaptionPosition(int* x, int* y) {
    if (x == nullptr || y == nullptr) return S_FALSE;
    CAutoLock lock(&m_csSettings);
    *x = m_caption.Position().x;
    *y = m_caption.Position().y;
    return S_OK;
}

STDMETHODIMP COverlayFilter::SetCaptionPosition(int x, int y) {
    // A shown caption stays shown and moves with the next frame.
    CAutoLock lock(&m_csSettings);
    m_caption.SetPosition(x, y);
    return S_OK;
}
