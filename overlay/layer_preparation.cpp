// ILayerPreparation: the slow part of RenderText and LoadImageFile done ahead on a host's thread,
// kept for the call that finds it fits (prepared_images.h). Nothing here shows or hides a layer.
#include <optional>
#include <utility>

#include "overlay/overlay_filter.h"

STDMETHODIMP COverlayFilter::CaptureText(int index, const char* text, ULONG* capture) {
    if (capture == nullptr) return E_POINTER;
    TextRenderJob job;
    {
        CAutoLock lock(&m_csSettings);
        job = TextLayer(index)->PreviewRender(index, text, m_layerFrame);
    }
    *capture = m_prepared.Capture(std::move(job));
    return S_OK;
}

STDMETHODIMP COverlayFilter::PrepareCapture(ULONG capture) {
    std::optional<TextRenderJob> job = m_prepared.TakeCapture(capture);
    if (!job) return S_FALSE;
    TextRenderResult result = RunTextRender(*job);
    if (!result.rendered) return S_FALSE;
    m_prepared.KeepText(std::move(*job), std::move(result));
    return S_OK;
}

STDMETHODIMP COverlayFilter::PrepareImageFile(int slot, const char* path) {
    if (!IsImageSlot(slot) || path == nullptr) return S_FALSE;
    LoadedBitmap bitmap = LoadedBitmap::FromFile(path);
    if (bitmap.Empty()) return S_FALSE;
    m_prepared.KeepBitmap(path, std::move(bitmap));
    return S_OK;
}
