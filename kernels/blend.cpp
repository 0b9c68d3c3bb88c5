#include "kernels/blend.h"

#include "kernels/kernel_choice.h"
#include "kernels/kernel_table.h"

void ColorKeyCopy(const void* src, void* dst, LONG srcSkip, LONG dstSkip, LONG width, LONG height,
                  DWORD key) {
    ChosenKernels().colorKeyCopy(src, dst, srcSkip, dstSkip, width, height, key);
}

void BlendConstantAlpha(const void* src, void* dst, LONG width, LONG height, LONG alpha) {
    ChosenKernels().blendConstantAlpha(src, dst, width, height, alpha);
}

void BlendSourceAlpha(const void* src, void* dst, LONG width, LONG height) {
    BlendSourceAlphaEntry()(src, dst, width, height);
}
