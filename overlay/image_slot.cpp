#include "overlay/image_slot.h"

#include <utility>

#include "kernels/kernel_table.h"
#include "overlay/compositors/compositors.h"
#include "overlay/compositors/layer_views.h"
#include "overlay/image_renderer.h"

void CImageSlot::SetPosition(int32_t x, int32_t y) {
    ImagePlacement placement = m_placement;
    placement.posX = ClampTo(x, 0, 100);
    placement.posY = ClampTo(y, 0, 100);
    ChangeLook(m_placement, placement);
}

void CImageSlot::SetScale(int32_t percent) {
    ChangeLook(m_placement.scale, ClampTo(percent, 0, 100));
}

void CImageSlot::SetOpacity(int32_t opacity) {
    ChangeLook(m_placement.opacity, ClampTo(opacity, 0, 255));
}

std::shared_ptr<SharedBitmap> CImageSlot::Install(LoadedBitmap bitmap, const char* path) {
    Hide();
    std::shared_ptr<SharedBitmap> old = std::move(m_bitmap);
    if (bitmap.Empty()) {
        m_fileName.clear();
        // No bitmap, but the description of the last one that loaded stays.
        m_bitmap = std::make_shared<SharedBitmap>(LoadedBitmap::EmptyWithInfo(old->bitmap.Info()));
    } else {
        m_fileName = path;
        m_bitmap = std::make_shared<SharedBitmap>(std::move(bitmap));
    }
    return old;
}

ImageFit CImageSlot::FitSize(FrameSize frame) const {
    return FitImageSize(Bitmap().Info().bmWidth, Bitmap().Info().bmHeight, m_placement.scale,
                        frame);
}

HRESULT CImageSlot::Render(bool show, FrameSize frame, std::optional<LayerImage> fitted) {
    Hide();
    if (!show || Bitmap().Empty()) return S_OK;
    const ImageFit fit = FitSize(frame);
    if (!fit.Usable()) return S_FALSE;
    if (fitted) {
        Present(std::move(*fitted));
        PrepareWeighted();
        return S_OK;
    }
    LayerImage image;
    if (!FitSharedBitmap(*m_bitmap, fit, &image)) {
        Discard();
        m_weighted.Reset();
        return S_FALSE;
    }
    Present(std::move(image));
    PrepareWeighted();
    return S_OK;
}

void CImageSlot::PrepareWeighted() {
    // Without memory for it (or where it does not pay) the keyed row draws the image: same bytes.
    if (!Kernels().weightedImages || !m_weighted.Prepare(m_image, m_placement.opacity)) {
        m_weighted.Reset();
    }
    m_weightedImage = ImageChanges();
}

bool CImageSlot::DrawsWeighted() const {
    // Made from this very image at this opacity; the process's tier may have been lowered since.
    return !m_weighted.Empty() && m_weightedImage == ImageChanges() &&
           m_weighted.Opacity() == m_placement.opacity && Kernels().weightedImages;
}

void CImageSlot::Composite(const WorkFrameView& work) {
    const WeightedPixels weighted = m_weighted.Pixels();
    // Placed by the size the renderer fitted the image to.
    CompositeImage(TargetOf(work), PixelsOf(m_image), m_image.placedWidth, m_image.placedHeight,
                   m_placement.posX, m_placement.posY, m_placement.opacity, CompositePath::kFast,
                   DrawsWeighted() ? &weighted : nullptr);
}
