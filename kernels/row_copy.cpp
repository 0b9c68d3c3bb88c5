/*
 * Forwards single-row and multi-row copies to the copyRowFast and copyRows of the ChosenKernels()
 * table.
 */
#include "kernels/convert.h"
#include "kernels/kernel_choice.h"

void CopyRowFast(void* dst, const void* src, DWORD n) {
    ChosenKernels().copyRowFast(dst, src, n);
}

void CopyRows(LONG rows, void* dst, LONG dstStride, const void* src, LONG srcStride) {
    ChosenKernels().copyRows(rows, dst, dstStride, src, srcStride);
}
