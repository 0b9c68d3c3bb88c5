// CopyRowFast, CopyRows and CopyRowsStreamed: calls through the process's KernelTable; the x86
// variants are in x86/row_copy_variants.cpp (with FenceStreamedStores).
#include "kernels/convert.h"
#include "kernels/kernel_table.h"

void CopyRowFast(void* dst, const void* src, DWORD n) {
    Kernels().copyRowFast(dst, src, n);
}

void CopyRows(LONG rows, void* dst, LONG dstStride, const void* src, LONG srcStride) {
    Kernels().copyRows(rows, dst, dstStride, src, srcStride);
}

void CopyRowsStreamed(LONG rows, void* dst, LONG dstStride, const void* src, LONG srcStride) {
    Kernels().copyRowsStreamed(rows, dst, dstStride, src, srcStride);
}
