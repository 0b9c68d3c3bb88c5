// Text layers rendered with the private fonts, and the LOGFONTA records the tests use.
#pragma once

#include <gtest/gtest.h>

#include <cstring>

#include "overlay/caption_layer.h"
#include "overlay/overlay_settings.h"
#include "overlay/ticker_layer.h"
#include "tests/common/test_fonts.h"

inline LOGFONTA TestFont(const char* face, LONG height, BYTE charset = 0) {
    LOGFONTA font{};
    font.lfHeight = height;
    font.lfWeight = 400;
    font.lfCharSet = charset;
    std::strncpy(font.lfFaceName, face, LF_FACESIZE - 1);
    return font;
}

// A caption and a ticker; For(index) is the one a text index selects, as the filter selects it.
struct TextLayers {
    CCaptionLayer caption;
    CTickerLayer ticker;
    CTextLayer& For(int index) {
        return IsCaptionIndex(index) ? static_cast<CTextLayer&>(caption) : ticker;
    }
};

class TextRenderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        UseTestFonts();
        m_liveAtStart = GdiLiveObjectCount();
    }
    void TearDown() override {
        EXPECT_EQ(GdiLiveObjectCount(), m_liveAtStart) << "GDI objects left";
    }

    // The 32-bit pixel at (x, y) of a keyed image.
    static uint32_t PixelAt(const LayerImage& image, int32_t x, int32_t y) {
        uint32_t pixel;
        std::memcpy(&pixel, image.pixels.Data() + size_t(y) * image.Stride() + size_t(x) * 4, 4);
        return pixel;
    }

    static constexpr FrameSize kFrame{720, 576};

  private:
    size_t m_liveAtStart = 0;
};
