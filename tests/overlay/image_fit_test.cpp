// FitImageSize on the documented examples and FitImageNearest against a direct per-pixel
// computation of the same mapping.
#include "overlay/image_fit.h"
#include "overlay/layer_image.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

// Each row is traced through FitImageSize: "too high" fits 100 x 1152 to the height, 576 rows, so
// 100 * 576 / 1152 = 50 columns, and W4 rounds 50 up to 52. Among the cases, 8 x 4 is the smallest
// that is usable, while 8 x 3 and 5 x 3 are not.
TEST(FitImageSize, Examples) {
    struct Case {
        const char* what;
        LONG bw, bh;
        int32_t scale;
        FrameSize frame;
        LONG w, h, w4;
        bool usable;
    };
    // "wide then still too high": fitting 2000 x 2000 to the 720 width gives 720 x 720, which is
    // taller than 576, so it is fitted again to the height as 576 x 576.
    const Case cases[] = {
        {"fits as it is", 100, 50, 100, {720, 576}, 100, 50, 100, true},
        {"odd width rounds W4 up", 101, 50, 100, {720, 576}, 101, 50, 104, true},
        {"half scale", 1000, 1000, 50, {720, 576}, 500, 500, 500, true},
        {"too wide: fitted to the width", 2000, 500, 100, {720, 576}, 720, 180, 720, true},
        {"too high: fitted to the height", 100, 1152, 100, {720, 576}, 50, 576, 52, true},
        {"wide then still too high", 2000, 2000, 100, {720, 576}, 576, 576, 576, true},
        {"scale 99", 100, 100, 99, {720, 576}, 99, 99, 100, true},
        {"scale 5: too small", 100, 60, 5, {720, 576}, 5, 3, 8, false},
        {"scale 0", 100, 60, 0, {720, 576}, 0, 0, 0, false},
        {"frame width not a multiple of 4: W4 > frame",
         1436,
         200,
         100,
         {718, 576},
         718,
         100,
         720,
         true},
        {"no frame yet", 100, 50, 100, {0, 0}, 0, 0, 0, false},
        {"smallest usable", 8, 4, 100, {720, 576}, 8, 4, 8, true},
        {"one row short", 8, 3, 100, {720, 576}, 8, 3, 8, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ImageFit fit = FitImageSize(c.bw, c.bh, c.scale, c.frame);
        EXPECT_EQ(fit.width, c.w);
        EXPECT_EQ(fit.height, c.h);
        EXPECT_EQ(fit.width4, c.w4);
        EXPECT_EQ(fit.Usable(), c.usable);
    }
}

// The mapping written out per pixel: which source pixel lands at (x, y), or the key colour.
std::vector<uint32_t> DirectNearest(const std::vector<uint32_t>& src, int sw, int sh, int dw,
                                    int dh) {
    // Prefilling with the key colour leaves every pixel outside the fitted rectangle keyed.
    std::vector<uint32_t> dst(size_t(dw) * dh, kImageKeyColor);
    int64_t rows, cols;
    // Aspects are compared by cross-multiplying in 64 bits, with no division. For 2000 x 500 into
    // 720 x 576, 1152000 is not below 360000, so it takes 720 columns and trunc(720 * 500 / 2000 +
    // 0.5) = 180 rows.
    if (int64_t(sw) * dh < int64_t(sh) * dw) {
        rows = dh;
        cols = int64_t(double(sw) * dh / sh + 0.5);
    } else {
        cols = dw;
        rows = int64_t(double(dw) * sh / sw + 0.5);
    }
    // Rounding can give zero, e.g. 17 x 1 into 1 x 1 gives trunc(1/17 + 0.5) = 0 rows, so the
    // target stays all key colour.
    if (rows <= 0 || cols <= 0) return dst;
    // Steps are 16.16 fixed point: for 2000 source columns over 720, xstep = 182044, and column
    // 719 reads source column (719 * 182044) >> 16 = 1997.
    const int64_t xstep = int64_t(65536 / (double(cols) / sw));
    const int64_t ystep = int64_t(65536 / (double(rows) / sh));
    // Integer halving centres the band; an odd leftover pixel goes to the right or bottom.
    const int64_t x0 = (dw - cols) / 2, y0 = (dh - rows) / 2;
    for (int64_t r = 0; r < rows; ++r) {
        for (int64_t j = 0; j < cols; ++j) {
            dst[(y0 + r) * dw + x0 + j] = src[((r * ystep) >> 16) * sw + ((j * xstep) >> 16)];
        }
    }
    return dst;
}

TEST(FitImageNearest, MatchesTheDirectMappingOnSmallOddSizes) {
    // A fixed seed makes any failing size pair reproduce.
    std::mt19937 random(12);
    const int sizes[] = {1, 2, 3, 5, 7, 8, 9, 13, 17};
    // The guard's top byte is nonzero, while every source pixel is masked to a zero top byte.
    constexpr uint32_t kGuard = 0xA5A5A5A5;
    for (int sw : sizes) {
        for (int sh : sizes) {
            std::vector<uint32_t> src(size_t(sw) * sh);
            for (auto& p : src) p = random() & 0x00FFFFFF;
            for (int dw : sizes) {
                for (int dh : sizes) {
                    SCOPED_TRACE(testing::Message()
                                 << sw << "x" << sh << " -> " << dw << "x" << dh);
                    // A guard pixel on either side catches a write outside the target.
                    std::vector<uint32_t> dst(size_t(dw) * dh + 2, kGuard);
                    FitImageNearest(src.data(), sw, sh, dst.data() + 1, dw, dh);
                    ASSERT_EQ(dst.front(), kGuard);
                    ASSERT_EQ(dst.back(), kGuard);
                    const std::vector<uint32_t> got(dst.begin() + 1, dst.end() - 1);
                    ASSERT_EQ(got, DirectNearest(src, sw, sh, dw, dh));
                }
            }
        }
    }
}

TEST(FitImageNearest, WideBitmapKeepsItsAspectAndIsCentred) {
    // 2000 x 500 into 720 x 576: 720 columns, trunc(720 * 500 / 2000 + 0.5) = 180 rows, centred.
    std::vector<uint32_t> src(2000 * 500, 0x00123456);
    std::vector<uint32_t> dst(720 * 576);
    FitImageNearest(src.data(), 2000, 500, dst.data(), 720, 576);
    // (576 - 180) / 2 = 198 rows of key colour above the band.
    const int top = (576 - 180) / 2;
    // These rows straddle both edges of the band and the frame's first and last rows.
    for (int y : {0, top - 1, top, top + 179, top + 180, 575}) {
        const bool inside = y >= top && y < top + 180;
        EXPECT_EQ(dst[size_t(y) * 720], inside ? 0x00123456u : kImageKeyColor) << y;
        EXPECT_EQ(dst[size_t(y) * 720 + 719], inside ? 0x00123456u : kImageKeyColor) << y;
    }
}

}  // namespace
