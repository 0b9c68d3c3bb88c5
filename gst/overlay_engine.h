// The filter's own engine inside the element: one COverlayFilter created in-process, its frame
// format set from the negotiated caps, its layers composited onto the element's frames (in place,
// or from a frame the element may not write into its output frame) and controlled through
// IOverlayControl.
#pragma once

#include <cstdint>
#include <memory>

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
    // Composites the shown layers onto a YUY2 picture of the set size: reads `input`'s rows,
    // inputStride bytes apart, and writes `output`'s, outputStride bytes apart. In place when
    // output is input; otherwise the input is only read and no whole-frame copy is made.
    void Composite(int width, int height, const uint8_t* input, int inputStride, uint8_t* output,
                   int outputStride);
    void SeedSpray(uint32_t seed) { m_filter->SeedSpray(seed); }

  private:
    explicit OverlayEngine(ComPtr<COverlayFilter> filter) : m_filter(std::move(filter)) {}

    ComPtr<COverlayFilter> m_filter;
};
