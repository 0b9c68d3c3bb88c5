/*
 * Turns a keyed 32-bit image into per-row 16-bit planes filled by PrepareWeightedRow and hands
 * them out through Pixels; Prepare resets first, so any refusal leaves the slot empty.
 */
#include "overlay/weighted_image.h"

#include "kernels/weighted_rows.h"

bool WeightedImage::Prepare(const LayerImage& image, LONG opacity) {
    Reset();
    if (image.Empty() || image.format != LayerPixelFormat::kBgraKeyed) return false;
    if (opacity < 1 || opacity > 255) return false;
    const size_t width = static_cast<size_t>(image.width),
                 height = static_cast<size_t>(image.height);
    // Two words a pixel: the size of the image itself, which was allocated with its size checked.
    if (!m_words.Allocate(4 * width * height)) return false;
    for (size_t y = 0; y < height; ++y) {
        // Each row takes 2 * width words: width colour words, then width more from colour + width;
        // with width 100, row 1 starts at word 200.
        uint16_t* colour = reinterpret_cast<uint16_t*>(m_words.Data()) + 2 * width * y;
        PrepareWeightedRow(image.pixels.Data() + 4 * width * y, width, image.key, opacity, colour,
                           colour + width);
    }
    m_width = image.width;
    m_height = image.height;
    m_opacity = opacity;
    return true;
}

void WeightedImage::Reset() {
    m_words.Reset();
    m_width = m_height = m_opacity = 0;
}

WeightedPixels WeightedImage::Pixels() const {
    if (Empty()) return {};
    return {reinterpret_cast<const uint16_t*>(m_words.Data()), m_width, m_height};
}
