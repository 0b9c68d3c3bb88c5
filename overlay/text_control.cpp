// IOverlayControl for the two text layers: caption (index 2) and ticker (any other index).
// Every setter of a layer's look clears that layer's shown flag, so it stays hidden until it is
// rendered again; the caption's position is the exception.
#include <algorithm>
#include <cstring>

#include "overlay/overlay_filter.h"

STDMETHODIMP COverlayFilter::GetText(int index, char* buffer, int size) {
    if (buffer == nullptr || size <= 0) return S_FALSE;
    CAutoLock lock(&m_csSettings);
    const std::string& text = m_settings.SelectText(index).text;
    // No terminating zero: the caller passes a zero-filled buffer when it wants one.
    const size_t count = std::min(static_cast<size_t>(size), text.size());
    std::memcpy(buffer, text.data(), count);
    return S_OK;
}

STDMETHODIMP COverlayFilter::SetText(int index, const char* text) {
    CAutoLock lock(&m_csSettings);
    TextLayer layer = m_settings.SelectText(index);
    layer.shown = 0;
    layer.text = text != nullptr ? text : "";
    return S_OK;
}

STDMETHODIMP COverlayFilter::GetTextFont(int index, LOGFONTA** font) {
    // The record is written into the caller's buffer whose address *font holds.
    if (font == nullptr || *font == nullptr) return S_FALSE;
    CAutoLock lock(&m_csSettings);
    std::memcpy(*font, &m_settings.SelectText(index).style.font, sizeof(LOGFONTA));
    return S_OK;
}

STDMETHODIMP COverlayFilter::SetTextFont(int index, const LOGFONTA* font) {
    CAutoLock lock(&m_csSettings);
    if (font == nullptr) return S_FALSE;
    TextLayer layer = m_settings.SelectText(index);
    layer.shown = 0;
    std::memcpy(&layer.style.font, font, sizeof(LOGFONTA));
    return S_OK;
}

STDMETHODIMP COverlayFilter::GetTextForeColor(int index, COLORREF* color) {
    if (color == nullptr) return S_FALSE;
    CAutoLock lock(&m_csSettings);
    *color = m_settings.SelectText(index).style.textColor;
    return S_OK;
}

STDMETHODIMP COverlayFilter::SetTextForeColor(int index, COLORREF color) {
    CAutoLock lock(&m_csSettings);
    TextLayer layer = m_settings.SelectText(index);
    layer.shown = 0;
    layer.style.textColor = color;
    return S_OK;
}

STDMETHODIMP COverlayFilter::GetTextBackColor(int index, COLORREF* color) {
    if (color == nullptr) return S_FALSE;
    CAutoLock lock(&m_csSettings);
    *color = m_settings.SelectText(index).style.backColor;
    return S_OK;
}

STDMETHODIMP COverlayFilter::SetTextBackColor(int index, COLORREF color) {
    // Pure black is refused; 1 is the almost black opaque background.
    if (color == 0) return S_FALSE;
    CAutoLock lock(&m_csSettings);
    TextLayer layer = m_settings.SelectText(index);
    layer.shown = 0;
    layer.style.backColor = color;
    return S_OK;
}

STDMETHODIMP COverlayFilter::GetTextOutlineColor(int index, COLORREF* color) {
    if (color == nullptr) return S_FALSE;
    CAutoLock lock(&m_csSettings);
    *color = m_settings.SelectText(index).style.outlineColor;
    return S_OK;
}

STDMETHODIMP COverlayFilter::SetTextOutlineColor(int index, COLORREF color) {
    CAutoLock lock(&m_csSettings);
    TextLayer layer = m_settings.SelectText(index);
    layer.shown = 0;
    layer.style.outlineColor = color;
    return S_OK;
}

STDMETHODIMP COverlayFilter::GetTextAlign(int index, int* align) {
    if (align == nullptr) return S_FALSE;
    CAutoLock lock(&m_csSettings);
    *align = m_settings.SelectText(index).style.align;
    return S_OK;
}

STDMETHODIMP COverlayFilter::SetTextAlign(int index, int align) {
    CAutoLock lock(&m_csSettings);
    TextLayer layer = m_settings.SelectText(index);
    layer.shown = 0;
    layer.style.align = align;
    return S_OK;
}

// The ticker-only values: the caption has none, so index 2 reads 0 and writes nothing.

STDMETHODIMP COverlayFilter::GetTickerRepeat(int index, int* seconds) {
    if (seconds == nullptr) return S_FALSE;
    CAutoLock lock(&m_csSettings);
    *seconds = IsCaptionIndex(index) ? 0 : m_settings.tickerRepeatSeconds;
    return S_OK;
}

STDMETHODIMP COverlayFilter::SetTickerRepeat(int index, int seconds) {
    CAutoLock lock(&m_csSettings);
    if (IsCaptionIndex(index)) return S_OK;
    m_settings.tickerShown = 0;
    m_settings.tickerRepeatSeconds = seconds;
    return S_OK;
}

STDMETHODIMP COverlayFilter::GetTickerSpeed(int index, int* speed) {
    if (speed == nullptr) return S_FALSE;
    CAutoLock lock(&m_csSettings);
    *speed = IsCaptionIndex(index) ? 0 : m_settings.tickerSpeedTenths;
    return S_OK;
}

STDMETHODIMP COverlayFilter::SetTickerSpeed(int index, int speed) {
    CAutoLock lock(&m_csSettings);
    if (IsCaptionIndex(index)) return S_OK;
    m_settings.tickerSpeedTenths = speed;
    m_settings.tickerSpeed = speed / 10.0;
    m_settings.tickerShown = 0;
    return S_OK;
}

STDMETHODIMP COverlayFilter::SetTickerMargin(int pixels) {
    CAutoLock lock(&m_csSettings);
    m_settings.tickerShown = 0;
    m_settings.tickerMargin = std::max(pixels, 0);
    return S_OK;
}

STDMETHODIMP COverlayFilter::IsTextShown(int index, bool* shown) {
    if (shown == nullptr) return S_FALSE;
    CAutoLock lock(&m_csSettings);
    if (IsCaptionIndex(index)) {
        *shown = m_settings.captionShown != 0;
    } else {
        // The ticker answers only to the index it was last rendered with.
        *shown = index == m_settings.tickerDirection && m_settings.tickerShown != 0;
    }
    return S_OK;
}

// Not built yet: text rasterisation comes with the text-layer work. Until then this refuses
// every call with 1 and changes nothing.
STDMETHODIMP COverlayFilter::RenderText(int, bool) {
    return S_FALSE;
}

STDMETHODIMP COverlayFilter::GetCaptionPosition(int* x, int* y) {
    if (x == nullptr || y == nullptr) return S_FALSE;
    CAutoLock lock(&m_csSettings);
    *x = m_settings.captionPosX;
    *y = m_settings.captionPosY;
    return S_OK;
}

STDMETHODIMP COverlayFilter::SetCaptionPosition(int x, int y) {
    // A shown caption stays shown and moves with the next frame.
    CAutoLock lock(&m_csSettings);
    m_settings.captionPosX = ClampTo(x, 0, 100);
    m_settings.captionPosY = ClampTo(y, 0, 100);
    return S_OK;
}
