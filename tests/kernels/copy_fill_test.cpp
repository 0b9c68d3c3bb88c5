// CopySpan and FillSpan variants, the output stage's row copies.
#include <emmintrin.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "kernel_test_support.h"
#include "kernels/c/kernels_c.h"
#include "kernels/convert.h"
#include "kernels/kernel_table.h"
#include "kernels/x86/copy_tuning.h"
#include "kernels/x86/kernels_x86.h"

namespace {

using kernel_test::GuardedBuffer;
using kernel_test::PageEndBuffer;

// Every length from 0 to 300 gives each vector loop every possible head and tail remainder. The
// few larger lengths, some of them odd, reach the multi-block loops.
std::vector<size_t> CopyLengths() {
    std::vector<size_t> lengths;
    for (size_t n = 0; n <= 300; ++n) lengths.push_back(n);
    for (size_t n : {1440u, 3840u, 4096u + 13, 65536u + 71, (1u << 20) + 5}) lengths.push_back(n);
    return lengths;
}

// Each variant must return dst and change nothing but the n bytes there. whole() also covers the
// guard bytes around the span, so a write before or after it fails the comparison.
TEST(CopySpan, EveryVariantCopiesExactlyTheSpan) {
    const auto variants = kernel_test::Variants(&KernelTable::copySpan);
    std::mt19937 rng(1);
    for (size_t n : CopyLengths()) {
        for (size_t srcSlack : {0, 1, 7}) {  // slack 0: the span ends at an inaccessible page
            PageEndBuffer src(n, srcSlack);
            kernel_test::FillRandom(src.data(), n, rng);
            const std::vector<BYTE> original(src.data(), src.data() + n);
            for (size_t dstOffset : {0, 1, 3, 8, 13}) {
                GuardedBuffer expected(n, dstOffset);
                std::memcpy(expected.data(), src.data(), n);
                for (const auto& v : variants) {
                    GuardedBuffer dst(n, dstOffset);
                    // The return value must be the destination pointer itself, not merely a
                    // pointer to equal bytes.
                    ASSERT_EQ(v.fn(dst.data(), src.data(), static_cast<DWORD>(n)), dst.data());
                    ASSERT_EQ(dst.whole(), expected.whole())
                        << v.name << " n=" << n << " dst+" << dstOffset << " slack " << srcSlack;
                }
                // After every variant has run, the source must still hold the bytes it was filled
                // with.
                ASSERT_TRUE(std::equal(original.begin(), original.end(), src.data()));
            }
        }
    }
}

// The non-temporal block loops run only for spans from StreamThreshold() on (megabytes), which the
// table above never reaches; they are called here directly, for every length and alignment.
TEST(CopySpan, StreamedBlocksCopyExactlyTheSpan) {
    using BulkCopyFn = void (*)(void*, const void*, size_t);
    // SSE2 is always listed, but AVX2 is added only when DetectAvx2 reports it, since AVX2
    // instructions fault on a processor without them.
    std::vector<kernel_test::Variant<BulkCopyFn>> variants = {{"SSE2", CopyStreamed_SSE2}};
    if (DetectAvx2()) variants.push_back({"AVX2", CopyStreamed_AVX2});
    std::mt19937 rng(5);
    for (size_t n : CopyLengths()) {
        if (n < 32) continue;  // the bulk copies' least length
        PageEndBuffer src(n);
        kernel_test::FillRandom(src.data(), n, rng);
        for (size_t dstOffset : {0, 1, 8, 13, 16, 31}) {
            GuardedBuffer expected(n, dstOffset);
            std::memcpy(expected.data(), src.data(), n);
            for (const auto& v : variants) {
                GuardedBuffer dst(n, dstOffset);
                v.fn(dst.data(), src.data(), n);
                // The non-temporal stores are fenced, as their callers fence them, before dst is
                // read back for the comparison.
                _mm_sfence();
                ASSERT_EQ(dst.whole(), expected.whole())
                    << v.name << " n=" << n << " dst+" << dstOffset;
            }
        }
    }
}

// Only whole 4-byte words of value are written, n / 4 of them. With n = 7, bytes 0-3 take the
// value and bytes 4-6 keep the guard buffer's bytes, as expected, which is built word by word,
// shows.
TEST(FillSpan, EveryVariantWritesWholeWordsOnly) {
    const auto variants = kernel_test::Variants(&KernelTable::fillSpan);
    const DWORD value = 0x80108010;
    for (size_t n : CopyLengths()) {
        // Offsets 1 and 6 leave the words unaligned, so a variant that relies on aligned stores
        // would be caught here.
        for (size_t dstOffset : {0, 4, 16, 1, 6}) {  // aligned as the table's users give, and not
            GuardedBuffer expected(n, dstOffset);
            for (size_t word = 0; word < n / 4; ++word) {
                std::memcpy(expected.data() + 4 * word, &value, 4);  // 1-3 trailing bytes kept
            }
            for (const auto& v : variants) {
                GuardedBuffer dst(n, dstOffset);
                v.fn(dst.data(), value, static_cast<DWORD>(n));
                ASSERT_EQ(dst.whole(), expected.whole())
                    << v.name << " n=" << n << " +" << dstOffset;
            }
        }
    }
}

// Source and destination each sit 0, 8 or 4 bytes off a 16-byte boundary, in all nine pairings.
// The dispatched entry checks the function the live choice calls.
TEST(CopyRowFast, EveryVariantCopiesTheSameBytes) {
    auto variants = kernel_test::Variants(&KernelTable::copyRowFast);
    variants.push_back({"dispatched", CopyRowFast});
    std::mt19937 rng(2);
    for (size_t n : CopyLengths()) {
        for (size_t srcOffset : {0, 8, 4}) {
            PageEndBuffer src(n, srcOffset);  // the page end is 16-byte aligned
            kernel_test::FillRandom(src.data(), n, rng);
            for (size_t dstOffset : {0, 8, 4}) {
                GuardedBuffer expected(n, dstOffset);
                std::memcpy(expected.data(), src.data(), n);
                for (const auto& v : variants) {
                    GuardedBuffer dst(n, dstOffset);
                    v.fn(dst.data(), src.data(), static_cast<DWORD>(n));
                    ASSERT_EQ(dst.whole(), expected.whole())
                        << v.name << " n=" << n << " src+" << srcOffset << " dst+" << dstOffset;
                }
            }
        }
    }
}

// Every CopyRows variant, and the call through the live choice.
std::vector<kernel_test::Variant<CopyRowsFn>> CopyRowsVariants() {
    // The dispatched entry runs whatever copyRows the table picked on this machine, beside each
    // listed variant.
    auto variants = kernel_test::Variants(&KernelTable::copyRows);
    variants.push_back({"dispatched", CopyRows});
    return variants;
}

// Those and the streamed rows, which stream at every size (fenced after the call, as their
// callers do).
std::vector<kernel_test::Variant<CopyRowsFn>> CopyRowsAndStreamedVariants() {
    auto variants = CopyRowsVariants();
    // The streamed entries get a prefix so that a failure message tells them apart from the
    // copyRows entry with the same name.
    for (auto& v : kernel_test::Variants(&KernelTable::copyRowsStreamed)) {
        variants.push_back({"streamed " + v.name, v.fn});
    }
    variants.push_back({"streamed dispatched", CopyRowsStreamed});
    return variants;
}

// Each row copies the smaller of the two absolute strides, and the rest of a wider output row
// keeps its 0xEE. A row count of zero or below writes nothing.
TEST(CopyRows, CopiesTheShorterRowAndKeepsTheRestOfWiderRows) {
    constexpr LONG kRows = 5, kRowBytes = 2 * 36;
    std::vector<BYTE> src(kRows * kRowBytes);
    std::mt19937 rng(3);
    kernel_test::FillRandom(src.data(), src.size(), rng);
    const struct {
        const char* what;
        LONG rows;
        LONG dstStride;
        LONG srcStride;
        LONG copied;  // bytes per row
    } cases[] = {
        {"wider output row", kRows, kRowBytes + 40, kRowBytes, kRowBytes},
        {"narrower output row", kRows, kRowBytes - 8, kRowBytes, kRowBytes - 8},
        {"bottom-up output", kRows, -(kRowBytes + 4), kRowBytes, kRowBytes},
        {"rows back to back", kRows, kRowBytes, kRowBytes, kRowBytes},
        {"both bottom-up, back to back", kRows, -kRowBytes, -kRowBytes, kRowBytes},
        {"no rows", 0, kRowBytes, kRowBytes, 0},
        {"negative count", -3, kRowBytes, kRowBytes, 0},
    };
    for (const auto& c : cases) {
        // A negative stride walks upward in memory. The first row pointer is therefore the highest
        // row, (kRows - 1) * stride bytes into the buffer, and each later row lies one stride
        // below it.
        const LONG stride = c.dstStride < 0 ? -c.dstStride : c.dstStride;
        std::vector<BYTE> expected(kRows * stride, 0xEE);
        BYTE* expectedFirst =
            c.dstStride < 0 ? expected.data() + (kRows - 1) * stride : expected.data();
        const BYTE* srcFirst =
            c.srcStride < 0 ? src.data() + (kRows - 1) * -c.srcStride : src.data();
        for (LONG row = 0; row < c.rows; ++row) {
            std::memcpy(expectedFirst + row * c.dstStride, srcFirst + row * c.srcStride, c.copied);
        }
        for (const auto& v : CopyRowsAndStreamedVariants()) {
            std::vector<BYTE> dst(kRows * stride, 0xEE);
            BYTE* first = c.dstStride < 0 ? dst.data() + (kRows - 1) * stride : dst.data();
            // The arguments are the row count, the first destination row and its stride, then the
            // first source row and its stride.
            v.fn(c.rows, first, c.dstStride, srcFirst, c.srcStride);
            // The fence runs after every variant, not only the streamed ones, so each case is
            // checked the same way whatever its stores were.
            FenceStreamedStores();
            EXPECT_EQ(dst, expected) << c.what << " " << v.name;
        }
    }
}

// A band of frame rows, back to back or apart, top-down or bottom-up: the streamed rows' block
// loops and their unaligned heads and tails against memcpy.
TEST(CopyRows, BandsCopyTheSameBytes) {
    // 3846 bytes is 6 past a multiple of 16, so every row ends in a tail shorter than a register.
    // 68 rows make a band of frame rows.
    constexpr LONG kRows = 68, kRowBytes = 3840 + 6;
    std::vector<BYTE> src(size_t(kRows) * kRowBytes);
    std::mt19937 rng(5);
    kernel_test::FillRandom(src.data(), src.size(), rng);
    // The destination rows lie back to back, 10 bytes apart, or bottom-up with 58 bytes between
    // them.
    for (const LONG dstStride : {kRowBytes, kRowBytes + 10, -(kRowBytes + 58)}) {
        const size_t stride = size_t(dstStride < 0 ? -dstStride : dstStride);
        // The extra byte makes room for the one-byte shift that keeps rows off register
        // boundaries.
        std::vector<BYTE> dst(kRows * stride + 1, 0xEE), expected(dst);
        const size_t firstRow = dstStride < 0 ? (kRows - 1) * stride : 0;
        for (LONG row = 0; row < kRows; ++row) {
            // Expected rows sit at the same one-byte shift, with row r at firstRow + r *
            // dstStride, so bottom-up rows count down from the last row in memory.
            std::memcpy(&expected[1 + firstRow + ptrdiff_t{row} * dstStride],
                        &src[size_t(row) * kRowBytes], kRowBytes);
        }
        for (const auto& v : CopyRowsAndStreamedVariants()) {
            std::fill(dst.begin(), dst.end(), BYTE{0xEE});
            // One byte past an aligned start: no row begins on a register boundary.
            v.fn(kRows, &dst[1 + firstRow], dstStride, src.data(), kRowBytes);
            FenceStreamedStores();
            EXPECT_TRUE(dst == expected) << "dst stride " << dstStride << " " << v.name;
        }
    }
}

// Frames above the streaming size take the non-temporal path in the streaming variants, row by row
// or as one span.
TEST(CopyRows, LargeFramesCopyTheSameBytes) {
    constexpr LONG kRowBytes = 3840 + 6;
    // At least 1080 rows, and enough that the whole frame reaches the streaming size.
    const LONG rows = std::max<LONG>(1080, static_cast<LONG>(StreamThreshold() / kRowBytes) + 2);
    ASSERT_GE(size_t(rows) * kRowBytes, StreamThreshold());
    std::vector<BYTE> src(size_t(rows) * kRowBytes);
    std::mt19937 rng(4);
    kernel_test::FillRandom(src.data(), src.size(), rng);
    for (const LONG dstStride : {kRowBytes, kRowBytes + 10}) {
        std::vector<BYTE> dst(size_t(rows) * dstStride, 0xEE), expected(dst);
        for (LONG row = 0; row < rows; ++row) {
            std::memcpy(&expected[size_t(row) * dstStride], &src[size_t(row) * kRowBytes],
                        kRowBytes);
        }
        // Only the copyRows entries are run here, since the streamed rows stream at every size and
        // BandsCopyTheSameBytes already covers them. Here the point is whether the streaming
        // variants switch to their non-temporal path once the frame is large enough.
        for (const auto& v : CopyRowsVariants()) {
            std::fill(dst.begin(), dst.end(), BYTE{0xEE});
            v.fn(rows, dst.data(), dstStride, src.data(), kRowBytes);
            FenceStreamedStores();
            // The fence before the comparison is needed because the large frame sends streaming
            // variants through non-temporal stores.
            EXPECT_TRUE(dst == expected) << "dst stride " << dstStride << " " << v.name;
        }
    }
}

}  // namespace
