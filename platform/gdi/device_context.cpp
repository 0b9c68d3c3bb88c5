// Device contexts and the object calls: selection, deletion, descriptions, brushes and the
// context's text state.
#include "platform/gdi/device_context.h"

#include <algorithm>
#include <cstring>

#include "platform/gdi/brush.h"
#include "platform/gdi/font_object.h"
#include "platform/gdi/wingdi.h"
#include "platform/gdi/winuser.h"

namespace qxgdi {

namespace {

using Guard = std::lock_guard<std::recursive_mutex>;

// Marks the object as stock before it enters the table, so DeleteObject reports success without
// removing it and SelectObject lets a stock bitmap sit in many contexts.
template <class T>
HGDIOBJ AddStock(std::unique_ptr<T> object) {
    object->stock = true;
    return AddObject(std::move(object));
}

// selections counts the contexts holding a handle; DeleteObject refuses while it is above zero.
// Handles that Lookup does not find are ignored.
void Hold(HGDIOBJ handle) {
    if (GdiObject* object = Lookup(handle)) ++object->selections;
}
void Drop(HGDIOBJ handle) {
    if (GdiObject* object = Lookup(handle)) --object->selections;
}

// Copies at most `capacity` bytes of `record` into `out`; the number of bytes written.
template <class Record>
int CopyOut(const Record& record, int capacity, LPVOID out) {
    // A null buffer asks for the size, so the whole record's byte count comes back; otherwise a
    // short buffer gets a prefix, e.g. capacity 4 copies and returns 4 bytes.
    if (out == nullptr) return static_cast<int>(sizeof(Record));
    if (capacity <= 0) return 0;
    const size_t bytes = std::min(static_cast<size_t>(capacity), sizeof(Record));
    std::memcpy(out, &record, bytes);
    return static_cast<int>(bytes);
}

}  // namespace

// Every context starts holding the stock brush and font, and memory contexts also the stock
// bitmap, so SelectObject has a previous handle to hand back.
DeviceContext::DeviceContext(bool isScreen) : GdiObject(kKind), screen(isScreen) {
    if (!screen) {
        bitmap = StockBitmap();
        Hold(bitmap);
    }
    brush = StockBrush();
    font = StockFont();
    Hold(brush);
    Hold(font);
}

// Stock bitmaps are shared placeholders, so drawing on them is refused by returning null; a screen
// context holds no bitmap.
Bitmap* DeviceContext::Surface() {
    Bitmap* surface = LookupAs<Bitmap>(bitmap);
    return surface != nullptr && !surface->stock ? surface : nullptr;
}

HBRUSH StockBrush() {
    // Function-local static: the white brush is created on the first call and the same handle is
    // returned afterwards.
    static HBRUSH stock = static_cast<HBRUSH>(AddStock(std::make_unique<Brush>(0x00FFFFFF)));
    return stock;
}

HFONT StockFont() {
    // A zero-filled LOGFONTA: height 0 and no face name, with normal weight and the default
    // character set.
    static HFONT stock = [] {
        LOGFONTA logfont{};
        logfont.lfWeight = FW_NORMAL;
        logfont.lfCharSet = DEFAULT_CHARSET;
        return static_cast<HFONT>(AddStock(std::make_unique<Font>(logfont, nullptr)));
    }();
    return stock;
}

}  // namespace qxgdi

using namespace qxgdi;

HDC WINAPI GetDC(HWND hWnd) {
    if (hWnd != nullptr) return nullptr;  // no windows here, only the screen
    Guard guard(GdiLock());
    return static_cast<HDC>(AddObject(std::make_unique<DeviceContext>(true)));
}

HDC WINAPI CreateCompatibleDC(HDC hdc) {
    Guard guard(GdiLock());
    // A given reference context must be a known device context; null is accepted, and the new
    // context does not depend on it either way.
    if (hdc != nullptr && LookupAs<DeviceContext>(hdc) == nullptr) return nullptr;
    return static_cast<HDC>(AddObject(std::make_unique<DeviceContext>(false)));
}

namespace {

// Deselects everything `dc` holds and destroys it.
void DestroyContext(HDC hdc, DeviceContext* dc) {
    // Frees the bitmap for selection elsewhere before the counts drop; the context is removed
    // last, while dc is still valid for the drops.
    if (Bitmap* bitmap = LookupAs<Bitmap>(dc->bitmap)) bitmap->selectedInto = nullptr;
    Drop(dc->bitmap);
    Drop(dc->brush);
    Drop(dc->font);
    RemoveObject(hdc);
}

}  // namespace

int WINAPI ReleaseDC(HWND hWnd, HDC hDC) {
    Guard guard(GdiLock());
    DeviceContext* dc = LookupAs<DeviceContext>(hDC);
    // Only screen contexts from GetDC are released here, and only with a null window; memory
    // contexts go through DeleteDC.
    if (hWnd != nullptr || dc == nullptr || !dc->screen) return 0;
    DestroyContext(hDC, dc);
    return 1;
}

BOOL WINAPI DeleteDC(HDC hdc) {
    Guard guard(GdiLock());
    DeviceContext* dc = LookupAs<DeviceContext>(hdc);
    if (dc == nullptr || dc->screen) return FALSE;  // the screen's context goes back by ReleaseDC
    DestroyContext(hdc, dc);
    return TRUE;
}

HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ h) {
    Guard guard(GdiLock());
    DeviceContext* dc = LookupAs<DeviceContext>(hdc);
    GdiObject* object = Lookup(h);
    if (dc == nullptr || object == nullptr) return nullptr;
    HGDIOBJ* slot = nullptr;
    switch (object->Kind()) {
        case ObjectKind::Bitmap: {
            // A bitmap is selected into at most one memory context at a time.
            auto* bitmap = static_cast<Bitmap*>(object);
            // A screen context has no bitmap to swap.
            if (dc->screen) return nullptr;
            // Reselecting the current bitmap returns it with the counts untouched.
            if (h == dc->bitmap) return h;
            // A non-stock bitmap already in another context is refused; the stock bitmap may be in
            // any number.
            if (bitmap->selectedInto != nullptr && !bitmap->stock) return nullptr;
            if (Bitmap* old = LookupAs<Bitmap>(dc->bitmap)) old->selectedInto = nullptr;
            if (!bitmap->stock) bitmap->selectedInto = hdc;
            slot = reinterpret_cast<HGDIOBJ*>(&dc->bitmap);
            break;
        }
        case ObjectKind::Brush:
            slot = reinterpret_cast<HGDIOBJ*>(&dc->brush);
            break;
        case ObjectKind::Font:
            slot = reinterpret_cast<HGDIOBJ*>(&dc->font);
            break;
        case ObjectKind::DeviceContext:
            return nullptr;
    }
    // Dropping before holding keeps the count right when h is already in the slot: a reselected
    // brush goes 1, 0, 1.
    HGDIOBJ previous = *slot;
    Drop(previous);
    Hold(h);
    *slot = h;
    return previous;
}

BOOL WINAPI DeleteObject(HGDIOBJ ho) {
    Guard guard(GdiLock());
    GdiObject* object = Lookup(ho);
    if (object == nullptr || object->Kind() == ObjectKind::DeviceContext) return FALSE;
    // Stock objects report success but stay in the table.
    if (object->stock) return TRUE;
    // An object still selected into a context stays: deselect it first.
    if (object->selections > 0) return FALSE;
    RemoveObject(ho);
    return TRUE;
}

int WINAPI GetObjectA(HANDLE h, int c, LPVOID pv) {
    Guard guard(GdiLock());
    GdiObject* object = Lookup(h);
    if (object == nullptr) return 0;
    switch (object->Kind()) {
        case ObjectKind::Bitmap: {
            auto* bitmap = static_cast<Bitmap*>(object);
            BITMAP bm{};
            bm.bmType = 0;
            bm.bmWidth = bitmap->Width();
            bm.bmHeight = bitmap->Height();
            bm.bmWidthBytes = bitmap->Stride();
            bm.bmPlanes = 1;
            bm.bmBitsPixel = 32;
            bm.bmBits = bitmap->IsDibSection() ? bitmap->Bits() : nullptr;
            // A DIB section fills a DIBSECTION unless the caller's buffer is too small for one,
            // when only the BITMAP part is written; a null buffer gets the DIBSECTION size.
            if (!bitmap->IsDibSection() || (pv != nullptr && c < int(sizeof(DIBSECTION))))
                return CopyOut(bm, c, pv);
            DIBSECTION ds{};
            ds.dsBm = bm;
            ds.dsBmih.biSize = sizeof(BITMAPINFOHEADER);
            ds.dsBmih.biWidth = bitmap->Width();
            // A negative height marks a top-down section, as in BITMAPINFOHEADER.
            ds.dsBmih.biHeight = bitmap->BottomUp() ? bitmap->Height() : -bitmap->Height();
            ds.dsBmih.biPlanes = 1;
            ds.dsBmih.biBitCount = 32;
            ds.dsBmih.biCompression = BI_RGB;
            ds.dsBmih.biSizeImage = DWORD(bitmap->Stride()) * DWORD(bitmap->Height());
            return CopyOut(ds, c, pv);
        }
        case ObjectKind::Brush: {
            LOGBRUSH lb{BS_SOLID, static_cast<Brush*>(object)->color, 0};
            return CopyOut(lb, c, pv);
        }
        case ObjectKind::Font:
            return CopyOut(static_cast<Font*>(object)->logfont, c, pv);
        case ObjectKind::DeviceContext:
            return 0;
    }
    return 0;
}

HBRUSH WINAPI CreateSolidBrush(COLORREF color) {
    Guard guard(GdiLock());
    return static_cast<HBRUSH>(AddObject(std::make_unique<Brush>(color)));
}

int WINAPI SetBkMode(HDC hdc, int mode) {
    Guard guard(GdiLock());
    DeviceContext* dc = LookupAs<DeviceContext>(hdc);
    // An unknown mode changes nothing and returns 0, which also marks failure.
    if (dc == nullptr || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
    const int previous = dc->bkMode;
    dc->bkMode = mode;
    return previous;
}

COLORREF WINAPI SetBkColor(HDC hdc, COLORREF color) {
    Guard guard(GdiLock());
    DeviceContext* dc = LookupAs<DeviceContext>(hdc);
    if (dc == nullptr) return CLR_INVALID;
    const COLORREF previous = dc->bkColor;
    // The top byte is cleared, e.g. 0x01FF0000 is stored as 0x00FF0000; the previous color is
    // returned as it was stored.
    dc->bkColor = color & 0x00FFFFFF;
    return previous;
}

COLORREF WINAPI SetTextColor(HDC hdc, COLORREF color) {
    Guard guard(GdiLock());
    DeviceContext* dc = LookupAs<DeviceContext>(hdc);
    if (dc == nullptr) return CLR_INVALID;
    const COLORREF previous = dc->textColor;
    dc->textColor = color & 0x00FFFFFF;
    return previous;
}

// Drawing is done by the time each call returns; there is no batch to flush.
BOOL WINAPI GdiFlush(void) {
    return TRUE;
}
