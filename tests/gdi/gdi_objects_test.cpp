// Handles and their lifetimes: contexts, bitmaps, brushes, selection and deletion, descriptions.
#include <cstring>

#include "tests/gdi/gdi_fixture.h"

namespace {

// GdiTest records the live object count in SetUp and checks it in TearDown, so every test here
// must delete or release everything it creates.
class GdiObjects : public GdiTest {};

// A screen context from GetDC(nullptr) is given back only by ReleaseDC, and a memory context only
// by DeleteDC. ReleaseDC returns 1 the first time and 0 once the handle is gone. A non-null window
// handle and an unknown HDC both give nullptr.
TEST_F(GdiObjects, ContextsComeBackOnlyThroughTheirOwnCall) {
    HDC screen = GetDC(nullptr);
    ASSERT_NE(screen, nullptr);
    HDC memory = CreateCompatibleDC(screen);
    ASSERT_NE(memory, nullptr);
    EXPECT_EQ(GetDC(reinterpret_cast<HWND>(0x10)), nullptr) << "there are no windows";
    EXPECT_EQ(ReleaseDC(nullptr, memory), 0);
    EXPECT_FALSE(DeleteDC(screen));
    EXPECT_FALSE(DeleteObject(memory)) << "a context is not an object to DeleteObject";
    EXPECT_TRUE(DeleteDC(memory));
    EXPECT_FALSE(DeleteDC(memory)) << "a deleted handle is refused";
    EXPECT_EQ(ReleaseDC(nullptr, screen), 1);
    EXPECT_EQ(ReleaseDC(nullptr, screen), 0);
    EXPECT_EQ(CreateCompatibleDC(reinterpret_cast<HDC>(0x4321)), nullptr);
}

// A bitmap can be selected into only one memory context at a time, and SelectObject returns what
// it replaced. DeleteObject refuses a selected bitmap until it is selected out or its context is
// deleted.
TEST_F(GdiObjects, BitmapIsSelectedIntoOneContextAndDeletedOnlyWhenDeselected) {
    HDC screen = GetDC(nullptr);
    HDC first = CreateCompatibleDC(screen);
    HDC second = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 8, 4);
    ASSERT_NE(bitmap, nullptr);

    HGDIOBJ stock = SelectObject(first, bitmap);
    ASSERT_NE(stock, nullptr) << "the previous (stock) bitmap comes back";
    EXPECT_EQ(SelectObject(second, bitmap), nullptr) << "already selected into another context";
    EXPECT_EQ(SelectObject(screen, bitmap), nullptr) << "the screen takes no bitmap";
    EXPECT_FALSE(DeleteObject(bitmap)) << "still selected";
    EXPECT_EQ(SelectObject(first, stock), bitmap);
    EXPECT_NE(SelectObject(second, bitmap), nullptr) << "free again";
    EXPECT_TRUE(DeleteDC(second)) << "deleting the context deselects its bitmap";
    EXPECT_TRUE(DeleteObject(bitmap));
    EXPECT_FALSE(DeleteObject(bitmap));
    EXPECT_TRUE(DeleteObject(stock)) << "stock objects ignore deletion";
    EXPECT_TRUE(DeleteDC(first));
    ReleaseDC(nullptr, screen);
}

// The cases are zero sizes, negative sizes and sizes too large to allocate: 2^30 by 2^30 and 65536
// by 4096. DeleteObject runs anyway, so a bitmap that was wrongly created cannot also trip the
// leak check.
TEST_F(GdiObjects, BitmapSizesOutsideTheLimitsGiveNoBitmap) {
    HDC screen = GetDC(nullptr);
    const int sizes[][2] = {{0, 4}, {4, 0}, {-1, 4}, {4, -5}, {1 << 30, 1 << 30}, {65536, 4096}};
    for (const auto& size : sizes) {
        HBITMAP bitmap = CreateCompatibleBitmap(screen, size[0], size[1]);
        EXPECT_EQ(bitmap, nullptr) << size[0] << " x " << size[1];
        DeleteObject(bitmap);
    }
    EXPECT_EQ(CreateCompatibleBitmap(nullptr, 4, 4), nullptr);
    ReleaseDC(nullptr, screen);
}

TEST_F(GdiObjects, BrushesFontsAndBitmapsDescribeThemselves) {
    HDC screen = GetDC(nullptr);
    HBITMAP ddb = CreateCompatibleBitmap(screen, 13, 7);
    BITMAP bm{};
    ASSERT_EQ(GetObjectA(ddb, sizeof(bm), &bm), int(sizeof(BITMAP)));
    EXPECT_EQ(bm.bmWidth, 13);
    EXPECT_EQ(bm.bmHeight, 7);
    // 13 pixels at 4 bytes each gives 52 bytes per row.
    EXPECT_EQ(bm.bmWidthBytes, 52);
    EXPECT_EQ(bm.bmPlanes, 1);
    EXPECT_EQ(bm.bmBitsPixel, 32);
    EXPECT_EQ(bm.bmBits, nullptr) << "a device-dependent bitmap shows no bits";

    // A short buffer receives only what fits (the 32-bit record's 24 bytes hold the sizes).
    unsigned char shortBuffer[40];
    std::memset(shortBuffer, 0xAB, sizeof shortBuffer);
    ASSERT_EQ(GetObjectA(ddb, 24, shortBuffer), 24);
    BITMAP prefix{};
    std::memcpy(&prefix, shortBuffer, 24);
    EXPECT_EQ(prefix.bmWidth, 13);
    EXPECT_EQ(prefix.bmHeight, 7);
    // Every byte past the 24 requested must still be the 0xAB fill, so the call writes no more
    // than the count it was given.
    for (size_t i = 24; i < sizeof shortBuffer; ++i) ASSERT_EQ(shortBuffer[i], 0xAB) << i;
    // A zero size with a buffer copies nothing and returns 0. A null buffer instead returns the
    // size of the full record.
    EXPECT_EQ(GetObjectA(ddb, 0, &bm), 0);
    EXPECT_EQ(GetObjectA(ddb, 0, nullptr), int(sizeof(BITMAP)));

    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), 5, 3, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(dib, nullptr);
    DIBSECTION ds{};
    // With a DIBSECTION-sized buffer the section reports both its BITMAP and its creation header.
    // 5 by 3 pixels at 4 bytes gives a biSizeImage of 60.
    ASSERT_EQ(GetObjectA(dib, sizeof(ds), &ds), int(sizeof(DIBSECTION)));
    EXPECT_EQ(ds.dsBm.bmBits, bits);
    EXPECT_EQ(ds.dsBmih.biHeight, 3) << "bottom-up as created";
    EXPECT_EQ(ds.dsBmih.biSizeImage, 60u);
    ASSERT_EQ(GetObjectA(dib, sizeof(bm), &bm), int(sizeof(BITMAP)));
    EXPECT_EQ(bm.bmBits, bits);

    // The top byte of a COLORREF is dropped, so 0x7F123456 is stored as 0x00123456.
    HBRUSH brush = CreateSolidBrush(0x7F123456);
    LOGBRUSH lb{};
    ASSERT_EQ(GetObjectA(brush, sizeof(lb), &lb), int(sizeof(LOGBRUSH)));
    EXPECT_EQ(lb.lbStyle, UINT(BS_SOLID));
    EXPECT_EQ(lb.lbColor, 0x00123456u);

    // An unknown handle and a device context both describe nothing.
    EXPECT_EQ(GetObjectA(reinterpret_cast<HANDLE>(0x7777), sizeof(bm), &bm), 0);
    EXPECT_EQ(GetObjectA(screen, sizeof(bm), &bm), 0);
    DeleteObject(brush);
    DeleteObject(dib);
    DeleteObject(ddb);
    ReleaseDC(nullptr, screen);
}

// Only 32-bit BI_RGB headers with DIB_RGB_COLORS and non-zero dimensions within the size limit are
// accepted. A negative height (top-down) is accepted, but INT32_MIN is not.
TEST_F(GdiObjects, DibSectionsTakeOnly32BitRgbHeaders) {
    struct Case {
        WORD bitCount;
        DWORD compression;
        LONG width, height;
        UINT usage;
        bool accepted;
    } cases[] = {
        {32, BI_RGB, 4, 4, DIB_RGB_COLORS, true},
        {32, BI_RGB, 4, -4, DIB_RGB_COLORS, true},
        {24, BI_RGB, 4, 4, DIB_RGB_COLORS, false},
        {32, BI_RLE8, 4, 4, DIB_RGB_COLORS, false},
        {32, BI_RGB, 0, 4, DIB_RGB_COLORS, false},
        {32, BI_RGB, 4, 0, DIB_RGB_COLORS, false},
        {32, BI_RGB, 4, 4, DIB_PAL_COLORS, false},
        {32, BI_RGB, 4, INT32_MIN, DIB_RGB_COLORS, false},
        {32, BI_RGB, 100000, 100000, DIB_RGB_COLORS, false},
    };
    for (const Case& c : cases) {
        BITMAPINFO info{};
        info.bmiHeader = {sizeof(BITMAPINFOHEADER),
                          c.width,
                          c.height,
                          1,
                          c.bitCount,
                          c.compression,
                          0,
                          0,
                          0,
                          0,
                          0};
        // bits starts non-null, so a refusal is seen to reset it to nullptr.
        void* bits = reinterpret_cast<void*>(1);
        HBITMAP dib = CreateDIBSection(nullptr, &info, c.usage, &bits, nullptr, 0);
        EXPECT_EQ(dib != nullptr, c.accepted) << c.bitCount << " " << c.width << "x" << c.height;
        EXPECT_EQ(bits != nullptr, c.accepted);
        DeleteObject(dib);
    }
    EXPECT_EQ(CreateDIBSection(nullptr, nullptr, DIB_RGB_COLORS, nullptr, nullptr, 0), nullptr);
}

// Each setter returns the previous value. A new context starts OPAQUE, with text colour 0 and
// background 0x00FFFFFF. The invalid mode 7 returns 0 and leaves the mode alone, which is why the
// next call still returns TRANSPARENT.
TEST_F(GdiObjects, TextStateReturnsThePreviousValue) {
    HDC dc = CreateCompatibleDC(nullptr);
    EXPECT_EQ(SetBkMode(dc, TRANSPARENT), OPAQUE);
    EXPECT_EQ(SetBkMode(dc, 7), 0);
    EXPECT_EQ(SetBkMode(dc, OPAQUE), TRANSPARENT);
    EXPECT_EQ(SetTextColor(dc, 0x00112233), 0u);
    EXPECT_EQ(SetTextColor(dc, 0), 0x00112233u);
    EXPECT_EQ(SetBkColor(dc, 0), 0x00FFFFFFu);
    EXPECT_EQ(SetTextColor(nullptr, 0), CLR_INVALID);
    EXPECT_EQ(SetBkMode(nullptr, TRANSPARENT), 0);
    EXPECT_TRUE(GdiFlush());
    DeleteDC(dc);
}

// dx is added to left and right and dy to top and bottom, so {0,3,24,22} moved by (-1,1) becomes
// {-1,4,23,23}. INT32_MAX plus 1 must come out as INT32_MIN.
TEST_F(GdiObjects, OffsetRectMovesEveryEdgeAndWraps) {
    RECT r{0, 3, 24, 22};
    EXPECT_TRUE(OffsetRect(&r, -1, 1));
    EXPECT_EQ(r.left, -1);
    EXPECT_EQ(r.top, 4);
    EXPECT_EQ(r.right, 23);
    EXPECT_EQ(r.bottom, 23);
    RECT edge{INT32_MAX, 0, INT32_MAX, 0};
    EXPECT_TRUE(OffsetRect(&edge, 1, 0));
    EXPECT_EQ(edge.left, INT32_MIN);
    EXPECT_FALSE(OffsetRect(nullptr, 1, 1));
}

}  // namespace
