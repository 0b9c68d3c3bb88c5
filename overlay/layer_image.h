// LayerImage: a layer's prepared picture, made once per render by the layer's renderer and read by
// its compositor on every frame.
#pragma once

#include <cstdint>
#include <vector>

#include "kernels/pixel_buffer.h"
#include "platform/win32/types.h"

enum class LayerPixelFormat {
    kBgraKeyed,  // 32 bits, bytes B, G, R, A; pixels equal to the layer's key colour are left out
    kYuy2,       // the WorkFrame's layout: per pixel pair Y0, U, Y1, V; every pixel is drawn
};

// The columns of one image row that are not the key colour, first..last inclusive. A row with
// none holds first = 0, last = -1.
struct RowSpan {
    int32_t first = 0;
    int32_t last = -1;
    bool Empty() const { return last < first; }
};

struct LayerImage {
    PixelBuffer pixels;  // rows top to bottom without gaps, Stride() bytes apart
    int32_t width = 0;
    int32_t height = 0;
    LayerPixelFormat format = LayerPixelFormat::kBgraKeyed;
    std::vector<RowSpan> rowSpans;  // one per row, filled by the renderer

    int32_t BytesPerPixel() const { return format == LayerPixelFormat::kYuy2 ? 2 : 4; }
    int32_t Stride() const { return width * BytesPerPixel(); }
    bool Empty() const { return pixels.Empty() || width <= 0 || height <= 0; }
};

// Fills image.rowSpans from its pixels: for a keyed image the columns whose 32-bit pixel differs
// from keyColor, for a YUY2 image every column.
void FindRowSpans(LayerImage& image, DWORD keyColor);
