// WeightedImage: an image slot's keyed image in the form a blend at its constant opacity computes
// with (kernels/weighted_rows.h), prepared once when the image is rendered, so that a frame draws
// it without comparing keys or weighting colours. Only the tiers whose weighted row beats their
// keyed row (KernelTable::weightedImages) draw from it; the bytes are the keyed row's either way.
//
// Guarded, like the image it is made from, by the filter's settings lock.
#pragma once

#include <cstdint>

#include "kernels/pixel_buffer.h"
#include "overlay/compositors/compositors.h"
#include "overlay/layer_image.h"
#include "platform/win32/types.h"

class WeightedImage {
  public:
    // Prepares `image` (32-bit keyed) at opacity 1..255. False, and empty, for another image kind
    // or opacity, or without memory: the image is then drawn by the keyed row.
    bool Prepare(const LayerImage& image, LONG opacity);
    void Reset();

    bool Empty() const { return m_words.Empty(); }
    LONG Opacity() const { return m_opacity; }
    // The planes as the image compositor takes them.
    WeightedPixels Pixels() const;

  private:
    PixelBuffer m_words;  // per row: the colour words, then the red and weight words
    LONG m_width = 0, m_height = 0, m_opacity = 0;
};
