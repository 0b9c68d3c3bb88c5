#include "overlay/text_renderer.h"

#include <algorithm>
#include <cstring>

#include "kernels/convert.h"
#include "overlay/dib_image_size.h"
#include "overlay/text_lines.h"

namespace {

constexpr POINT kOutlineOffsets[4] = {{0, -1}, {-1, 0}, {1, 0}, {0, 1}};

// A line longer than this (in characters) is first measured by its beginning alone.
constexpr size_t kMeasuredPrefixChars = 4096;

int64_t RoundUpTo4(int64_t x) {
    return x % 4 > 0 ? x + 4 - x % 4 : x;
}

// The GDI objects of one rendering, released in reverse order on every way out: each selected
// object is deselected before it is deleted, then the memory context goes, then the screen's.
class RenderContext {
  public:
    RenderContext() {
        m_screen = GetDC(nullptr);
        if (m_screen != nullptr) m_memory = CreateCompatibleDC(m_screen);
    }
    ~RenderContext() {
        if (m_oldBitmap != nullptr) SelectObject(m_memory, m_oldBitmap);
        if (m_bitmap != nullptr) DeleteObject(m_bitmap);
        if (m_oldFont != nullptr) SelectObject(m_memory, m_oldFont);
        if (m_font != nullptr) DeleteObject(m_font);
        if (m_memory != nullptr) DeleteDC(m_memory);
        if (m_screen != nullptr) ReleaseDC(nullptr, m_screen);
    }
    RenderContext(const RenderContext&) = delete;
    RenderContext& operator=(const RenderContext&) = delete;

    HDC Memory() const { return m_memory; }
    HBITMAP Bitmap() const { return m_bitmap; }
    bool SelectFont(const LOGFONTA& logfont) {
        if (m_memory == nullptr) return false;
        m_font = CreateFontIndirectA(&logfont);
        if (m_font != nullptr) m_oldFont = SelectObject(m_memory, m_font);
        return m_oldFont != nullptr;
    }
    bool SelectBitmap(LONG width, LONG height) {
        m_bitmap = CreateCompatibleBitmap(m_screen, width, height);
        if (m_bitmap != nullptr) m_oldBitmap = SelectObject(m_memory, m_bitmap);
        return m_oldBitmap != nullptr;
    }

  private:
    HDC m_screen = nullptr;
    HDC m_memory = nullptr;
    HFONT m_font = nullptr;
    HGDIOBJ m_oldFont = nullptr;
    HBITMAP m_bitmap = nullptr;
    HGDIOBJ m_oldBitmap = nullptr;
};

bool FillWith(HDC dc, LONG width, LONG height, COLORREF color) {
    HBRUSH brush = CreateSolidBrush(color);
    if (brush == nullptr) return false;
    RECT all{0, 0, width, height};
    FillRect(dc, &all, brush);
    DeleteObject(brush);
    return true;
}

}  // namespace

TextImageSize ComputeTextImageSize(const TextRenderInput& input, int64_t cx, int64_t cy,
                                   int64_t lines) {
    TextImageSize size;
    if (input.caption) {
        size.width = RoundUpTo4(cx + 6);
        size.height = cy * lines + 6;
    } else if (input.direction == 0) {
        size.width = RoundUpTo4(cx + input.margin);
        size.height = cy + input.margin;
    } else {
        size.width = RoundUpTo4(cx + input.margin);
        size.height = cy * lines + input.margin;
        if (size.width > input.frameWidth) size.width = input.frameWidth;
    }
    return size;
}

UINT TextDrawFormat(const TextRenderInput& input) {
    const UINT align = input.style.align == 0   ? DT_LEFT
                       : input.style.align == 1 ? DT_CENTER
                                                : DT_RIGHT;
    if (input.caption) return DT_NOPREFIX | DT_NOCLIP | DT_WORDBREAK | DT_VCENTER | align;
    if (input.direction == 0) return DT_NOPREFIX | DT_NOCLIP | DT_SINGLELINE | DT_VCENTER;
    return DT_NOPREFIX | DT_NOCLIP | DT_VCENTER | align;
}

RECT TextDrawRect(const TextRenderInput& input, LONG width, LONG height) {
    return RECT{0, input.caption ? 3 : 0, width, height};
}

void DrawTextOutline(HDC dc, const RECT* rect, const char* text, int length, COLORREF color,
                     UINT format) {
    SetTextColor(dc, color & 0x00FFFFFF);
    for (const POINT& offset : kOutlineOffsets) {
        RECT moved = *rect;
        OffsetRect(&moved, offset.x, offset.y);
        DrawTextA(dc, text, length, &moved, format);
    }
}

bool RenderTextImage(const TextRenderInput& input, LayerImage* image, TextImageSize* size) {
    *image = LayerImage{};
    const std::string text = input.text;
    const bool transparent = IsNoColor(input.style.backColor);

    RenderContext gdi;
    if (!gdi.SelectFont(input.style.font)) return false;
    HDC dc = gdi.Memory();

    // Measure the line that sets the width: the whole text of a horizontal ticker, else the line
    // with the most characters.
    const bool oneLine = !input.caption && input.direction == 0;
    const int64_t lines = oneLine ? 1 : CountLines(text);
    const std::string measured = oneLine ? text : LongestLine(text);
    // Cheap bounds first, so that a text far too large is refused before it is measured: the
    // height needs only the cell height, and a long line whose beginning is already too wide
    // needs no more than that beginning. Advances are never negative, so the whole line is at
    // least as wide as its beginning, give or take the shaping across the cut (two cell heights
    // of slack). A vertical ticker is never refused for its width (it is cut to the frame's).
    SIZE cell{};
    if (!GetTextExtentPointA(dc, "", 0, &cell)) return false;
    if (ComputeTextImageSize(input, 0, cell.cy, lines).height > kMaxTextImageSide) return false;
    const bool widthRefuses = input.caption || input.direction == 0;
    if (widthRefuses && measured.size() > kMeasuredPrefixChars) {
        const std::string prefix = FirstCharacters(measured, kMeasuredPrefixChars);
        SIZE head{};
        if (prefix.size() < measured.size() &&
            GetTextExtentPointA(dc, prefix.data(), int(prefix.size()), &head) &&
            ComputeTextImageSize(input, int64_t(head.cx) - 2 * int64_t(cell.cy), cell.cy, lines)
                    .width > kMaxTextImageSide)
            return false;
    }
    SIZE extent{};
    if (measured.size() > size_t(INT32_MAX) ||
        !GetTextExtentPointA(dc, measured.data(), int(measured.size()), &extent))
        return false;
    *size = ComputeTextImageSize(input, extent.cx, extent.cy, lines);
    const int64_t width = size->width, height = size->height;
    // A zero side (an empty ticker with a small margin, a frame of width 0) has no image; sizes
    // beyond the limits are refused before anything is allocated.
    const int64_t rows = input.caption ? height : height + 1;
    if (width <= 0 || height <= 0 || width > kMaxTextImageSide || height > kMaxTextImageSide ||
        width * rows * 4 > kMaxTextImageBytes)
        return false;
    if (!transparent && width < 2) return false;  // YUY2 holds pixel pairs

    if (!gdi.SelectBitmap(LONG(width), LONG(height))) return false;

    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = LONG(width);
    info.bmiHeader.biHeight = -LONG(height);  // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    info.bmiHeader.biSizeImage = DibImageSize(&info.bmiHeader);

    PixelBuffer pixels;
    if (input.caption && !pixels.Allocate(info.bmiHeader.biSizeImage)) return false;

    SetBkMode(dc, TRANSPARENT);
    if (!FillWith(dc, LONG(width), LONG(height),
                  transparent ? kTextKeyColor : input.style.backColor & 0x00FFFFFF))
        return false;

    const UINT format = TextDrawFormat(input);
    const RECT rect = TextDrawRect(input, LONG(width), LONG(height));
    const int length = int(std::min(text.size(), size_t(INT32_MAX)));
    if (!IsNoColor(input.style.outlineColor)) {
        DrawTextOutline(dc, &rect, text.data(), length, input.style.outlineColor, format);
    }
    SetTextColor(dc, input.style.textColor & 0x00FFFFFF);
    RECT textRect = rect;
    DrawTextA(dc, text.data(), length, &textRect, format);

    if (!input.caption) {
        // The ticker's buffer has a spare row below the image; it is never part of the picture
        // and holds the key colour.
        if (!pixels.Allocate(size_t(rows * width * 4))) return false;
        for (int64_t x = 0; x < width; ++x) {
            std::memcpy(pixels.Data() + size_t((height * width + x) * 4), &kTextKeyColor, 4);
        }
    }
    if (GetDIBits(dc, gdi.Bitmap(), 0, UINT(height), pixels.Data(), &info, DIB_RGB_COLORS) == 0) {
        return false;
    }

    if (transparent) {
        image->format = LayerPixelFormat::kBgraKeyed;
        image->pixels = std::move(pixels);
    } else {
        // Converted once here, so frames copy the box's rows as they are.
        PixelBuffer yuy2;
        if (!yuy2.Allocate(size_t(width * height * 2))) return false;
        Rgb32ToYuy2Rows(pixels.Data(), yuy2.Data(), LONG(width * 4), LONG(width * 2), LONG(width),
                        LONG(height));
        image->format = LayerPixelFormat::kYuy2;
        image->pixels = std::move(yuy2);
    }
    image->width = int32_t(width);
    image->height = int32_t(height);
    image->key = kTextKeyColor;
    image->placedWidth = image->width;
    image->placedHeight = image->height;
    GdiFlush();
    FindRowSpans(*image);
    return true;
}
