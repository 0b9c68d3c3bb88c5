// FillRect and OffsetRect.
#include <algorithm>
#include <cstdint>

#include "platform/gdi/brush.h"
#include "platform/gdi/device_context.h"
#include "platform/gdi/winuser.h"

using namespace qxgdi;

int WINAPI FillRect(HDC hDC, const RECT* lprc, HBRUSH hbr) {
    std::lock_guard<std::recursive_mutex> guard(GdiLock());
    DeviceContext* dc = LookupAs<DeviceContext>(hDC);
    Brush* brush = LookupAs<Brush>(hbr);
    if (dc == nullptr || brush == nullptr || lprc == nullptr) return 0;
    Bitmap* surface = dc->Surface();
    if (surface == nullptr) return 1;  // nothing to draw on: the screen or the stock bitmap
    // The right and bottom edges are exclusive, and only the bitmap is written.
    const LONG left = std::max<LONG>(lprc->left, 0);
    const LONG top = std::max<LONG>(lprc->top, 0);
    const LONG right = std::min(lprc->right, surface->Width());
    const LONG bottom = std::min(lprc->bottom, surface->Height());
    const uint32_t pixel = PixelOf(brush->color);
    for (LONG y = top; y < bottom; ++y) {
        std::fill(surface->Row(y) + left, surface->Row(y) + std::max(left, right), pixel);
    }
    return 1;
}

BOOL WINAPI OffsetRect(LPRECT lprc, int dx, int dy) {
    if (lprc == nullptr) return FALSE;
    // Wraps like the 32-bit arithmetic it stands for, without signed overflow.
    auto add = [](LONG a, int b) { return static_cast<LONG>(uint32_t(a) + uint32_t(b)); };
    lprc->left = add(lprc->left, dx);
    lprc->right = add(lprc->right, dx);
    lprc->top = add(lprc->top, dy);
    lprc->bottom = add(lprc->bottom, dy);
    return TRUE;
}
