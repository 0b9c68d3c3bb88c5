/*
 * Computes a DIB's pixel bytes, counting a negative (top-down) height by its magnitude.
 */
#include "overlay/dib_image_size.h"

#include <cstdint>

DWORD DibImageSize(const BITMAPINFOHEADER* header) {
    if (header == nullptr || header->biWidth < 0) return 0;
    // For example, 24 bits by 5 pixels gives (120 + 31) / 32 * 4 = 16 bytes per row.
    const int64_t rowBytes = (int64_t(header->biBitCount) * header->biWidth + 31) / 32 * 4;
    const int64_t rows = header->biHeight < 0 ? -int64_t(header->biHeight) : header->biHeight;
    if (rows != 0 && rowBytes > int64_t(UINT32_MAX) / rows) return 0;  // beyond 32 bits
    return DWORD(rowBytes * rows);
}
