#include "kernels/c/kernels_c.h"
#include "kernels/convert.h"
#include "kernels/cpu_features.h"
#include "kernels/x86/kernels_x86.h"

void CopyRowFast(void* dst, const void* src, DWORD n) {
    CopyRowFastWith(ModuleCpuFeatures(), dst, src, n);
}

void CopyRows(LONG rows, void* dst, LONG dstStride, const void* src, LONG srcStride) {
    const LONGLONG srcBytes = srcStride < 0 ? -LONGLONG{srcStride} : srcStride;
    const LONGLONG dstBytes = dstStride < 0 ? -LONGLONG{dstStride} : dstStride;
    const DWORD n = static_cast<DWORD>(srcBytes < dstBytes ? srcBytes : dstBytes);
    BYTE* d = static_cast<BYTE*>(dst);
    const BYTE* s = static_cast<const BYTE*>(src);
    for (LONG row = 0; row < rows; ++row, d += dstStride, s += srcStride) CopyRowFast(d, s, n);
}
