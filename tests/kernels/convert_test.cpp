// The input stage and the YUY2 <-> BGRA conversions: every variant against the scalar twin, and the
// numbers that pin the fixed-point arithmetic.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "kernel_test_support.h"
#include "kernels/c/kernels_c.h"
#include "kernels/convert.h"
#include "kernels/kernel_table.h"

namespace {

using kernel_test::GuardedBuffer;
using kernel_test::PageEndBuffer;

std::vector<LONG> ConversionWidths() {
    std::vector<LONG> widths;
    for (LONG w = 2; w <= 80; w += 2) widths.push_back(w);
    for (LONG w : kernel_test::TestWidths()) widths.push_back(w);
    return widths;
}

// Bytes that reach the clamps and the chroma extremes more often than uniform noise does.
void FillWithExtremes(BYTE* p, size_t n, std::mt19937& rng) {
    static const BYTE kValues[] = {0, 1, 15, 16, 17, 127, 128, 129, 235, 236, 240, 254, 255};
    for (size_t i = 0; i < n; ++i) p[i] = kValues[rng() % sizeof kValues];
}

struct RowLayout {
    LONG rows;
    LONG srcPad;  // bytes after each source row
    LONG dstPad;
};
constexpr RowLayout kLayouts[] = {{1, 0, 0}, {3, 0, 0}, {3, 12, 8}, {2, 4, 36}};

TEST(Yuy2ToRgb32Rows, VariantsMatchTheScalarTwin) {
    const auto variants = kernel_test::VectorVariants(&KernelTable::yuy2ToRgb32Rows);
    std::mt19937 rng(10);
    for (LONG width : ConversionWidths()) {
        for (const RowLayout& layout : kLayouts) {
            const LONG rowBytes = 2 * width, srcStride = rowBytes + layout.srcPad;
            const LONG dstStride = 2 * rowBytes + layout.dstPad;
            const size_t srcSize = size_t(srcStride) * (layout.rows - 1) + rowBytes;
            const size_t dstSize = size_t(dstStride) * (layout.rows - 1) + 2 * rowBytes;
            for (bool bottomUp : {false, true}) {
                PageEndBuffer src(srcSize);  // the last row ends at an inaccessible page
                (rng() & 1 ? kernel_test::FillRandom : FillWithExtremes)(src.data(), srcSize, rng);
                const std::vector<BYTE> original(src.data(), src.data() + srcSize);
                // Bottom-up: start at the last row and walk back with negative strides.
                const LONG step = bottomUp ? -srcStride : srcStride;
                const LONG dstStep = bottomUp ? -dstStride : dstStride;
                const BYTE* first = src.data() + (bottomUp ? srcSize - rowBytes : 0);
                const BYTE* end = first + ptrdiff_t{step} * layout.rows;
                const size_t dstFirst = bottomUp ? dstSize - 2 * rowBytes : 0;
                GuardedBuffer expected(dstSize, 0);
                Yuy2ToRgb32Rows_C(first, expected.data() + dstFirst, end, step, dstStep, rowBytes);
                for (const auto& v : variants) {
                    GuardedBuffer dst(dstSize, 0);
                    v.fn(first, dst.data() + dstFirst, end, step, dstStep, rowBytes);
                    ASSERT_EQ(dst.whole(), expected.whole())
                        << v.name << " width " << width << " rows " << layout.rows << " pads "
                        << layout.srcPad << "/" << layout.dstPad << (bottomUp ? " bottom-up" : "");
                }
                ASSERT_EQ(std::memcmp(src.data(), original.data(), srcSize), 0);
            }
        }
    }
}

// Every (Y, dB, dR) the per-pixel formula can meet. In a row of 512 macropixels, Cb of pair k is
// k / 2 and Cr is ((k + shift) mod 512) / 2, so the odd pixel of pair k sees the chroma sums
// Cb_k + Cb_k+1 = k and (k + shift) mod 512: over all shifts, every pair of sums 0..510. Even
// pixels see every pair of even differences. Y is one value per row, all 256 of them.
TEST(Yuy2ToRgb32Rows, VariantsMatchTheScalarTwinForEveryLumaAndChroma) {
    const auto variants = kernel_test::VectorVariants(&KernelTable::yuy2ToRgb32Rows);
    constexpr int kPairs = 512;
    constexpr LONG kRowBytes = 4 * kPairs;
    constexpr int kRows = 512;  // one per shift
    std::vector<BYTE> src(size_t{kRows} * kRowBytes);
    std::vector<BYTE> expected(2 * src.size()), actual(2 * src.size());
    for (int y = 0; y < 256; ++y) {
        for (int shift = 0; shift < kRows; ++shift) {
            BYTE* row = &src[size_t(shift) * kRowBytes];
            for (int k = 0; k < kPairs; ++k) {
                row[4 * k] = row[4 * k + 2] = static_cast<BYTE>(y);
                row[4 * k + 1] = static_cast<BYTE>(k / 2);
                row[4 * k + 3] = static_cast<BYTE>(((k + shift) % kPairs) / 2);
            }
        }
        const BYTE* end = src.data() + src.size();
        Yuy2ToRgb32Rows_C(src.data(), expected.data(), end, kRowBytes, 2 * kRowBytes, kRowBytes);
        for (const auto& v : variants) {
            v.fn(src.data(), actual.data(), end, kRowBytes, 2 * kRowBytes, kRowBytes);
            ASSERT_TRUE(actual == expected) << v.name << " Y " << y;
        }
    }
}

TEST(Yuy2ToRgb32Rows, EndThatIsNoWholeNumberOfStridesConvertsNothing) {
    BYTE src[64] = {};
    auto variants = kernel_test::Variants(&KernelTable::yuy2ToRgb32Rows);
    variants.push_back({"dispatched", Yuy2ToRgb32Rows});
    for (const auto& [name, fn] : variants) {
        SCOPED_TRACE(name);
        GuardedBuffer dst(64, 0), untouched(64, 0);
        fn(src, dst.data(), src, 16, 32, 16);        // src == srcEnd
        fn(src, dst.data(), src + 24, 16, 32, 16);   // 1.5 strides: the walk would never end
        fn(src, dst.data(), src + 32, -16, 32, 16);  // end behind a forward walk
        fn(src, dst.data(), src + 32, 0, 32, 16);    // zero stride
        EXPECT_EQ(dst.whole(), untouched.whole());
    }
}

struct Bgra {
    int b, g, r, a;
};

Bgra PixelAt(const std::vector<BYTE>& row, int p) {
    return {row[4 * p], row[4 * p + 1], row[4 * p + 2], row[4 * p + 3]};
}

TEST(Yuy2ToRgb32Rows, StudioRangeEndsAndRowEndChroma) {
    // Black and white at the ends of the studio range; alpha always 255.
    const BYTE greys[16] = {16, 128, 16, 128, 235, 128, 235, 128,
                            16, 128, 16, 128, 235, 128, 235, 128};
    std::vector<BYTE> out(32);
    Yuy2ToRgb32Rows(greys, out.data(), greys + 16, 16, 32, 16);
    for (int p = 0; p < 8; ++p) {
        const int level = (p / 2) % 2 == 0 ? 0 : 255;
        const Bgra px = PixelAt(out, p);
        EXPECT_EQ(px.b, level);
        EXPECT_EQ(px.g, level);
        EXPECT_EQ(px.r, level);
        EXPECT_EQ(px.a, 255);
    }
    // Eight pixels, Y 16, neutral chroma except Cr 200 in the last pair. Pixel 5 averages pairs 2
    // and 3: dR = 128 + 200 - 256 = 72, R = (8192 + 13075 * 72) >> 14 = 57. Pixels 6 and 7 use the
    // last pair alone: dR = 144, R = 115.
    const BYTE row[16] = {16, 128, 16, 128, 16, 128, 16, 128, 16, 128, 16, 128, 16, 128, 16, 200};
    const int expectedR[8] = {0, 0, 0, 0, 0, 57, 115, 115};
    auto variants = kernel_test::Variants(&KernelTable::yuy2ToRgb32Rows);
    variants.push_back({"dispatched", Yuy2ToRgb32Rows});
    for (const auto& [name, fn] : variants) {
        SCOPED_TRACE(name);
        std::fill(out.begin(), out.end(), BYTE{0xEE});
        fn(row, out.data(), row + 16, 16, 32, 16);
        for (int p = 0; p < 8; ++p) {
            EXPECT_EQ(PixelAt(out, p).r, expectedR[p]) << "pixel " << p;
            EXPECT_EQ(PixelAt(out, p).b, 0) << "pixel " << p;
        }
    }
}

TEST(Rgb32ToYuy2Rows, VariantsMatchTheScalarTwin) {
    const auto variants = kernel_test::VectorVariants(&KernelTable::rgb32ToYuy2Rows);
    std::mt19937 rng(11);
    for (LONG width : ConversionWidths()) {
        for (const RowLayout& layout : kLayouts) {
            const LONG srcStride = 4 * width + layout.srcPad;
            const LONG dstStride = 2 * width + layout.dstPad;
            const size_t srcSize = size_t(srcStride) * (layout.rows - 1) + 4 * width;
            const size_t dstSize = size_t(dstStride) * (layout.rows - 1) + 2 * width;
            PageEndBuffer src(srcSize);
            (rng() & 1 ? kernel_test::FillRandom : FillWithExtremes)(src.data(), srcSize, rng);
            const std::vector<BYTE> original(src.data(), src.data() + srcSize);
            GuardedBuffer expected(dstSize, 0);
            Rgb32ToYuy2Rows_C(src.data(), expected.data(), srcStride, dstStride, width,
                              layout.rows);
            for (const auto& v : variants) {
                GuardedBuffer dst(dstSize, 0);
                v.fn(src.data(), dst.data(), srcStride, dstStride, width, layout.rows);
                ASSERT_EQ(dst.whole(), expected.whole())
                    << v.name << " width " << width << " rows " << layout.rows;
            }
            ASSERT_EQ(std::memcmp(src.data(), original.data(), srcSize), 0);
            // Alpha has no effect.
            for (size_t i = 3; i < srcSize; i += 4) src.data()[i] ^= 0x5A;
            GuardedBuffer otherAlpha(dstSize, 0);
            Rgb32ToYuy2Rows(src.data(), otherAlpha.data(), srcStride, dstStride, width,
                            layout.rows);
            ASSERT_EQ(otherAlpha.whole(), expected.whole()) << "width " << width;
        }
    }
}

TEST(Rgb32ToYuy2Rows, GreysHaveNeutralChroma) {
    std::vector<BYTE> src(256 * 8), dst(256 * 4);
    for (int level = 0; level < 256; ++level) {
        for (int i = 0; i < 8; ++i) src[8 * level + i] = i % 4 == 3 ? 0 : static_cast<BYTE>(level);
    }
    Rgb32ToYuy2Rows(src.data(), dst.data(), 0, 0, 512, 1);
    for (int level = 0; level < 256; ++level) {
        EXPECT_EQ(dst[4 * level], dst[4 * level + 2]) << level;
        EXPECT_EQ(dst[4 * level + 1], 128) << level;
        // The floor in dR can reach -2 for a grey, and 20531 * -2 pulls Cr just below 128.5 * 2^16:
        // level 46 gives Y 56, dR = (1507328 - 1526160) >> 14 = -2, Cr = 8380314 >> 16 = 127.
        const int cr = dst[4 * level + 3];
        EXPECT_TRUE(cr == 128 || cr == 127) << level;
    }
    EXPECT_EQ(dst[4 * 46 + 3], 127);
    for (int level : {0, 128, 255}) EXPECT_EQ(dst[4 * level + 3], 128) << level;
    EXPECT_EQ(dst[0], 16);         // black
    EXPECT_EQ(dst[4 * 255], 235);  // white
}

TEST(ColorToYuy2, KnownColours) {
    const struct {
        COLORREF color;
        int y, cb, cr;
    } cases[] = {
        {0x000000, 16, 128, 128}, {0xFFFFFF, 235, 128, 128}, {0x0000FF, 81, 90, 240},
        {0x00FF00, 145, 53, 34},  {0xFF0000, 41, 240, 110},  {0x808080, 126, 128, 128},
    };
    for (const auto& c : cases) {
        const DWORD m = ColorToYuy2(c.color);
        EXPECT_EQ(m, DWORD(c.y | c.cb << 8 | c.y << 16 | c.cr << 24)) << std::hex << c.color;
    }
    EXPECT_EQ(ColorToYuy2(0), Yuy2Black);
    // Pure red there and back: R 254, G 0, B 0.
    const DWORD red = ColorToYuy2(0x0000FF);
    BYTE row[16], out[32];
    for (int i = 0; i < 4; ++i) std::memcpy(row + 4 * i, &red, 4);
    Yuy2ToRgb32Rows(row, out, row + 16, 16, 32, 16);
    EXPECT_EQ(out[2], 254);
    EXPECT_EQ(out[1], 0);
    EXPECT_EQ(out[0], 0);
}

// --- the input stage ---

constexpr LONG kW = 720, kH = 576;

struct InputPlacement {
    const char* what;
    LONG w, h;
    LONG left, top;  // where input pixel (0, 0) lands; top < 0 crops the input's top rows
};
constexpr InputPlacement kInputPlacements[] = {
    {"same size", 720, 576, 0, 0},
    {"narrower", 704, 576, 8, 0},
    {"odd margin", 714, 576, 2, 0},
    {"shorter", 720, 480, 0, 48},
    {"odd extra row at the bottom", 720, 481, 0, 47},
    {"taller", 720, 600, 0, -24},
    {"smaller both ways", 352, 288, 184, 144},
    {"wider keeps its left part", 730, 576, 0, 0},
    {"no picture", 0, 576, 0, 0},
};

TEST(InputToWorkFrame, CentresCropsAndFillsWithBlack) {
    std::mt19937 rng(12);
    for (const auto& c : kInputPlacements) {
        std::vector<BYTE> input(size_t(c.w) * c.h * 2 + 1);
        kernel_test::FillRandom(input.data(), input.size(), rng);
        GuardedBuffer work(size_t(kW) * kH * 4, 0);
        GuardedBuffer expected(size_t(kW) * kH * 4, 0);
        for (LONG y = 0; y < kH; ++y) {
            for (LONG x = 0; x < kW; ++x) {
                BYTE* out = expected.data() + (size_t(y) * kW + x) * 2;
                const LONG inX = x - c.left, inY = y - c.top;
                if (inX >= 0 && inX < c.w && inY >= 0 && inY < c.h) {
                    std::memcpy(out, &input[(size_t(inY) * c.w + inX) * 2], 2);
                } else {
                    out[0] = 0x10;  // Yuy2Black: Y 16, then Cb or Cr 128
                    out[1] = 0x80;
                }
            }
        }
        EXPECT_EQ(InputToWorkFrame(work.data(), input.data(), kW, kH, c.w, c.h, 16, Yuy2Black), 0);
        EXPECT_EQ(work.whole(), expected.whole()) << c.what;  // the second half stays untouched
    }
}

// Bands of any height, starting and ending in the borders or the picture, write what the whole
// frame at once writes there, and nothing outside their rows.
TEST(InputRowsToWorkFrame, BandsEqualTheWholeFrame) {
    std::mt19937 rng(13);
    for (const auto& c : kInputPlacements) {
        std::vector<BYTE> input(size_t(c.w) * c.h * 2 + 1);
        kernel_test::FillRandom(input.data(), input.size(), rng);
        GuardedBuffer whole(size_t(kW) * kH * 2, 0), untouched(size_t(kW) * kH * 2, 0);
        InputToWorkFrame(whole.data(), input.data(), kW, kH, c.w, c.h, 16, Yuy2Black);
        for (LONG band : {1, 7, 47, 100, kH}) {
            GuardedBuffer banded(size_t(kW) * kH * 2, 0);
            for (LONG top = 0; top < kH; top += band) {
                const LONG end = std::min(top + band, kH);
                InputRowsToWorkFrame(banded.data(), input.data(), kW, kH, c.w, c.h, 16, Yuy2Black,
                                     top, end);
                // Rows below the band are not written yet.
                ASSERT_EQ(std::memcmp(banded.data(), whole.data(), size_t(end) * kW * 2), 0)
                    << c.what << " band " << band << " top " << top;
                const size_t done = size_t(end) * kW * 2;
                ASSERT_EQ(std::memcmp(banded.data() + done, untouched.data() + done,
                                      size_t(kW) * kH * 2 - done),
                          0)
                    << c.what << " band " << band << " top " << top;
            }
            EXPECT_EQ(banded.whole(), whole.whole()) << c.what << " band " << band;
        }
    }
}

}  // namespace
