// CImageSlot: one of the two image slots, a bitmap file scaled, placed in percent of the frame,
// colour-keyed (magenta is transparent) and blended with an opacity. Slot 0 lies beneath the texts,
// slot 1 above every other layer. It owns the slot's ImagePlacement, the name of the file loaded
// into it, the loaded bitmap, the image its render call prepares and the shown flag.
//
// Locks: every member is guarded by the filter's settings lock (COverlayFilter::m_csSettings),
// which every caller holds: the control methods, Install and Render for their whole run, the
// frame's Composite and the frame-buffer allocation.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "overlay/image_fit.h"
#include "overlay/loaded_bitmap.h"
#include "overlay/overlay_settings.h"
#include "overlay/prepared_layer.h"
#include "overlay/shared_bitmap.h"
#include "overlay/weighted_image.h"
#include "overlay/work_frame_view.h"
#include "platform/win32/gdi_types.h"
#include "platform/win32/hresult.h"

class CImageSlot : public CPreparedLayer {
  public:
    // The placement. Each setter clamps its values and hides the slot until it is rendered again.
    const ImagePlacement& Placement() const { return m_placement; }
    void SetPosition(int32_t x, int32_t y);
    void SetScale(int32_t percent);
    void SetOpacity(int32_t opacity);

    // The file last loaded into the slot; empty when none was.
    const std::string& FileName() const { return m_fileName; }
    const LoadedBitmap& Bitmap() const { return m_bitmap->bitmap; }
    // The loaded bitmap, for a host's thread to fit it ahead of a RenderImage.
    std::shared_ptr<SharedBitmap> SharedLoadedBitmap() const { return m_bitmap; }

    // LoadImageFile for this slot, after LoadedBitmap::FromFile has read the file outside the
    // lock: hides the slot and puts `bitmap` in place of the old one, which is returned so that
    // the caller lets it go after leaving the lock. An empty `bitmap` (the file could not be
    // loaded) leaves the slot without a bitmap but keeps the old description. The prepared image
    // stays until the next render.
    std::shared_ptr<SharedBitmap> Install(LoadedBitmap bitmap, const char* path);
    // The size the loaded bitmap is prepared and composited at in a frame of this size.
    ImageFit FitSize(FrameSize frame) const;
    // RenderImage for this slot: with `show` the loaded bitmap is prepared at the slot's scale,
    // fitted into a frame of that size, and the slot shown; without, the slot is hidden. 0 on
    // success and when there is no bitmap to show (the slot stays hidden); 1 for a size too small
    // to show (the old prepared image stays) and for a GDI or memory failure (the slot has no
    // prepared image afterwards). `fitted`, an image fitted ahead from this bitmap at this fit
    // (ILayerPreparation), is shown in place of fitting the bitmap again.
    HRESULT Render(bool show, FrameSize frame, std::optional<LayerImage> fitted = std::nullopt);

    // Composites the shown slot onto the WorkFrame. Called by the frame in the fixed layer order.
    void Composite(const WorkFrameView& work);
    // Whether the frames draw the image from its weighted rows (prepared by the render at the
    // slot's opacity where the kernels' tier draws faster from them), not by the keyed row.
    bool DrawsWeighted() const;

  private:
    // After a render: the image's weighted rows at the slot's opacity, where they pay.
    void PrepareWeighted();

    ImagePlacement m_placement;
    WeightedImage m_weighted;
    uint64_t m_weightedImage = 0;  // ImageChanges() when m_weighted was made
    std::string m_fileName;
    std::shared_ptr<SharedBitmap> m_bitmap = std::make_shared<SharedBitmap>(LoadedBitmap());
};
