// What a compositor is handed of the frame: the WorkFrame it draws into and the sizes it places by.
#pragma once

#include <cstdint>

#include "platform/win32/types.h"

// The picture size the layers are prepared for: the WorkFrame's W x H (0 x 0 before a
// connection).
struct FrameSize {
    LONG width = 0;
    LONG height = 0;
};

struct WorkFrameView {
    BYTE* pixels = nullptr;  // packed YUY2, rows top to bottom
    LONG width = 0;          // W
    LONG height = 0;         // H
    LONG stride = 0;         // 2 * W bytes
    int bitCount = 16;       // of the input picture; bitCount / 8 bytes per pixel in the WorkFrame
    // The rows the layers write: a band of the frame, or all of it. Layers are placed on the
    // whole frame either way.
    LONG bandTop = 0;
    LONG bandEnd = INT32_MAX;
};
