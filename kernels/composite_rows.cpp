#include "kernels/composite_rows.h"

#include "kernels/kernel_choice.h"

void CompositeKeyedRow(BYTE* frame, const BYTE* layer, size_t rowPixels, size_t first, size_t end,
                       DWORD key, LONG opacity) {
    ChosenKernels().compositeKeyedRow(frame, layer, rowPixels, first, end, key, opacity);
}

void CompositeAlphaRow(BYTE* frame, const BYTE* layer, size_t rowPixels, size_t first, size_t end) {
    ChosenKernels().compositeAlphaRow(frame, layer, rowPixels, first, end);
}
