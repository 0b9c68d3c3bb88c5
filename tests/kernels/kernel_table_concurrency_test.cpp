// A test or benchmark switches the process's KernelTable between tiers while other threads call
// through it: every call must run a complete kernel and give the same bytes whichever table it
// met.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include "kernels/blend.h"
#include "kernels/c/kernels_c.h"
#include "kernels/convert.h"
#include "kernels/kernel_table.h"

namespace {

TEST(KernelTableConcurrency, CallsDuringRewritesGiveTheSameBytes) {
    constexpr size_t kBytes = 4000;  // long enough for the block loops
    std::vector<BYTE> src(kBytes);
    std::mt19937 rng(30);
    for (BYTE& b : src) b = static_cast<BYTE>(rng());
    std::vector<BYTE> rgbExpected(2 * kBytes), blendExpected(src);
    // The expected bytes come from the scalar twins before any thread starts, so every tier a
    // reader meets must match the C output; the blend skips 8 source bytes and covers (4000 - 8) /
    // 4 = 998 pixels.
    Yuy2ToRgb32Rows_C(src.data(), rgbExpected.data(), src.data() + kBytes, kBytes, 0, kBytes);
    BlendSourceAlpha_C(src.data() + 8, blendExpected.data(), (kBytes - 8) / 4, 1);

    std::atomic<bool> stop{false};
    std::vector<std::thread> writers;
    for (int w = 0; w < 2; ++w) {
        writers.emplace_back([&, w] {
            // The six masks run from no features up to every bit; the second writer starts one
            // step ahead, so the two writers keep installing different tables.
            const CpuFeatures masks[] = {0, 0x01, 0x03, 0x07, 0x10F, ~CpuFeatures{0}};
            for (size_t i = w; !stop.load(); ++i) SetKernelMask(masks[i % 6]);
        });
    }
    std::atomic<int> mismatches{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < 3; ++r) {
        readers.emplace_back([&] {
            std::vector<BYTE> copy(kBytes), rgb(2 * kBytes), blend(kBytes);
            for (int i = 0; i < 300; ++i) {
                CopySpan(copy.data(), src.data(), kBytes);
                if (copy != src) ++mismatches;
                // Each 4-byte group is checked only for its first two bytes, which the fill value
                // gives as 0x10 then 0x80.
                FillSpan(copy.data(), 0x80108010, kBytes);
                for (size_t j = 0; j < kBytes; j += 4) {
                    if (copy[j] != 0x10 || copy[j + 1] != 0x80) ++mismatches;
                }
                Yuy2ToRgb32Rows(src.data(), rgb.data(), src.data() + kBytes, kBytes, 0, kBytes);
                if (rgb != rgbExpected) ++mismatches;
                blend = src;
                BlendSourceAlpha(src.data() + 8, blend.data(), (kBytes - 8) / 4, 1);
                if (blend != blendExpected) ++mismatches;
            }
        });
    }
    // Readers are joined before stop is set, so the writers keep switching tables through every
    // reader call.
    for (auto& t : readers) t.join();
    stop = true;
    for (auto& t : writers) t.join();
    // This puts back the table chosen at load for the tests that follow.
    ResetKernelMask();
    EXPECT_EQ(mismatches.load(), 0);
}

}  // namespace
