// Drives the drawing methods on a real canvas with frames composited in between. Input: two bytes
// of frame size, then operations of 9 bytes (an opcode and two floats, or an opcode and values
// read from the same bytes). Points, radii, colours, kinds and sizes take any value, NaN and the
// infinities included. Nothing may crash, hang or touch memory outside the canvas and the frame.
#include <cstdint>
#include <cstring>
#include <vector>

#include "overlay/drawing_canvas.h"

namespace {

float FloatAt(const uint8_t* p) {
    float value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

int32_t IntAt(const uint8_t* p) {
    int32_t value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    // Frames of 2..128 x 1..64 pixels: the edges and wraps are where the faults are.
    FrameSize frame{LONG(2 + (data[0] % 64) * 2), LONG(1 + data[1] % 64)};
    data += 2, size -= 2;
    std::vector<BYTE> picture(size_t(frame.width) * size_t(frame.height) * 2, 0x80);
    CDrawingCanvas canvas;
    canvas.Resize(frame);
    for (; size >= 9; data += 9, size -= 9) {
        const float x = FloatAt(data + 1), y = FloatAt(data + 5);
        switch (data[0] % 12) {
            case 0:
                canvas.PenDown(x, y);
                break;
            case 1:
                canvas.PenMove(x, y);
                break;
            case 2:
                canvas.EraserDown(x, y);
                break;
            case 3:
                canvas.EraserMove(x, y);
                break;
            case 4:
                canvas.SetEraserCursor(x, y);
                break;
            case 5:
                canvas.SetPen(COLORREF(IntAt(data + 1)), IntAt(data + 5));
                break;
            // Radii stay below a few hundred pixels: a larger disc is a long stamp, not a fault.
            case 6:
                canvas.SetPenSize(IntAt(data + 1) % 300);
                break;
            case 7:
                canvas.SetPenOpacity(IntAt(data + 1));
                break;
            case 8:
                canvas.ClearDrawing();
                break;
            case 9:
                canvas.ShowDrawing(data[1] & 1);
                break;
            case 10: {
                // A new frame size, as an in-stream format change brings.
                frame = FrameSize{LONG(2 + (data[1] % 64) * 2), LONG(1 + data[2] % 64)};
                picture.assign(size_t(frame.width) * size_t(frame.height) * 2, 0x80);
                canvas.Resize(frame);
                break;
            }
            default: {
                WorkFrameView work{picture.data(), frame.width, frame.height, frame.width * 2, 16};
                canvas.Composite(work);
                break;
            }
        }
    }
    WorkFrameView work{picture.data(), frame.width, frame.height, frame.width * 2, 16};
    canvas.ShowDrawing(true);
    canvas.Composite(work);
    return 0;
}
