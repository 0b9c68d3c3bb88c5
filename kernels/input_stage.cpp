#include <cstddef>

#include "kernels/convert.h"
#include "kernels/kernel_table.h"

int InputToWorkFrame(void* work, const void* src, LONG W, LONG H, LONG w, LONG h, int bitsPerPixel,
                     DWORD fill) {
    const ptrdiff_t bytesPerPixel = bitsPerPixel / 8;
    if (W <= 0 || H <= 0 || bytesPerPixel <= 0) return 0;
    BYTE* row = static_cast<BYTE*>(work);
    const BYTE* in = static_cast<const BYTE*>(src);
    const ptrdiff_t workStride = ptrdiff_t{W} * bytesPerPixel;
    const auto fillRows = [&](ptrdiff_t count) {
        for (ptrdiff_t i = 0; i < count; ++i, row += workStride) {
            FillSpan(row, fill, static_cast<DWORD>(workStride));
        }
    };
    if (w <= 0 || h <= 0) {  // no picture: the frame is all border
        fillRows(H);
        return 0;
    }
    // A wider input than the frame is outside the caller's contract; its leftmost W pixels are kept
    // rather than writing before and after each work row.
    const LONG shown = w < W ? w : W;
    const ptrdiff_t inStride = ptrdiff_t{w} * bytesPerPixel;
    const ptrdiff_t pictureBytes = ptrdiff_t{shown} * bytesPerPixel;
    const LONG left = ((W - shown) >> 1) & ~1;  // even: the picture starts on a macropixel
    const LONG right = W - shown - left;
    const LONG top = static_cast<LONG>((LONGLONG{H} - h) >> 1);  // negative for a taller input

    if (top > 0) fillRows(top);
    if (h > H) in += (ptrdiff_t{h} - H) * inStride;  // a taller input loses its top rows
    const LONG firstRow = top > 0 ? top : 0;
    const LONGLONG endRow = LONGLONG{top} + h < H ? LONGLONG{top} + h : H;
    for (LONGLONG y = firstRow; y < endRow; ++y, row += workStride, in += inStride) {
        FillSpan(row, fill, static_cast<DWORD>(left * bytesPerPixel));
        CopySpan(row + left * bytesPerPixel, in, static_cast<DWORD>(pictureBytes));
        FillSpan(row + left * bytesPerPixel + pictureBytes, fill,
                 static_cast<DWORD>(right * bytesPerPixel));
    }
    fillRows(H - static_cast<LONG>(endRow));
    return 0;
}
