// CImageSlot: one of the two image slots, a bitmap file scaled, placed in percent of the frame,
// colour-keyed (magenta is transparent) and blended with an opacity. Slot 0 lies beneath the texts,
// slot 1 above every other layer. It owns the slot's ImagePlacement, the name of the file loaded
// into it, the loaded bitmap, the image its render call prepares and the shown flag.
//
// Locks: every member is guarded by the filter's settings lock (COverlayFilter::m_csSettings),
// which every caller holds: the control methods, Load and Render for their whole run, the frame's
// Composite and the frame-buffer allocation.
#pragma once

#include <string>

#include "kernels/pixel_buffer.h"
#include "overlay/overlay_settings.h"
#include "overlay/prepared_layer.h"
#include "overlay/work_frame_view.h"
#include "platform/win32/gdi_types.h"
#include "platform/win32/hresult.h"

// A bitmap as loaded from its file: its description and its pixel rows.
struct LoadedBitmap {
    BITMAP info{};
    PixelBuffer bits;
    bool Empty() const { return bits.Empty(); }
};

class CImageSlot : public CPreparedLayer {
  public:
    // The placement. Each setter clamps its values and hides the slot until it is rendered again.
    const ImagePlacement& Placement() const { return m_placement; }
    void SetPosition(int32_t x, int32_t y);
    void SetScale(int32_t percent);
    void SetOpacity(int32_t opacity);

    // The file last loaded into the slot; empty when none was.
    const std::string& FileName() const { return m_fileName; }
    const LoadedBitmap& Bitmap() const { return m_bitmap; }

    // LoadImageFile for this slot: loads the bitmap file at `path`. 0 on success, 1 when refused.
    HRESULT Load(const char* path);
    // RenderImage for this slot: with `show` the loaded bitmap is prepared at the slot's scale,
    // fitted into a frame of that size, and the slot shown; without, the slot is hidden. 0 on
    // success, 1 when it fails.
    HRESULT Render(bool show, FrameSize frame);

    // Composites the shown slot onto the WorkFrame. Called by the frame in the fixed layer order.
    void Composite(const WorkFrameView& work);

  private:
    ImagePlacement m_placement;
    std::string m_fileName;
    LoadedBitmap m_bitmap;
};
