// CreateFontIndirectA, GetTextExtentPointA and DrawTextA over the font instances.
#include <algorithm>
#include <cstring>

#include "platform/gdi/brush.h"
#include "platform/gdi/combining_limit.h"
#include "platform/gdi/device_context.h"
#include "platform/gdi/font_instance.h"
#include "platform/gdi/font_object.h"
#include "platform/gdi/gdi_diagnostics.h"
#include "platform/gdi/text_decode.h"
#include "platform/gdi/wingdi.h"
#include "platform/gdi/winuser.h"

using namespace qxgdi;

namespace {

using Guard = std::lock_guard<std::recursive_mutex>;

// The instance behind the font selected into dc; the stock font resolves on first use.
FontInstance* InstanceOf(DeviceContext* dc) {
    Font* font = LookupAs<Font>(dc->font);
    if (font == nullptr) return nullptr;
    if (!font->instance) font->instance = FontSystem::Get().Instance(font->logfont);
    return font->instance.get();
}

// The layout of one line; a line too long for the instance's cache is remembered by the font
// object, which lives no longer than the render that uses it.
LineLayout LayoutOf(Font& object, FontInstance& font, const std::u32string& line) {
    if (line.size() <= FontInstance::kLongestCachedLine) return font.Layout(line);
    if (line != object.longLine) {
        object.longLayout = font.Layout(line);
        object.longLine = line;
    }
    return object.longLayout;
}

// Without DT_NOPREFIX, "&" marks the next character as a mnemonic and "&&" stands for "&". The
// marked character is drawn without its underline; a "&" at the end draws nothing.
std::u32string StripPrefixes(const std::u32string& text) {
    std::u32string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != U'&') {
            out.push_back(text[i]);
        } else if (i + 1 < text.size()) {
            out.push_back(text[++i]);  // the marked character, or "&" for "&&"
        }
    }
    return out;
}

// Splits at CR LF, CR and LF.
std::vector<std::u32string> SplitLines(const std::u32string& text) {
    std::vector<std::u32string> lines;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != U'\r' && text[i] != U'\n') continue;
        lines.emplace_back(text, start, i - start);
        if (text[i] == U'\r' && i + 1 < text.size() && text[i + 1] == U'\n') ++i;
        start = i + 1;
    }
    lines.emplace_back(text, start, text.size() - start);
    return lines;
}

// Breaks `line` between words where it would pass `limit` pixels. A word wider than the limit
// stands alone on its line, unsplit; the spaces at a break are dropped.
void WrapLine(FontInstance& font, const std::u32string& line, int64_t limit,
              std::vector<std::u32string>& out) {
    std::vector<int> advances;
    font.Layout(line, &advances);
    std::vector<int64_t> prefix(line.size() + 1, 0);
    for (size_t i = 0; i < line.size(); ++i) prefix[i + 1] = prefix[i] + advances[i];
    auto wordEnd = [&](size_t i) {
        while (i < line.size() && line[i] != U' ') ++i;
        return i;
    };
    auto spacesEnd = [&](size_t i) {
        while (i < line.size() && line[i] == U' ') ++i;
        return i;
    };
    size_t start = 0;
    do {
        size_t end = wordEnd(spacesEnd(start));  // the first word always fits
        for (;;) {
            const size_t nextStart = spacesEnd(end);
            if (nextStart >= line.size()) break;
            const size_t nextEnd = wordEnd(nextStart);
            if (prefix[nextEnd] - prefix[start] > limit) break;
            end = nextEnd;
        }
        out.emplace_back(line, start, end - start);
        start = spacesEnd(end);
    } while (start < line.size());
}

// The pixel rows and columns drawing may write: the bitmap, and the rectangle unless DT_NOCLIP.
struct Clip {
    int64_t left, top, right, bottom;
};

// src over dst with coverage a (0..255), each channel rounded to nearest: x / 255 for
// x <= 255 * 255 is (t + (t >> 8)) >> 8 with t = x + 128. Red and blue share one 32-bit word in
// 16-bit lanes, which no product overflows.
uint32_t BlendPixel(uint32_t dst, uint32_t src, uint32_t a) {
    if (a == 255) return src;
    const uint32_t ia = 255 - a;
    uint32_t rb = (src & 0xFF00FF) * a + (dst & 0xFF00FF) * ia + 0x800080;
    rb = ((rb + ((rb >> 8) & 0xFF00FF)) >> 8) & 0xFF00FF;
    uint32_t g = ((src >> 8) & 0xFF) * a + ((dst >> 8) & 0xFF) * ia + 0x80;
    g = ((g + (g >> 8)) >> 8) & 0xFF;
    return rb | (g << 8);
}

// Glyphs that cannot reach the clip are skipped before they are rasterised: a line far wider
// than the bitmap costs its visible glyphs only.
void DrawLine(Bitmap& surface, const Clip& clip, FontInstance& font, LargeGlyphs& large,
              const LineLayout& layout, int64_t x, int64_t baseline, uint32_t pixel) {
    for (const PlacedGlyph& placed : layout.glyphs) {
        const InkReach reach = font.Reach(placed.face);
        const int64_t ox = x + placed.x, oy = baseline + placed.y;
        if (ox + reach.right <= clip.left || ox + reach.left >= clip.right ||
            oy + reach.bottom <= clip.top || oy + reach.top >= clip.bottom)
            continue;
        const GlyphImage& glyph = font.Glyph(placed.face, placed.glyph, &large);
        const int64_t gx = ox + glyph.left;
        const int64_t gy = oy - glyph.top;
        const int64_t x0 = std::max(gx, clip.left), x1 = std::min(gx + glyph.width, clip.right);
        const int64_t y0 = std::max(gy, clip.top), y1 = std::min(gy + glyph.height, clip.bottom);
        for (int64_t y = y0; y < y1; ++y) {
            const uint8_t* coverage = glyph.coverage.data() + size_t(y - gy) * size_t(glyph.width);
            uint32_t* row = surface.Row(LONG(y));
            for (int64_t px = x0; px < x1; ++px) {
                const unsigned a = coverage[px - gx];
                if (a != 0) row[px] = BlendPixel(row[px], pixel, a);
            }
        }
    }
}

// An underline or strike-out across a line's width.
void DrawBar(Bitmap& surface, const Clip& clip, int64_t x, int64_t width, int64_t baseline,
             FontInstance::Decoration line, uint32_t pixel) {
    const int64_t top = std::max(baseline + line.offset, clip.top);
    const int64_t bottom = std::min(baseline + line.offset + line.thickness, clip.bottom);
    const int64_t left = std::max(x, clip.left), right = std::min(x + width, clip.right);
    for (int64_t row = top; row < bottom; ++row) {
        uint32_t* pixels = surface.Row(LONG(row));
        for (int64_t px = left; px < right; ++px) pixels[px] = pixel;
    }
}

}  // namespace

std::string GdiFontFacePath(HFONT font) {
    Guard guard(GdiLock());
    Font* object = LookupAs<Font>(font);
    if (object == nullptr) return {};
    if (!object->instance) object->instance = FontSystem::Get().Instance(object->logfont);
    return object->instance ? object->instance->FacePath() : std::string();
}

bool GdiUseFontConfiguration(const char* file) {
    Guard guard(GdiLock());
    return FontSystem::Get().UseConfiguration(file);
}

HFONT WINAPI CreateFontIndirectA(const LOGFONTA* lplf) {
    if (lplf == nullptr) return nullptr;
    Guard guard(GdiLock());
    std::shared_ptr<FontInstance> instance = FontSystem::Get().Instance(*lplf);
    if (!instance) return nullptr;
    return static_cast<HFONT>(AddObject(std::make_unique<Font>(*lplf, std::move(instance))));
}

BOOL WINAPI GetTextExtentPointA(HDC hdc, LPCSTR lpString, int c, SIZE* lpsz) {
    Guard guard(GdiLock());
    DeviceContext* dc = LookupAs<DeviceContext>(hdc);
    if (dc == nullptr || lpsz == nullptr || c < 0 || (lpString == nullptr && c > 0)) return FALSE;
    FontInstance* font = InstanceOf(dc);
    if (font == nullptr) return FALSE;
    std::u32string text = DecodeAnsi(lpString, size_t(c));
    LimitCombiningRuns(text);
    const LineLayout layout = LayoutOf(*LookupAs<Font>(dc->font), *font, text);
    lpsz->cx = layout.width;
    lpsz->cy = font->Height();
    return TRUE;
}

int WINAPI DrawTextA(HDC hdc, LPCSTR lpchText, int cchText, LPRECT lprc, UINT format) {
    Guard guard(GdiLock());
    DeviceContext* dc = LookupAs<DeviceContext>(hdc);
    if (dc == nullptr || lprc == nullptr) return 0;
    if (cchText == -1) cchText = lpchText != nullptr ? int(strnlen(lpchText, INT32_MAX)) : 0;
    if (cchText < 0 || (lpchText == nullptr && cchText > 0)) return 0;
    FontInstance* font = InstanceOf(dc);
    if (font == nullptr) return 0;
    Font& fontObject = *LookupAs<Font>(dc->font);

    std::u32string text = DecodeAnsi(lpchText, size_t(cchText));
    LimitCombiningRuns(text);
    if (!(format & DT_NOPREFIX)) text = StripPrefixes(text);
    const bool single = (format & DT_SINGLELINE) != 0;
    std::vector<std::u32string> lines;
    if (single) {
        lines.push_back(text);  // a line break is an invisible character here
    } else if (format & DT_WORDBREAK) {
        const int64_t limit = int64_t(lprc->right) - lprc->left;
        for (const std::u32string& line : SplitLines(text)) WrapLine(*font, line, limit, lines);
    } else {
        lines = SplitLines(text);
    }

    const int64_t lineHeight = font->Height();
    int64_t top = lprc->top;
    if (single && (format & DT_VCENTER)) {
        top = lprc->top + (int64_t(lprc->bottom) - lprc->top - lineHeight) / 2;
    } else if (single && (format & DT_BOTTOM)) {
        top = int64_t(lprc->bottom) - lineHeight;
    }

    if (Bitmap* surface = dc->Surface()) {
        Clip clip{0, 0, surface->Width(), surface->Height()};
        if (!(format & DT_NOCLIP)) {
            clip = {std::max<int64_t>(clip.left, lprc->left),
                    std::max<int64_t>(clip.top, lprc->top),
                    std::min<int64_t>(clip.right, lprc->right),
                    std::min<int64_t>(clip.bottom, lprc->bottom)};
        }
        const uint32_t textPixel = PixelOf(dc->textColor);
        const uint32_t backPixel = PixelOf(dc->bkColor);
        for (size_t i = 0; i < lines.size(); ++i) {
            const int64_t y = top + int64_t(i) * lineHeight;
            // Wholly clipped lines are skipped; a line's glyphs may reach a line height beyond it.
            if (y >= clip.bottom + lineHeight || y + 2 * lineHeight <= clip.top) continue;
            const LineLayout layout = LayoutOf(fontObject, *font, lines[i]);
            const int64_t width = layout.width;
            int64_t x = lprc->left;
            if (format & DT_CENTER) {
                x = lprc->left + (int64_t(lprc->right) - lprc->left - width) / 2;
            } else if (format & DT_RIGHT) {
                x = int64_t(lprc->right) - width;
            }
            if (dc->bkMode == OPAQUE) {
                for (int64_t row = std::max(y, clip.top);
                     row < std::min(y + lineHeight, clip.bottom); ++row) {
                    uint32_t* pixels = surface->Row(LONG(row));
                    for (int64_t px = std::max(x, clip.left); px < std::min(x + width, clip.right);
                         ++px)
                        pixels[px] = backPixel;
                }
            }
            const int64_t baseline = y + font->Ascent();
            DrawLine(*surface, clip, *font, fontObject.largeGlyphs, layout, x, baseline, textPixel);
            if (font->Underline()) {
                DrawBar(*surface, clip, x, width, baseline, font->UnderlineLine(), textPixel);
            }
            if (font->StrikeOut()) {
                DrawBar(*surface, clip, x, width, baseline, font->StrikeOutLine(), textPixel);
            }
        }
    }
    if (single && (format & (DT_VCENTER | DT_BOTTOM))) return int(top - lprc->top + lineHeight);
    return int(std::min<int64_t>(int64_t(lines.size()) * lineHeight, INT32_MAX));
}

LPSTR WINAPI CharNextA(LPCSTR lpsz) {
    if (lpsz == nullptr || *lpsz == '\0') return const_cast<LPSTR>(lpsz);
    // A character never runs past the terminating zero: at most 4 bytes are looked at.
    const size_t available = strnlen(lpsz, 4);
    return const_cast<LPSTR>(lpsz) + CharLength(AnsiCodePage(), lpsz, available);
}
