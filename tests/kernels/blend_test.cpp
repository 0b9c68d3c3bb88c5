// Colour key, constant and source-alpha blends (every variant against the scalar twin, plus the
// values that pin the arithmetic) and the rectangle fills.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "kernel_test_support.h"
#include "kernels/blend.h"
#include "kernels/c/kernels_c.h"
#include "kernels/fill.h"
#include "kernels/kernel_table.h"

namespace {

using kernel_test::GuardedBuffer;
using kernel_test::PageEndBuffer;

// The key used by every colour-key call here and by FillPixels. Its top byte is zero, so OR-ing in
// 0xFF000000 gives a pixel that differs from it only there.
constexpr DWORD kKey = 0x00FF00FF;

// Random pixels of which about a third are the key and some differ from it in the alpha byte only;
// alpha bytes favour 0 and 255, the two special cases of the source-alpha blend.
void FillPixels(BYTE* p, size_t pixels, std::mt19937& rng) {
    for (size_t i = 0; i < pixels; ++i) {
        DWORD value = static_cast<DWORD>(rng());
        switch (rng() % 6) {
            case 0:
            case 1:
                value = kKey;
                break;
            case 2:
                value = kKey | 0xFF000000u;
                break;
            case 3:
                value &= 0x00FFFFFF;
                break;
            case 4:
                value |= 0xFF000000u;
                break;
            default:
                break;
        }
        // memcpy stores the value in host byte order and needs no alignment from the byte buffer.
        std::memcpy(p + 4 * i, &value, 4);
    }
}

// Every count from 0 to 70, so each short run including the empty one is tried, then three times
// each of kernel_test::TestWidths.
std::vector<LONG> PixelCounts() {
    std::vector<LONG> counts;
    for (LONG n = 0; n <= 70; ++n) counts.push_back(n);
    for (LONG n : kernel_test::TestWidths()) counts.push_back(3 * n);
    return counts;
}

TEST(ColorKeyCopy, VariantsMatchTheScalarTwin) {
    const auto variants = kernel_test::VectorVariants(&KernelTable::colorKeyCopy);
    std::mt19937 rng(20);
    for (LONG width = 2; width <= 80; width += 2) {
        for (LONG skip : {0, 8, 12}) {
            constexpr LONG kRows = 3;
            // The trailing skip after the last row is left out, so the last source pixel is the
            // buffer's last byte. For width 2 and skip 8, rows start 16 bytes apart and the source
            // is 40 bytes. The destination uses a gap of skip + 4, giving 20 bytes per row and 60
            // bytes in all.
            const size_t srcSize = size_t(4 * width + skip) * kRows - skip;
            const size_t dstSize = size_t(4 * width + skip + 4) * kRows;
            PageEndBuffer src(srcSize);
            FillPixels(src.data(), srcSize / 4, rng);
            GuardedBuffer expected(dstSize, 4);
            FillPixels(expected.data(), dstSize / 4, rng);
            // Snapshot taken before the scalar twin runs, including the guard bytes, as the copy
            // at data() minus kGuard shows. Every variant starts from the same destination, and
            // whole() also compares the guards.
            const std::vector<BYTE> before = expected.whole();
            ColorKeyCopy_C(src.data(), expected.data(), skip, skip + 4, width, kRows, kKey);
            for (const auto& v : variants) {
                GuardedBuffer dst(dstSize, 4);
                std::memcpy(dst.data() - GuardedBuffer::kGuard, before.data(), before.size());
                v.fn(src.data(), dst.data(), skip, skip + 4, width, kRows, kKey);
                ASSERT_EQ(dst.whole(), expected.whole())
                    << v.name << " width " << width << " skip " << skip;
            }
        }
    }
}

TEST(ColorKeyCopy, KeyComparesAllFourBytes) {
    // Only an exact four-byte match is skipped. The second pixel differs from the key only in the
    // top byte and the third only in the lowest byte, so both are copied, while dst's first and
    // last values stay.
    const DWORD src[4] = {kKey, 0xFFFF00FF, 0x00FF00FE, kKey};
    DWORD dst[4] = {1, 2, 3, 4};
    ColorKeyCopy(src, dst, 0, 0, 4, 1, kKey);
    const DWORD expected[4] = {1, 0xFFFF00FF, 0x00FF00FE, 4};
    EXPECT_EQ(std::memcmp(dst, expected, sizeof dst), 0);
}

TEST(BlendConstantAlpha, VariantsMatchTheScalarTwin) {
    const auto variants = kernel_test::VectorVariants(&KernelTable::blendConstantAlpha);
    std::mt19937 rng(21);
    for (LONG pixels : PixelCounts()) {
        // The documented weights 0..256, and weights beyond (16-bit lanes, matched by the twin).
        for (LONG alpha : {0, 1, 127, 128, 255, 256, 300, static_cast<LONG>(rng() & 0xFFFF)}) {
            PageEndBuffer src(size_t(4) * pixels);
            FillPixels(src.data(), pixels, rng);
            GuardedBuffer expected(size_t(4) * pixels, 0);
            FillPixels(expected.data(), pixels, rng);
            const std::vector<BYTE> before = expected.whole();
            // The scalar twin writes the expected result in place over the randomly filled
            // destination.
            BlendConstantAlpha_C(src.data(), expected.data(), pixels, 1, alpha);
            for (const auto& v : variants) {
                GuardedBuffer dst(size_t(4) * pixels, 0);
                std::memcpy(dst.data() - GuardedBuffer::kGuard, before.data(), before.size());
                v.fn(src.data(), dst.data(), pixels, 1, alpha);
                ASSERT_EQ(dst.whole(), expected.whole())
                    << v.name << " " << pixels << " px, alpha " << alpha;
            }
        }
    }
}

TEST(BlendSourceAlpha, VariantsMatchTheScalarTwin) {
    const auto variants = kernel_test::VectorVariants(&KernelTable::blendSourceAlpha);
    std::mt19937 rng(22);
    for (LONG pixels : PixelCounts()) {
        PageEndBuffer src(size_t(4) * pixels);
        FillPixels(src.data(), pixels, rng);
        GuardedBuffer expected(size_t(4) * pixels, 0);
        FillPixels(expected.data(), pixels, rng);
        const std::vector<BYTE> before = expected.whole();
        BlendSourceAlpha_C(src.data(), expected.data(), pixels, 1);
        for (const auto& v : variants) {
            GuardedBuffer dst(size_t(4) * pixels, 0);
            std::memcpy(dst.data() - GuardedBuffer::kGuard, before.data(), before.size());
            v.fn(src.data(), dst.data(), pixels, 1);
            ASSERT_EQ(dst.whole(), expected.whole()) << v.name << " " << pixels << " px";
        }
    }
}

// Packs B into the lowest byte and A into the highest, so Pixel(1, 2, 3, 4) is 0x04030201.
DWORD Pixel(int b, int g, int r, int a) {
    return DWORD(b | g << 8 | r << 16 | a << 24);
}

TEST(Blends, ValuesThatPinTheArithmetic) {
    const struct {
        const char* what;
        // For source-alpha cases the alpha field is unused and set to 0. The weight comes from
        // each source pixel's top byte.
        bool perPixel;  // BlendSourceAlpha (alpha from the source) or BlendConstantAlpha
        LONG alpha;
        DWORD src, dst, expected;
    } cases[] = {
        {"constant 0 keeps dst", false, 0, Pixel(200, 10, 90, 7), Pixel(1, 2, 3, 4),
         Pixel(1, 2, 3, 4)},
        {"constant 256 takes B G R, keeps A", false, 256, Pixel(200, 10, 90, 7), Pixel(1, 2, 3, 4),
         Pixel(200, 10, 90, 4)},
        {"constant 128: 255 over 0 gives 127", false, 128, Pixel(255, 255, 255, 0),
         Pixel(0, 0, 0, 9), Pixel(127, 127, 127, 9)},
        {"constant 128: 0 over 255 gives 128", false, 128, Pixel(0, 0, 0, 0),
         Pixel(255, 255, 255, 0), Pixel(128, 128, 128, 0)},
        {"source 0 keeps dst", true, 0, Pixel(200, 10, 90, 0), Pixel(1, 2, 3, 4),
         Pixel(1, 2, 3, 4)},
        {"source 255 copies all four bytes", true, 0, Pixel(200, 10, 90, 255), Pixel(1, 2, 3, 4),
         Pixel(200, 10, 90, 255)},
        {"source 128: 200 over 100 gives 150, alpha 0", true, 0, Pixel(200, 200, 200, 128),
         Pixel(100, 100, 100, 77), Pixel(150, 150, 150, 0)},
        {"source 254 weighs 254/256", true, 0, Pixel(255, 0, 255, 254), Pixel(0, 255, 0, 255),
         Pixel(253, 2, 253, 0)},  // 255 - (255*254 >> 8) = 2
    };
    for (const auto& c : cases) {
        // Nine copies, so the vector bulk and the scalar tail both see the case.
        std::vector<DWORD> src(9, c.src), dst(9, c.dst);
        if (c.perPixel) {
            BlendSourceAlpha(src.data(), dst.data(), 9, 1);
        } else {
            // Calls the constant blend with 3 and 3, where the other tests pass the pixel count
            // and 1, so the nine pixels are split differently here.
            BlendConstantAlpha(src.data(), dst.data(), 3, 3, c.alpha);
        }
        for (DWORD px : dst) EXPECT_EQ(px, c.expected) << c.what;
    }
}

TEST(FillRect, FillsEveryRowAndNothingElse) {
    const struct {
        const char* what;
        bool yuy2;
        LONG width, rows, stride;
    } cases[] = {
        {"32-bit, narrower than a block", false, 3, 4, 20},
        {"32-bit, wide", false, 37, 3, 160},
        {"YUY2", true, 22, 5, 48},
        {"no rows", false, 8, 0, 32},
        {"negative rows", true, 8, -2, 32},
    };
    const DWORD value = 0x12345678;
    for (const auto& c : cases) {
        // YUY2 uses 2 bytes per pixel, so width 22 gives 44 bytes, or 11 writes of value. In every
        // case the row bytes fit inside the stride, so the gap bytes must stay zero.
        const LONG rowBytes = c.width * (c.yuy2 ? 2 : 4);
        GuardedBuffer dst(size_t(c.stride) * 5, 0), expected(size_t(c.stride) * 5, 0);
        // No rows are written for a row count of 0 or below, so expected stays all zero and the
        // fill must not touch dst.
        for (LONG row = 0; row < c.rows; ++row) {
            for (LONG i = 0; i < rowBytes; i += 4)
                std::memcpy(expected.data() + row * c.stride + i, &value, 4);
        }
        (c.yuy2 ? FillRectYuy2 : FillRect32)(dst.data(), value, c.width, c.rows, c.stride);
        EXPECT_EQ(dst.whole(), expected.whole()) << c.what;
    }
}

}  // namespace
