#include "kernels/convert.h"

#include "kernels/kernel_table.h"

void Yuy2ToRgb32Rows(const void* src, void* dst, const void* srcEnd, LONG srcStride, LONG dstStride,
                     LONG rowBytes) {
    Kernels().yuy2ToRgb32Rows(src, dst, srcEnd, srcStride, dstStride, rowBytes);
}

// Reads the caller's rows directly: the vector variants load unaligned, so no aligned scratch copy
// of each row is needed (and no allocation can fail).
void Rgb32ToYuy2Rows(const void* src, void* dst, LONG srcStride, LONG dstStride, LONG width,
                     LONG height) {
    Kernels().rgb32ToYuy2Rows(src, dst, srcStride, dstStride, width, height);
}

DWORD ColorToYuy2(COLORREF color) {
    const BYTE b = static_cast<BYTE>(color >> 16), g = static_cast<BYTE>(color >> 8),
               r = static_cast<BYTE>(color);
    const BYTE pixels[8] = {b, g, r, 0, b, g, r, 0};
    BYTE macropixel[4];
    Rgb32ToYuy2Rows(pixels, macropixel, 8, 4, 2, 1);
    return DWORD{macropixel[0]} | DWORD{macropixel[1]} << 8 | DWORD{macropixel[2]} << 16 |
           DWORD{macropixel[3]} << 24;
}
