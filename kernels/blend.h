// Colour-key copy and alpha blends of 32-bit BGRA pixels.
#pragma once

#include "platform/win32/types.h"

// Copies width x height pixels onto dst except those equal to key (all 32 bits, alpha included);
// the skips are extra bytes after each row. width even and at least 2.
void ColorKeyCopy(const void* src, void* dst, LONG srcSkip, LONG dstSkip, LONG width, LONG height,
                  DWORD key);
// Blends width * height contiguous pixels with one weight alpha out of 256 (0..256):
// out = clamp(d + ((s*alpha) >> 8) - ((d*alpha) >> 8)) for B, G, R; the fourth byte is kept.
void BlendConstantAlpha(const void* src, void* dst, LONG width, LONG height, LONG alpha);
// Blends width * height contiguous pixels by each source pixel's alpha a: 0 keeps the destination,
// 255 copies the source pixel, otherwise B, G, R blend as above and the fourth byte becomes 0.
// Calls the KernelTable entry.
void BlendSourceAlpha(const void* src, void* dst, LONG width, LONG height);
