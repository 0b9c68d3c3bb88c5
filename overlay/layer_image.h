// LayerImage: a layer's prepared picture, made once per render by the layer's renderer and read by
// its compositor on every frame.
#pragma once

#include <cstdint>
#include <vector>

#include "kernels/pixel_buffer.h"
#include "overlay/row_span.h"
#include "platform/win32/types.h"

// The key colours, 32-bit pixels with a fourth byte of 0: where nothing was drawn on rendered text
// with a transparent background, and the magenta an image slot leaves out. Each renderer fills
// with its key and records it in the LayerImage; the compositors key by the image's own value.
constexpr DWORD kTextKeyColor = 0x00EFEFEF;
constexpr DWORD kImageKeyColor = 0x00FF00FF;

enum class LayerPixelFormat {
    kBgraKeyed,  // 32 bits, bytes B, G, R, A; pixels equal to the layer's key colour are left out
    kYuy2,       // the WorkFrame's layout: per pixel pair Y0, U, Y1, V; every pixel is drawn
};

struct LayerImage {
    PixelBuffer pixels;  // rows top to bottom without gaps, Stride() bytes apart
    int32_t width = 0;
    int32_t height = 0;
    LayerPixelFormat format = LayerPixelFormat::kBgraKeyed;
    DWORD key = 0;  // kBgraKeyed: the colour left out (kTextKeyColor or kImageKeyColor)
    // The size the layer is placed by: an image slot's fitted size (its rows are that width
    // rounded up to a multiple of 4, its height the fitted height); a text image's own size.
    LONG placedWidth = 0;
    LONG placedHeight = 0;
    // Per row, the columns that are not the key (every column of a YUY2 image), filled by the
    // renderer.
    std::vector<RowSpan> rowSpans;

    int32_t BytesPerPixel() const { return format == LayerPixelFormat::kYuy2 ? 2 : 4; }
    int32_t Stride() const { return width * BytesPerPixel(); }
    bool Empty() const { return pixels.Empty() || width <= 0 || height <= 0; }
};

// Fills image.rowSpans from its pixels: for a keyed image the columns whose 32-bit pixel differs
// from image.key, for a YUY2 image every column.
void FindRowSpans(LayerImage& image);
