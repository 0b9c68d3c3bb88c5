#include "kernels/fill.h"

#include <cstdint>

#include "kernels/aligned_alloc.h"
#include "kernels/kernel_table.h"

namespace {

void FillRect(void* dst, DWORD value, LONG width, LONG rows, LONG stride, int bytesPerPixel) {
    if (width <= 0 || rows <= 0) return;
    const uint64_t rowBytes = uint64_t{static_cast<uint32_t>(width)} * bytesPerPixel;
    if (rowBytes > UINT32_MAX) return;  // no picture row is 4 GiB wide; CopySpan counts in 32 bits
    const DWORD n = static_cast<DWORD>(rowBytes);
    void* scratch = AlignedAlloc(n);
    if (scratch == nullptr) return;  // out of memory: the rectangle stays as it was
    FillSpan(scratch, value, n);
    BYTE* row = static_cast<BYTE*>(dst);
    for (LONG i = 0; i < rows; ++i, row += stride) CopySpan(row, scratch, n);
    AlignedFree(scratch);
}

}  // namespace

void FillRectYuy2(void* dst, DWORD value, LONG width, LONG rows, LONG stride) {
    FillRect(dst, value, width, rows, stride, 2);
}

void FillRect32(void* dst, DWORD value, LONG width, LONG rows, LONG stride) {
    FillRect(dst, value, width, rows, stride, 4);
}
