// BitBlt and GetDIBits: copying pixels between bitmaps and out to memory.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/gdi/device_context.h"
#include "platform/gdi/wingdi.h"

using namespace qxgdi;

BOOL WINAPI BitBlt(HDC hdc, int x, int y, int cx, int cy, HDC hdcSrc, int x1, int y1, DWORD rop) {
    std::lock_guard<std::recursive_mutex> guard(GdiLock());
    DeviceContext* dst = LookupAs<DeviceContext>(hdc);
    DeviceContext* src = LookupAs<DeviceContext>(hdcSrc);
    if (dst == nullptr || src == nullptr || rop != SRCCOPY || cx < 0 || cy < 0) return FALSE;
    Bitmap* from = src->Surface();
    if (from == nullptr) return FALSE;  // the screen has no pixels to read here
    Bitmap* to = dst->Surface();
    if (to == nullptr) return TRUE;

    // Clip the block to both bitmaps, in 64 bits so no coordinate overflows.
    int64_t dx0 = x, dy0 = y, sx0 = x1, sy0 = y1, w = cx, h = cy;
    auto clipStart = [](int64_t& d, int64_t& s, int64_t& n) {
        const int64_t cut = std::max<int64_t>({0, -d, -s});
        d += cut;
        s += cut;
        n -= cut;
    };
    clipStart(dx0, sx0, w);
    clipStart(dy0, sy0, h);
    w = std::min({w, int64_t(to->Width()) - dx0, int64_t(from->Width()) - sx0});
    h = std::min({h, int64_t(to->Height()) - dy0, int64_t(from->Height()) - sy0});
    if (w <= 0 || h <= 0) return TRUE;

    // A device-dependent bitmap has no fourth channel: copies into one carry colour only.
    const uint32_t mask = to->IsDibSection() ? 0xFFFFFFFFu : 0x00FFFFFFu;
    const bool sameBitmap = from == to;
    for (int64_t r = 0; r < h; ++r) {
        // Overlapping copies within one bitmap walk rows bottom-up when moving down.
        const int64_t row = sameBitmap && dy0 > sy0 ? h - 1 - r : r;
        const uint32_t* s = from->Row(LONG(sy0 + row)) + sx0;
        uint32_t* d = to->Row(LONG(dy0 + row)) + dx0;
        std::memmove(d, s, size_t(w) * 4);
        if (mask != 0xFFFFFFFFu) {
            for (int64_t i = 0; i < w; ++i) d[i] &= mask;
        }
    }
    return TRUE;
}

int WINAPI GetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT cLines, LPVOID lpvBits,
                     BITMAPINFO* lpbmi, UINT usage) {
    std::lock_guard<std::recursive_mutex> guard(GdiLock());
    Bitmap* bitmap = LookupAs<Bitmap>(hbm);
    if (LookupAs<DeviceContext>(hdc) == nullptr || bitmap == nullptr || bitmap->stock ||
        lpbmi == nullptr || usage != DIB_RGB_COLORS)
        return 0;
    BITMAPINFOHEADER& header = lpbmi->bmiHeader;
    if (header.biSize < sizeof(BITMAPINFOHEADER)) return 0;

    if (lpvBits == nullptr) {
        // Describe the bitmap: bottom-up 32-bit rows.
        header.biWidth = bitmap->Width();
        header.biHeight = bitmap->Height();
        header.biPlanes = 1;
        header.biBitCount = 32;
        header.biCompression = BI_RGB;
        header.biSizeImage = DWORD(bitmap->Stride()) * DWORD(bitmap->Height());
        return bitmap->Height();
    }

    // 32-bit BI_RGB rows of the bitmap's own width; scan lines count from the bottom of a
    // bottom-up header and from the top of a top-down one.
    if (header.biBitCount != 32 || header.biCompression != BI_RGB ||
        header.biWidth != bitmap->Width() || header.biHeight == 0 || header.biHeight == INT32_MIN)
        return 0;
    const bool topDown = header.biHeight < 0;
    const int64_t dibHeight = std::min<int64_t>(
        topDown ? -int64_t(header.biHeight) : int64_t(header.biHeight), bitmap->Height());
    if (int64_t(start) >= dibHeight) return 0;
    const int64_t lines = std::min<int64_t>(cLines, dibHeight - start);
    const size_t rowBytes = size_t(bitmap->Stride());
    BYTE* out = static_cast<BYTE*>(lpvBits);
    for (int64_t i = 0; i < lines; ++i) {
        const int64_t scan = start + i;
        // Scan line `scan` of the DIB is picture row `y` of the bitmap.
        const int64_t y = topDown ? scan : bitmap->Height() - 1 - scan;
        std::memcpy(out + size_t(i) * rowBytes, bitmap->Row(LONG(y)), rowBytes);
    }
    return int(lines);
}
