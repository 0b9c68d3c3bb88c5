// Solid brushes.
#pragma once

#include <cstdint>

#include "platform/gdi/gdi_object.h"

namespace qxgdi {

class Brush : public GdiObject {
  public:
    static constexpr ObjectKind kKind = ObjectKind::Brush;
    explicit Brush(COLORREF color) : GdiObject(kKind), color(color & 0x00FFFFFF) {}
    const COLORREF color;
};

// The 32-bit pixel (bytes B, G, R, 0) of a COLORREF 0x00BBGGRR.
inline uint32_t PixelOf(COLORREF color) {
    return ((color & 0xFF) << 16) | (color & 0xFF00) | ((color >> 16) & 0xFF);
}

// The white brush a new memory context holds.
HBRUSH StockBrush();

}  // namespace qxgdi
