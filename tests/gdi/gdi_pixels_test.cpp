// Pixels through the object model: fills, copies between bitmaps, DIB sections, read-back.
#include <random>

#include "platform/gdi/dib_section.h"
#include "tests/gdi/gdi_fixture.h"

namespace {

// Each test gets the screen context and a memory context. TearDown frees both before the base
// check runs, otherwise the leak check would count them.
class GdiPixels : public GdiTest {
  protected:
    void SetUp() override {
        GdiTest::SetUp();
        m_screen = GetDC(nullptr);
        m_dc = CreateCompatibleDC(m_screen);
    }
    void TearDown() override {
        DeleteDC(m_dc);
        ReleaseDC(nullptr, m_screen);
        GdiTest::TearDown();
    }
    HDC m_screen = nullptr;
    HDC m_dc = nullptr;
};

// On a 9x6 key-filled bitmap, {-5,-5,2,2} is clipped to x<2, y<2 and {7,4,100,100} to x>=7, y>=4.
// The zero-width {3,3,3,9} and the inverted {5,1,4,2} paint nothing, yet FillRect still returns 1
// for them.
TEST_F(GdiPixels, FillRectWritesOnlyTheClippedRectangle) {
    const LONG W = 9, H = 6;
    HBITMAP bitmap = CreateCompatibleBitmap(m_screen, W, H);
    HGDIOBJ old = SelectObject(m_dc, bitmap);
    HBRUSH key = CreateSolidBrush(0x00EFEFEF);
    // Red 0xFF sits in the COLORREF's low byte and lands in byte 2 of the B,G,R,0 pixel, giving
    // 0x00FF0000.
    HBRUSH red = CreateSolidBrush(0xFF0000FF);  // the top byte is not a colour
    RECT all{0, 0, W, H};
    ASSERT_EQ(FillRect(m_dc, &all, key), 1);
    const RECT rects[] = {{-5, -5, 2, 2}, {7, 4, 100, 100}, {3, 3, 3, 9}, {5, 1, 4, 2}};
    for (const RECT& r : rects) ASSERT_EQ(FillRect(m_dc, &r, red), 1);
    EXPECT_EQ(FillRect(m_dc, nullptr, red), 0);
    EXPECT_EQ(FillRect(m_dc, &all, reinterpret_cast<HBRUSH>(m_dc)), 0) << "not a brush";

    const std::vector<uint32_t> pixels = ReadPixels(m_dc, bitmap, W, H);
    for (LONG y = 0; y < H; ++y) {
        for (LONG x = 0; x < W; ++x) {
            const bool inRed = (x < 2 && y < 2) || (x >= 7 && y >= 4);
            EXPECT_EQ(pixels[y * W + x], inRed ? 0x00FF0000u : 0x00EFEFEFu) << x << "," << y;
        }
    }
    // The bitmap is selected out before deletion, because DeleteObject refuses a selected bitmap.
    SelectObject(m_dc, old);
    DeleteObject(red);
    DeleteObject(key);
    DeleteObject(bitmap);
}

TEST_F(GdiPixels, GetDIBitsReadsScanLinesInEitherRowOrder) {
    // Rows of a known picture, drawn one colour per row.
    const LONG W = 4, H = 5;
    HBITMAP bitmap = CreateCompatibleBitmap(m_screen, W, H);
    HGDIOBJ old = SelectObject(m_dc, bitmap);
    for (LONG y = 0; y < H; ++y) {
        // Row y gets red 0x10*(y+1): row 0 is 0x10 and row 4 is 0x50.
        HBRUSH brush = CreateSolidBrush(COLORREF(0x10 * (y + 1)));
        RECT row{0, y, W, y + 1};
        FillRect(m_dc, &row, brush);
        DeleteObject(brush);
    }
    // COLORREF 0x00BBGGRR: red in the low byte, in byte 2 (R) of the B, G, R, 0 pixel.
    auto rowColour = [](LONG y) { return uint32_t(0x10 * (y + 1)) << 16; };
    // start and lines are clipped to the bitmap. Start 3 asking for 9 lines copies only scans 3
    // and 4 and returns 2, and a start at or past the height returns 0. In bottom-up order scan s
    // is picture row H-1-s, so scan 1 holds row 3, whose colour is 0x40<<16.
    struct Case {
        bool topDown;
        UINT start, lines;
        int expected;
    } cases[] = {{true, 0, 5, 5}, {false, 0, 5, 5}, {true, 2, 2, 2}, {false, 1, 3, 3},
                 {true, 3, 9, 2}, {false, 4, 9, 1}, {true, 5, 1, 0}, {false, 99, 1, 0}};
    for (const Case& c : cases) {
        BITMAPINFO info{};
        info.bmiHeader = {
            sizeof(BITMAPINFOHEADER), W, c.topDown ? -H : H, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        // The extra row of 0xDEADBEEF catches any write past the last scan returned. Output always
        // begins at out[0], whatever start is.
        std::vector<uint32_t> out(W * H + W, 0xDEADBEEF);
        ASSERT_EQ(GetDIBits(m_dc, bitmap, c.start, c.lines, out.data(), &info, DIB_RGB_COLORS),
                  c.expected);
        for (int i = 0; i < c.expected; ++i) {
            const LONG scan = LONG(c.start) + i;
            const LONG y = c.topDown ? scan : H - 1 - scan;
            EXPECT_EQ(out[i * W], rowColour(y)) << "scan " << scan;
        }
        EXPECT_EQ(out[c.expected * W], 0xDEADBEEFu) << "nothing past the lines copied";
    }
    // Headers it cannot fill.
    BITMAPINFO info{};
    // A header whose width differs from the bitmap, a bit count other than 32 and a null header
    // are each refused with 0.
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), W + 1, -H, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    std::vector<uint32_t> out((W + 1) * H);
    EXPECT_EQ(GetDIBits(m_dc, bitmap, 0, H, out.data(), &info, DIB_RGB_COLORS), 0);
    info.bmiHeader.biWidth = W;
    info.bmiHeader.biBitCount = 24;
    EXPECT_EQ(GetDIBits(m_dc, bitmap, 0, H, out.data(), &info, DIB_RGB_COLORS), 0);
    EXPECT_EQ(GetDIBits(m_dc, bitmap, 0, H, out.data(), nullptr, DIB_RGB_COLORS), 0);
    // With no buffer it describes the bitmap.
    BITMAPINFO query{};
    query.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    EXPECT_EQ(GetDIBits(m_dc, bitmap, 0, 0, nullptr, &query, DIB_RGB_COLORS), H);
    EXPECT_EQ(query.bmiHeader.biWidth, W);
    EXPECT_EQ(query.bmiHeader.biSizeImage, DWORD(W * H * 4));
    SelectObject(m_dc, old);
    DeleteObject(bitmap);
}

TEST_F(GdiPixels, DibSectionBitsAreTheBitmap) {
    // Bottom-up section: the first row in memory is the bottom of the picture.
    BITMAPINFO info{};
    // A positive height of 2 makes the section bottom-up.
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), 3, 2, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(m_dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(dib, nullptr);
    uint32_t* p = static_cast<uint32_t*>(bits);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(p[i], 0u) << "starts zero-filled";
    // Writing 0x80000000+i in memory order and reading back top-down puts memory row 1 first. The
    // top byte survives, so section bits are read as stored.
    for (int i = 0; i < 6; ++i) p[i] = 0x80000000u + i;
    const std::vector<uint32_t> top = ReadPixels(m_dc, dib, 3, 2);
    const std::vector<uint32_t> expected = {0x80000003, 0x80000004, 0x80000005,
                                            0x80000000, 0x80000001, 0x80000002};
    EXPECT_EQ(top, expected);
    DeleteObject(dib);
}

TEST_F(GdiPixels, DibSectionFromDecodedPixelsCopiesRowsTopDown) {
    // Each row has a 16-byte stride, but only its first 8 bytes (two pixels) are used, so the 0xEE
    // padding must never appear.
    const uint8_t rows[2][16] = {{1, 2, 3, 4, 5, 6, 7, 8, 0xEE, 0xEE, 0xEE, 0xEE},
                                 {9, 10, 11, 12, 13, 14, 15, 16, 0xEE, 0xEE, 0xEE, 0xEE}};
    HBITMAP dib = CreateDibSectionFromPixels(2, 2, &rows[0][0], 16);
    ASSERT_NE(dib, nullptr);
    const std::vector<uint32_t> pixels = ReadPixels(m_dc, dib, 2, 2);
    // Little-endian bytes 1,2,3,4 read as 0x04030201. The first row given becomes the top row.
    EXPECT_EQ(pixels, (std::vector<uint32_t>{0x04030201, 0x08070605, 0x0C0B0A09, 0x100F0E0D}));
    BITMAP bm{};
    ASSERT_EQ(GetObjectA(dib, sizeof(bm), &bm), int(sizeof(bm)));
    EXPECT_EQ(bm.bmWidth, 2);
    EXPECT_NE(bm.bmBits, nullptr);
    DeleteObject(dib);
    // A stride of 7 is less than the 8 bytes one row needs.
    EXPECT_EQ(CreateDibSectionFromPixels(2, 2, &rows[0][0], 7), nullptr) << "stride below a row";
    EXPECT_EQ(CreateDibSectionFromPixels(0, 2, &rows[0][0], 16), nullptr);
    EXPECT_EQ(CreateDibSectionFromPixels(2, 2, nullptr, 16), nullptr);
}

// BitBlt against a pixel-by-pixel reference, over offsets that leave either bitmap.
TEST_F(GdiPixels, BitBltCopiesTheClippedBlockAndDropsTheFourthByteIntoACompatibleBitmap) {
    const LONG SW = 7, SH = 5, DW = 6, DH = 4;
    // A fixed seed keeps the random source the same on every run, so a failure can be reproduced.
    std::mt19937 random(11);
    std::vector<uint32_t> source(SW * SH);
    for (uint32_t& p : source) p = random();
    HBITMAP src =
        CreateDibSectionFromPixels(SW, SH, reinterpret_cast<BYTE*>(source.data()), SW * 4);
    HDC srcDc = CreateCompatibleDC(m_screen);
    HGDIOBJ oldSrc = SelectObject(srcDc, src);
    HBITMAP dst = CreateCompatibleBitmap(m_screen, DW, DH);
    HGDIOBJ oldDst = SelectObject(m_dc, dst);

    // The offsets push the 5x4 block partly or wholly off the 6x4 destination, and x1 = -2 starts
    // the copy left of the source.
    const int offsets[] = {-8, -3, -1, 0, 2, 5, 9};
    for (int x : offsets) {
        for (int y : offsets) {
            for (int x1 : {-2, 0, 3}) {
                // Refilling before each blit resets every pixel to 0x00ABCDEF, because COLORREF
                // red 0xAB goes to byte 2.
                HBRUSH fill = CreateSolidBrush(0x00EFCDAB);
                RECT all{0, 0, DW, DH};
                FillRect(m_dc, &all, fill);
                DeleteObject(fill);
                // BitBlt reports success even when no pixel overlaps either bitmap.
                ASSERT_TRUE(BitBlt(m_dc, x, y, 5, 4, srcDc, x1, 1, SRCCOPY));
                const std::vector<uint32_t> got = ReadPixels(m_dc, dst, DW, DH);
                for (LONG dy = 0; dy < DH; ++dy) {
                    for (LONG dx = 0; dx < DW; ++dx) {
                        // Destination (dx,dy) takes source (dx-x+x1, dy-y+1). It is written only
                        // when it falls inside the block and the source pixel exists, and its top
                        // byte is cleared. For example, x=2 and x1=0 map dx=2 to sx=0.
                        const int sx = dx - x + x1, sy = dy - y + 1;
                        const bool inBlock = dx >= x && dx < x + 5 && dy >= y && dy < y + 4;
                        const bool inSource = sx >= 0 && sx < SW && sy >= 0 && sy < SH;
                        const uint32_t want =
                            inBlock && inSource ? (source[sy * SW + sx] & 0x00FFFFFF) : 0x00ABCDEFu;
                        ASSERT_EQ(got[dy * DW + dx], want)
                            << "x " << x << " y " << y << " x1 " << x1 << " at " << dx << "," << dy;
                    }
                }
            }
        }
    }
    // Any raster operation other than SRCCOPY is refused, and so is the screen as a source.
    EXPECT_FALSE(BitBlt(m_dc, 0, 0, 1, 1, srcDc, 0, 0, 0x00EE0086)) << "only SRCCOPY";
    EXPECT_FALSE(BitBlt(m_dc, 0, 0, 1, 1, m_screen, 0, 0, SRCCOPY)) << "the screen has no pixels";
    // Both bitmaps are selected out before they are deleted; otherwise DeleteObject would refuse
    // them.
    SelectObject(m_dc, oldDst);
    SelectObject(srcDc, oldSrc);
    DeleteDC(srcDc);
    DeleteObject(dst);
    DeleteObject(src);
}

}  // namespace
