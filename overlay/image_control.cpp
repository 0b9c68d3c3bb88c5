// IOverlayControl for the two image slots. A slot other than 0 or 1 is refused with 1; otherwise
// each method is one control call (control_call.h) on the slot, which clears its own shown flag
// when its placement changes.
#include <memory>
#include <optional>
#include <utility>

#include "overlay/overlay_filter.h"

STDMETHODIMP COverlayFilter::GetImageFile(int slot, char* buffer, int size) {
    // Nothing is written, and hosts must not rely on the buffer's content; no layer state is read,
    // so no lock is taken.
    if (!IsImageSlot(slot) || buffer == nullptr || size <= 0) return S_FALSE;
    return S_OK;
}

// The file is read and decoded before the settings lock is taken, so frames never wait for a
// disk; the lock covers only the swap, so a frame never sees a half-loaded slot. A file that
// cannot be loaded is not reported: the slot simply has no bitmap. A bitmap a host prepared from
// the same path (PrepareImageFile) is taken in place of reading the file.
STDMETHODIMP COverlayFilter::LoadImageFile(int slot, const char* path) {
    if (!IsImageSlot(slot)) return S_FALSE;
    std::optional<LoadedBitmap> prepared = m_prepared.TakeBitmap(path);
    LoadedBitmap bitmap = prepared ? std::move(*prepared) : LoadedBitmap::FromFile(path);
    std::shared_ptr<SharedBitmap> old;
    const HRESULT hr = Call(
        ImageSlot(slot), [&](CImageSlot& image) { old = image.Install(std::move(bitmap), path); });
    return hr;  // the old bitmap is let go here, outside the lock
}

STDMETHODIMP COverlayFilter::GetImagePosition(int slot, int* x, int* y) {
    if (x == nullptr || y == nullptr) return S_FALSE;
    return Call(ImageSlot(slot), [&](const CImageSlot& image) {
        *x = image.Placement().posX;
        *y = image.Placement().posY;
    });
}

STDMETHODIMP COverlayFilter::SetImagePosition(int slot, int x, int y) {
    return Call(ImageSlot(slot), [&](CImageSlot& image) { image.SetPosition(x, y); });
}

STDMETHODIMP COverlayFilter::GetImageScale(int slot, int* percent) {
    return Get(ImageSlot(slot), percent,
               [](const CImageSlot& image) { return image.Placement().scale; });
}

STDMETHODIMP COverlayFilter::SetImageScale(int slot, int percent) {
    return Call(ImageSlot(slot), [&](CImageSlot& image) { image.SetScale(percent); });
}

STDMETHODIMP COverlayFilter::GetImageOpacity(int slot, int* opacity) {
    return Get(ImageSlot(slot), opacity,
               [](const CImageSlot& image) { return image.Placement().opacity; });
}

STDMETHODIMP COverlayFilter::SetImageOpacity(int slot, int opacity) {
    return Call(ImageSlot(slot), [&](CImageSlot& image) { image.SetOpacity(opacity); });
}

STDMETHODIMP COverlayFilter::IsImageShown(int slot, bool* shown) {
    return Get(ImageSlot(slot), shown, [](const CImageSlot& image) { return image.IsShown(); });
}

// An image a host fitted ahead (PrepareImageFit) is taken when it was fitted from the slot's very
// bitmap at the fit this render would make; otherwise the bitmap is fitted here as always.
STDMETHODIMP COverlayFilter::RenderImage(int slot, bool show) {
    return Call(ImageSlot(slot), [&](CImageSlot& image) {
        std::optional<LayerImage> fitted;
        if (show && !image.Bitmap().Empty())
            fitted = m_prepared.TakeFit(image.Bitmap().Id(), image.FitSize(m_layerFrame));
        return image.Render(show, m_layerFrame, std::move(fitted));
    });
}
