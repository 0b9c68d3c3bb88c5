// The filter's own engine inside the element: one COverlayFilter created in-process, its frame
// format set from the negotiated caps, its layers composited onto the element's frames in place
// and controlled through IOverlayControl.
#pragma once

#include <cstdint>
#include <memory>

#include "kernels/pixel_buffer.h"
#include "overlay/overlay_filter.h"
#include "platform/com/com_ptr.h"

class OverlayEngine {
  public:
    // Null when the filter cannot be created.
    static std::unique_ptr<OverlayEngine> Create();

    IOverlayControl* Control() { return m_filter.Get(); }

    // Frame size and rate (frames per second as num / den; 0 when unknown). False for a size
    // the filter cannot take (odd width, or too large).
    bool SetFormat(int width, int height, int rateNum, int rateDen);
    bool AnyLayerShown() { return m_filter->AnyLayerShown(); }
    // Composites the shown layers onto a YUY2 picture of the set size whose rows are `stride`
    // bytes apart: in place when they are packed, else through a packed copy.
    void Composite(uint8_t* pixels, int width, int height, int stride);
    void SeedSpray(uint32_t seed) { m_filter->SeedSpray(seed); }

  private:
    explicit OverlayEngine(ComPtr<COverlayFilter> filter) : m_filter(std::move(filter)) {}

    ComPtr<COverlayFilter> m_filter;
    PixelBuffer m_packed;  // frames whose rows carry padding are composited here
};
