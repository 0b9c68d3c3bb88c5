// IOverlayControl for the two image slots. A slot other than 0 or 1 is refused with 1. Every
// placement setter clears the slot's shown flag, so it stays hidden until it is rendered again.
#include "overlay/overlay_filter.h"

STDMETHODIMP COverlayFilter::GetImageFile(int slot, char* buffer, int size) {
    if (!IsImageSlot(slot) || buffer == nullptr || size <= 0) return S_FALSE;
    // The path of a loaded file is not kept: nothing is written, and hosts must not rely on the
    // buffer's content.
    CAutoLock lock(&m_csSettings);
    return S_OK;
}

// Not built yet: bitmap loading comes with the image-layer work. Until then this refuses every
// call with 1 and changes nothing.
STDMETHODIMP COverlayFilter::LoadImageFile(int, const char*) {
    return S_FALSE;
}

STDMETHODIMP COverlayFilter::GetImagePosition(int slot, int* x, int* y) {
    if (!IsImageSlot(slot) || x == nullptr || y == nullptr) return S_FALSE;
    CAutoLock lock(&m_csSettings);
    *x = m_settings.imagePlacement[slot].posX;
    *y = m_settings.imagePlacement[slot].posY;
    return S_OK;
}

STDMETHODIMP COverlayFilter::SetImagePosition(int slot, int x, int y) {
    if (!IsImageSlot(slot)) return S_FALSE;
    CAutoLock lock(&m_csSettings);
    m_settings.imageShown[slot] = 0;
    m_settings.imagePlacement[slot].posX = ClampTo(x, 0, 100);
    m_settings.imagePlacement[slot].posY = ClampTo(y, 0, 100);
    return S_OK;
}

STDMETHODIMP COverlayFilter::GetImageScale(int slot, int* percent) {
    if (!IsImageSlot(slot) || percent == nullptr) return S_FALSE;
    CAutoLock lock(&m_csSettings);
    *percent = m_settings.imagePlacement[slot].scale;
    return S_OK;
}

STDMETHODIMP COverlayFilter::SetImageScale(int slot, int percent) {
    if (!IsImageSlot(slot)) return S_FALSE;
    CAutoLock lock(&m_csSettings);
    m_settings.imageShown[slot] = 0;
    m_settings.imagePlacement[slot].scale = ClampTo(percent, 0, 100);
    return S_OK;
}

STDMETHODIMP COverlayFilter::GetImageOpacity(int slot, int* opacity) {
    if (!IsImageSlot(slot) || opacity == nullptr) return S_FALSE;
    CAutoLock lock(&m_csSettings);
    *opacity = m_settings.imagePlacement[slot].opacity;
    return S_OK;
}

STDMETHODIMP COverlayFilter::SetImageOpacity(int slot, int opacity) {
    if (!IsImageSlot(slot)) return S_FALSE;
    CAutoLock lock(&m_csSettings);
    m_settings.imageShown[slot] = 0;
    m_settings.imagePlacement[slot].opacity = ClampTo(opacity, 0, 255);
    return S_OK;
}

STDMETHODIMP COverlayFilter::IsImageShown(int slot, bool* shown) {
    if (!IsImageSlot(slot) || shown == nullptr) return S_FALSE;
    CAutoLock lock(&m_csSettings);
    *shown = m_settings.imageShown[slot] != 0;
    return S_OK;
}

// Not built yet: bitmap rasterisation comes with the image-layer work. Until then this refuses
// every call with 1 and changes nothing.
STDMETHODIMP COverlayFilter::RenderImage(int, bool) {
    return S_FALSE;
}
