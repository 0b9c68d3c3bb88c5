/*
 * Builds the start-up font and the draw and erase pens that the layer records begin with, and
 * limits an integer to a range.
 */
#include "overlay/overlay_settings.h"

#include <cstring>

LOGFONTA DefaultFont() {
    LOGFONTA font{};
    font.lfHeight = 14;
    font.lfWeight = 400;
    font.lfCharSet = 129;                                 // Hangul
    std::strncpy(font.lfFaceName, "Gulim", LF_FACESIZE);  // zero-pads the rest
    return font;
}

Pen DefaultDrawPen() {
    Pen pen;
    // The canvas size starts at 0 x 0, so this pen paints nothing until its canvas dimensions are
    // set.
    pen.brush = Brush{kBrushSquare,      /*color*/ 0x00FF00FF, /*alpha*/ 255, /*radius*/ 1,
                      /*canvasWidth*/ 0, /*canvasHeight*/ 0};
    return pen;
}

Pen DefaultErasePen() {
    Pen pen;
    pen.brush = Brush{kBrushEraserSquare, /*color*/ 0,       /*alpha*/ 0, /*radius*/ 3,
                      /*canvasWidth*/ 0,  /*canvasHeight*/ 0};
    return pen;
}

// When lo exceeds hi, values below lo give lo and all others give hi.
int32_t ClampTo(int32_t value, int32_t lo, int32_t hi) {
    if (value < lo) return lo;
    if (value > hi) return hi;
    return value;
}
