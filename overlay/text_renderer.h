// The text renderer: turns a text layer's text and TextStyle into a LayerImage with GDI, once per
// render request. Two layouts: on a transparent background 32-bit pixels with the key colour
// kTextKeyColor wherever nothing was drawn; on an opaque background YUY2, the WorkFrame's layout.
#pragma once

#include <cstdint>
#include <string>

#include "overlay/layer_image.h"
#include "overlay/overlay_settings.h"
#include "platform/gdi/wingdi.h"
#include "platform/gdi/winuser.h"

// Limits on a text image: each side and the pixel buffer. Beyond them rendering fails.
constexpr int64_t kMaxTextImageSide = 16384;
constexpr int64_t kMaxTextImageBytes = int64_t{256} << 20;

// What a text layer is rendered from.
struct TextRenderInput {
    const std::string& text;
    const TextStyle& style;
    bool caption;       // else the ticker
    int32_t direction;  // ticker: 0 horizontal, other vertical
    int32_t margin;     // ticker: pixels around the text, >= 0
    LONG frameWidth;    // W: a vertical ticker is no wider
};

// The image's size, 64 bits wide so no measurement can overflow it.
struct TextImageSize {
    int64_t width = 0;
    int64_t height = 0;
};

// The image size for a text whose measured line is cx x cy pixels and which has `lines` lines:
// caption (cx + 6 rounded up to a multiple of 4) x (cy * lines + 6); horizontal ticker
// (cx + margin rounded up) x (cy + margin); vertical ticker (cx + margin rounded up, but at most
// W) x (cy * lines + margin).
TextImageSize ComputeTextImageSize(const TextRenderInput& input, int64_t cx, int64_t cy,
                                   int64_t lines);

// The DrawTextA format and the rectangle the text is drawn into.
UINT TextDrawFormat(const TextRenderInput& input);
RECT TextDrawRect(const TextRenderInput& input, LONG width, LONG height);

// The one-pixel outline: the text drawn in `color` moved by (0, -1), (-1, 0), (1, 0), (0, 1).
void DrawTextOutline(HDC dc, const RECT* rect, const char* text, int length, COLORREF color,
                     UINT format);

// Renders the layer. On success the image (pixels, size, format, row spans) is in *image and the
// result is true. On failure (no font, a size beyond the limits or zero, a GDI or allocation
// failure) the result is false, *image is empty and no GDI object is left. *size receives the
// computed size once it is known, success or not; a text refused by a cheap bound before it is
// measured (too many lines, or a line whose beginning is already too wide) leaves it untouched.
bool RenderTextImage(const TextRenderInput& input, LayerImage* image, TextImageSize* size);
