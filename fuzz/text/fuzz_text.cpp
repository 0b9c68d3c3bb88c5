// Renders any text with any LOGFONTA as a caption or a ticker, then draws it with DrawTextA in
// any format and rectangle. Input: 60 bytes of LOGFONTA, 1 byte of choices, 16 bytes of rectangle,
// then the text. Nothing may crash or read out of bounds, and no GDI object may be left behind.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "overlay/caption_layer.h"
#include "overlay/ticker_layer.h"
#include "platform/gdi/gdi_diagnostics.h"
#include "platform/gdi/wingdi.h"
#include "platform/gdi/winuser.h"

// fontconfig keeps a few parser allocations of its configuration beyond reach, once per process.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    LOGFONTA font{};
    std::memcpy(&font, data, std::min(size, sizeof font));  // the face name may lack its zero
    size_t at = std::min(size, sizeof font);
    const uint8_t choices = at < size ? data[at++] : 0;
    RECT rect{0, 0, 64, 32};
    if (size - at >= sizeof rect) {
        std::memcpy(&rect, data + at, sizeof rect);
        at += sizeof rect;
    }
    const std::string text(reinterpret_cast<const char*>(data + at), size - at);

    const size_t live = GdiLiveObjectCount();
    {
        const bool caption = choices & 1;
        CCaptionLayer captionLayer;
        CTickerLayer ticker;
        CTextLayer& layer = caption ? static_cast<CTextLayer&>(captionLayer) : ticker;
        layer.SetFont(font);
        layer.SetText(text.c_str());  // up to the first zero, as SetText stores it
        ticker.SetMargin((choices >> 4) & 0x0F);
        if (choices & 2) layer.SetBackColor(0x00336699);
        if (choices & 4) layer.SetOutlineColor(0xFF000000);
        const int index = caption ? 2 : (choices >> 3) & 1;
        const HRESULT result = layer.Render(index, true, FrameSize{LONG(choices) * 3, 200});
        if (result != S_OK && result != S_FALSE) std::abort();
        if (result == S_OK && (layer.Image().Empty() || layer.Image().width % 2 != 0)) std::abort();
    }
    {
        HDC dc = CreateCompatibleDC(nullptr);
        HBITMAP bitmap = CreateCompatibleBitmap(dc, 48, 24);
        HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
        HFONT handle = CreateFontIndirectA(&font);
        HGDIOBJ oldFont = handle != nullptr ? SelectObject(dc, handle) : nullptr;
        SetBkMode(dc, (choices & 2) ? OPAQUE : TRANSPARENT);
        const UINT format = UINT(choices) * 0x11;  // mixes every flag the filter uses
        DrawTextA(dc, text.data(), int(text.size()), &rect, format);
        SIZE extent;
        GetTextExtentPointA(dc, text.data(), int(text.size()), &extent);
        if (oldFont != nullptr) SelectObject(dc, oldFont);
        DeleteObject(handle);
        SelectObject(dc, oldBitmap);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    if (GdiLiveObjectCount() != live) std::abort();  // a GDI object leaked
    return 0;
}
