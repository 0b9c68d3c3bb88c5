/*
 * Forwards each colour-key copy and alpha blend to the matching entry of the kernel table that
 * Kernels() returns. The installed kernel tier does all the pixel work.
 */
#include "kernels/blend.h"

#include "kernels/kernel_table.h"

void ColorKeyCopy(const void* src, void* dst, LONG srcSkip, LONG dstSkip, LONG width, LONG height,
                  DWORD key) {
    Kernels().colorKeyCopy(src, dst, srcSkip, dstSkip, width, height, key);
}

void BlendConstantAlpha(const void* src, void* dst, LONG width, LONG height, LONG alpha) {
    Kernels().blendConstantAlpha(src, dst, width, height, alpha);
}

void BlendSourceAlpha(const void* src, void* dst, LONG width, LONG height) {
    Kernels().blendSourceAlpha(src, dst, width, height);
}
