/*
 * Finds, per row of a layer image, the first and last columns whose 32-bit pixel is not the
 * image's key, so the row's keyed edges can be skipped; YUY2 rows always span every column.
 */
#include "overlay/layer_image.h"

#include <cstring>

void FindRowSpans(LayerImage& image) {
    const DWORD keyColor = image.key;
    const int32_t rows = image.Empty() ? 0 : image.height;
    // Every row is reset first, so a row that is all key keeps a default RowSpan.
    image.rowSpans.assign(static_cast<size_t>(rows), RowSpan{});
    for (int32_t y = 0; y < rows; ++y) {
        RowSpan& span = image.rowSpans[static_cast<size_t>(y)];
        if (image.format == LayerPixelFormat::kYuy2) {
            span = RowSpan{0, image.width - 1};
            continue;
        }
        const BYTE* row = image.pixels.Data() + static_cast<size_t>(y) * image.Stride();
        const auto pixelAt = [row](int32_t x) {
            DWORD pixel;
            std::memcpy(&pixel, row + 4 * static_cast<size_t>(x), sizeof pixel);
            return pixel;
        };
        int32_t first = 0;
        while (first < image.width && pixelAt(first) == keyColor) ++first;
        if (first == image.width) continue;  // all key: stays empty
        // The backward scan needs no bound, because the forward scan already found a non-key pixel
        // at first. For a row of K K a b K, first is 2 and last is 3.
        int32_t last = image.width - 1;
        while (pixelAt(last) == keyColor) --last;
        span = RowSpan{first, last};
    }
}
