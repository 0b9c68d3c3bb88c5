// IOverlayControl for the two image slots. A slot other than 0 or 1 is refused with 1; otherwise
// each method takes the settings lock and hands the call to the slot, which clears its own shown
// flag when its placement changes.
#include <utility>

#include "overlay/overlay_filter.h"

STDMETHODIMP COverlayFilter::GetImageFile(int slot, char* buffer, int size) {
    if (!IsImageSlot(slot) || buffer == nullptr || size <= 0) return S_FALSE;
    // Nothing is written, and hosts must not rely on the buffer's content.
    CAutoLock lock(&m_csSettings);
    return S_OK;
}

// The file is read and decoded before the settings lock is taken, so frames never wait for a
// disk; the lock covers only the swap, so a frame never sees a half-loaded slot. A file that
// cannot be loaded is not reported: the slot simply has no bitmap.
STDMETHODIMP COverlayFilter::LoadImageFile(int slot, const char* path) {
    if (!IsImageSlot(slot)) return S_FALSE;
    LoadedBitmap bitmap = LoadedBitmap::FromFile(path);
    LoadedBitmap old;
    {
        CAutoLock lock(&m_csSettings);
        old = m_imageSlots[slot].Install(std::move(bitmap), path);
    }
    return S_OK;  // the old bitmap is deleted here, outside the lock
}

STDMETHODIMP COverlayFilter::GetImagePosition(int slot, int* x, int* y) {
    if (!IsImageSlot(slot) || x == nullptr || y == nullptr) return S_FALSE;
    CAutoLock lock(&m_csSettings);
    *x = m_imageSlots[slot].Placement().posX;
    *y = m_imageSlots[slot].Placement().posY;
    return S_OK;
}

STDMETHODIMP COverlayFilter::SetImagePosition(int slot, int x, int y) {
    if (!IsImageSlot(slot)) return S_FALSE;
    CAutoLock lock(&m_csSettings);
    m_imageSlots[slot].SetPosition(x, y);
    return S_OK;
}

STDMETHODIMP COverlayFilter::GetImageScale(int slot, int* percent) {
    if (!IsImageSlot(slot) || percent == nullptr) return S_FALSE;
    CAutoLock lock(&m_csSettings);
    *percent = m_imageSlots[slot].Placement().scale;
    return S_OK;
}

STDMETHODIMP COverlayFilter::SetImageScale(int slot, int percent) {
    if (!IsImageSlot(slot)) return S_FALSE;
    CAutoLock lock(&m_csSettings);
    m_imageSlots[slot].SetScale(percent);
    return S_OK;
}

STDMETHODIMP COverlayFilter::GetImageOpacity(int slot, int* opacity) {
    if (!IsImageSlot(slot) || opacity == nullptr) return S_FALSE;
    CAutoLock lock(&m_csSettings);
    *opacity = m_imageSlots[slot].Placement().opacity;
    return S_OK;
}

STDMETHODIMP COverlayFilter::SetImageOpacity(int slot, int opacity) {
    if (!IsImageSlot(slot)) return S_FALSE;
    CAutoLock lock(&m_csSettings);
    m_imageSlots[slot].SetOpacity(opacity);
    return S_OK;
}

STDMETHODIMP COverlayFilter::IsImageShown(int slot, bool* shown) {
    if (!IsImageSlot(slot) || shown == nullptr) return S_FALSE;
    CAutoLock lock(&m_csSettings);
    *shown = m_imageSlots[slot].IsShown();
    return S_OK;
}

STDMETHODIMP COverlayFilter::RenderImage(int slot, bool show) {
    if (!IsImageSlot(slot)) return S_FALSE;
    CAutoLock lock(&m_csSettings);
    return m_imageSlots[slot].Render(show, m_layerFrame);
}
