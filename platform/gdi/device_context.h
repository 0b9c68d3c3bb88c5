// Device contexts: the screen's (no pixels of its own here) and memory contexts drawing into the
// bitmap selected into them.
#pragma once

#include "platform/gdi/bitmap.h"
#include "platform/gdi/gdi_object.h"

namespace qxgdi {

class DeviceContext : public GdiObject {
  public:
    static constexpr ObjectKind kKind = ObjectKind::DeviceContext;
    explicit DeviceContext(bool screen);

    const bool screen;
    HBITMAP bitmap = nullptr;  // memory contexts only; the stock bitmap when none was selected
    HBRUSH brush = nullptr;
    HFONT font = nullptr;
    int bkMode = OPAQUE;
    COLORREF bkColor = 0x00FFFFFF;
    COLORREF textColor = 0x00000000;

    // The bitmap that drawing on this context writes, or null (the screen, the stock bitmap).
    Bitmap* Surface();
};

}  // namespace qxgdi
