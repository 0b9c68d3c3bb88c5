// ILayerPreparation: the slow part of RenderText, LoadImageFile and RenderImage done ahead on a
// host's thread, kept for the call that finds it fits (prepared_images.h). Nothing here shows or
// hides a layer.
#include <memory>
#include <optional>
#include <string>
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

STDMETHODIMP COverlayFilter::CaptureImageFit(int slot, const char* path, ULONG* capture) {
    if (capture == nullptr) return E_POINTER;
    *capture = 0;
    if (!IsImageSlot(slot)) return S_FALSE;
    PreparedImages::FitJob job;
    if (path != nullptr) job.path = path;
    {
        CAutoLock lock(&m_csSettings);
        const CImageSlot& image = *ImageSlot(slot);
        if (path == nullptr) job.bitmap = image.SharedLoadedBitmap();
        job.scale = image.Placement().scale;
        job.frame = m_layerFrame;
    }
    *capture = m_prepared.CaptureFit(std::move(job));
    return S_OK;
}

STDMETHODIMP COverlayFilter::PrepareImageFit(ULONG capture) {
    std::optional<PreparedImages::FitJob> job = m_prepared.TakeFitCapture(capture);
    if (!job) return S_FALSE;
    const auto fitOf = [&](const LoadedBitmap& bitmap) {
        return FitImageSize(bitmap.Info().bmWidth, bitmap.Info().bmHeight, job->scale, job->frame);
    };
    LayerImage image;
    ImageFit fit;
    uint64_t bitmapId = 0;
    if (job->bitmap) {
        // The slot's own bitmap, which the slot may fit meanwhile too: FitSharedBitmap takes turns.
        const LoadedBitmap& bitmap = job->bitmap->bitmap;
        fit = fitOf(bitmap);
        if (bitmap.Empty() || !fit.Usable() || !FitSharedBitmap(*job->bitmap, fit, &image))
            return S_FALSE;
        bitmapId = bitmap.Id();
    } else {
        // The bitmap kept for the path is taken out while it is fitted, so that no LoadImageFile
        // selects it meanwhile (one that comes reads the file itself), and then kept again.
        std::optional<LoadedBitmap> bitmap = m_prepared.TakeBitmap(job->path.c_str());
        if (!bitmap) return S_FALSE;
        fit = fitOf(*bitmap);
        const bool fitted = fit.Usable() && RenderImageLayer(*bitmap, fit, &image);
        bitmapId = bitmap->Id();
        m_prepared.KeepBitmap(std::move(job->path), std::move(*bitmap));
        if (!fitted) return S_FALSE;
    }
    m_prepared.KeepFit(bitmapId, fit, std::move(image));
    return S_OK;
}
