// ILayerPreparation: the slow part of RenderText and LoadImageFile done ahead on a host's thread,
// kept for the call that finds it fits (prepared_images.h). Nothing here shows or hides a layer.
#include <optional>
#include <utility>

#include "overlay/overlay_filter.h"

STDMETHODIMP COverlayFilter::PrepareText(int index, const char* text) {
    TextRenderJob job;
    {
        CAutoLock lock(&m_csSettings);
        job = TextLayer(index)->PreviewRender(index, text, m_layerFrame);
    }
    TextRenderResult result = RunTextRender(job);
    if (!result.rendered) return S_FALSE;
    m_prepared.KeepText(std::move(job), std::move(result));
    return S_OK;
}

STDMETHODIMP COverlayFilter::PrepareImageFile(int slot, const char* path) {
    if (!IsImageSlot(slot) || path == nullptr) return S_FALSE;
    LoadedBitmap bitmap = LoadedBitmap::FromFile(path);
    if (bitmap.Empty()) return S_FALSE;
    m_prepared.KeepBitmap(path, std::move(bitmap));
    return S_OK;
}
