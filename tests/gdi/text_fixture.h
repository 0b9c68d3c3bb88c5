// A memory context with a bitmap, the private fonts, and helpers to look at what text drew.
#pragma once

#include <cstring>
#include <string>

#include "tests/common/test_fonts.h"
#include "tests/gdi/gdi_fixture.h"

inline LOGFONTA MakeFont(const char* face, LONG height, BYTE charset = ANSI_CHARSET,
                         LONG weight = FW_NORMAL, BYTE quality = DEFAULT_QUALITY) {
    LOGFONTA font{};
    font.lfHeight = height;
    font.lfWeight = weight;
    font.lfCharSet = charset;
    font.lfQuality = quality;
    std::strncpy(font.lfFaceName, face, LF_FACESIZE - 1);
    return font;
}

class TextTest : public GdiTest {
  protected:
    static constexpr LONG kBackground = 0x00EFEFEF;

    void SetUp() override {
        UseTestFonts();
        GdiTest::SetUp();
        m_dc = CreateCompatibleDC(nullptr);
    }
    void TearDown() override {
        UseBitmap(0, 0);
        SelectFont(nullptr);
        DeleteDC(m_dc);
        GdiTest::TearDown();
    }

    // A w x h bitmap filled with the background, selected into the context (0 x 0: none).
    void UseBitmap(LONG w, LONG h) {
        if (m_bitmap != nullptr) {
            SelectObject(m_dc, m_oldBitmap);
            DeleteObject(m_bitmap);
            m_bitmap = nullptr;
        }
        if (w == 0) return;
        m_w = w, m_h = h;
        m_bitmap = CreateCompatibleBitmap(m_dc, w, h);
        m_oldBitmap = SelectObject(m_dc, m_bitmap);
        HBRUSH brush = CreateSolidBrush(kBackground);
        RECT all{0, 0, w, h};
        FillRect(m_dc, &all, brush);
        DeleteObject(brush);
    }
    // Selects a new font made from `font` (null: back to the stock font, deleting ours).
    void SelectFont(const LOGFONTA* font) {
        if (m_font != nullptr) {
            SelectObject(m_dc, m_oldFont);
            DeleteObject(m_font);
            m_font = nullptr;
        }
        if (font == nullptr) return;
        m_font = CreateFontIndirectA(font);
        ASSERT_NE(m_font, nullptr);
        m_oldFont = SelectObject(m_dc, m_font);
    }
    std::vector<uint32_t> Pixels() { return ReadPixels(m_dc, m_bitmap, m_w, m_h); }

    // The box around every pixel that is not the background; empty (left > right) when none.
    struct Ink {
        LONG left, top, right, bottom;  // inclusive
        bool Empty() const { return left > right; }
    };
    Ink InkBox() {
        const std::vector<uint32_t> pixels = Pixels();
        Ink ink{m_w, m_h, -1, -1};
        for (LONG y = 0; y < m_h; ++y) {
            for (LONG x = 0; x < m_w; ++x) {
                if (pixels[y * m_w + x] == uint32_t(kBackground)) continue;
                ink.left = std::min(ink.left, x), ink.right = std::max(ink.right, x);
                ink.top = std::min(ink.top, y), ink.bottom = std::max(ink.bottom, y);
            }
        }
        return ink;
    }
    SIZE Measure(const std::string& text) {
        SIZE size{-1, -1};
        EXPECT_TRUE(GetTextExtentPointA(m_dc, text.data(), int(text.size()), &size));
        return size;
    }
    int Draw(const std::string& text, RECT rect, UINT format) {
        return DrawTextA(m_dc, text.data(), int(text.size()), &rect, format);
    }

    HDC m_dc = nullptr;
    HBITMAP m_bitmap = nullptr;
    HGDIOBJ m_oldBitmap = nullptr;
    HFONT m_font = nullptr;
    HGDIOBJ m_oldFont = nullptr;
    LONG m_w = 0, m_h = 0;
};
