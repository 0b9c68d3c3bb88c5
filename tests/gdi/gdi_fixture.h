// Every GDI test ends with as many live GDI objects as it started with.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/gdi/gdi_diagnostics.h"
#include "platform/gdi/wingdi.h"
#include "platform/gdi/winuser.h"

class GdiTest : public ::testing::Test {
  protected:
    void SetUp() override { m_liveAtStart = GdiLiveObjectCount(); }
    void TearDown() override {
        EXPECT_EQ(GdiLiveObjectCount(), m_liveAtStart) << "GDI objects leaked";
    }

    // Reads a whole bitmap top-down as 32-bit pixels.
    static std::vector<uint32_t> ReadPixels(HDC dc, HBITMAP bitmap, LONG width, LONG height) {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        std::vector<uint32_t> pixels(size_t(width) * height, 0xDEADBEEF);
        EXPECT_EQ(GetDIBits(dc, bitmap, 0, UINT(height), pixels.data(), &info, DIB_RGB_COLORS),
                  height);
        return pixels;
    }

  private:
    size_t m_liveAtStart = 0;
};
