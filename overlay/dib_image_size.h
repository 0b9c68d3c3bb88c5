// The byte size of a device-independent bitmap's pixels.
#pragma once

#include "platform/win32/gdi_types.h"

// ((biBitCount * biWidth + 31) / 32) * 4 * |biHeight|: rows padded to 4 bytes. Computed in 64
// bits; 0 for a null header, a negative width or a size that does not fit in 32 bits.
DWORD DibImageSize(const BITMAPINFOHEADER* header);
