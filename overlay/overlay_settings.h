// The small records and rules the layers share: the text and image index rules, the look of a text
// layer, the placement of an image slot, the pens, and their start-up defaults. Each layer class
// (text_layer.h, image_slot.h, drawing_canvas.h) holds its own copies.
#pragma once

#include <cstdint>
#include <string>

#include "kernels/brush.h"
#include "platform/win32/gdi_types.h"
#include "platform/win32/types.h"

// A text index of 2 selects the caption; every other value selects the ticker.
constexpr int kCaptionIndex = 2;
inline bool IsCaptionIndex(int index) {
    return index == kCaptionIndex;
}

// Image slots are 0 (beneath the texts) and 1 (above every other layer).
constexpr int kImageSlots = 2;
inline bool IsImageSlot(int slot) {
    return slot == 0 || slot == 1;
}

// In a background or outline colour, a top byte of 0xFF means "none".
inline bool IsNoColor(COLORREF color) {
    return (color >> 24) == 0xFF;
}

// 14-pixel "Gulim" with the Korean character set, regular weight; the rest zero.
LOGFONTA DefaultFont();

// The look of one text layer.
struct TextStyle {
    LOGFONTA font = DefaultFont();
    COLORREF textColor = 0x00000000;     // glyphs; top byte ignored
    COLORREF backColor = 0xFF000000;     // box behind the text; top byte 0xFF: transparent
    COLORREF outlineColor = 0x00FFFFFF;  // one-pixel outline; top byte 0xFF: no outline
    int32_t align = 1;                   // 0 left, 1 centre, anything else right
};

// How one image slot is placed on the frame.
struct ImagePlacement {
    int32_t posX = 0;       // 0..100 percent of the free width (frame width - image width)
    int32_t posY = 0;       // 0..100 percent of the free height
    int32_t scale = 100;    // 0..100 percent of the bitmap's own size
    int32_t opacity = 255;  // 0..255 blend weight in 256ths; 0 draws keyed without blending
};

// One pen of the drawing layer: the brush the stamp kernels read, and the last stroke segment
// from (x0, y0) to (x1, y1) in canvas pixels.
struct Pen {
    Brush brush;
    LONG x0 = 0, y0 = 0;
    LONG x1 = 0, y1 = 0;
};
// Square, magenta, opaque, radius 1.
Pen DefaultDrawPen();
// Square, alpha 0 (erases to transparent black), radius 3.
Pen DefaultErasePen();

// value limited to lo..hi.
int32_t ClampTo(int32_t value, int32_t lo, int32_t hi);
