// CPU feature bits, the KernelTable's contents and selection rule, the process's one table chosen
// at load, the tier mask, and AlignedAlloc.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "kernels/aligned_alloc.h"
#include "kernels/brush.h"
#include "kernels/c/kernels_c.h"
#include "kernels/convert.h"
#include "kernels/cpu_features.h"
#include "kernels/kernel_table.h"
#include "kernels/x86/kernels_x86.h"

namespace {

// Returns the process to the table chosen at load after tests that pick others.
class KernelTableTest : public ::testing::Test {
  protected:
    void TearDown() override {
        unsetenv("QX_CPU_MASK");
        ResetKernelMask();
    }
};

CpuidAnswers Answers(const char* vendor, DWORD leaf1Edx, DWORD maxExtended, DWORD extendedEdx) {
    CpuidAnswers a;
    a.maxStandardLeaf = 1;
    std::memcpy(a.vendor, vendor, 12);
    a.leaf1Edx = leaf1Edx;
    a.maxExtendedLeaf = maxExtended;
    a.extendedLeaf1Edx = extendedEdx;
    return a;
}

constexpr DWORD kTsc = 1u << 4, kMmx = 1u << 23, kSse = 1u << 25, kSse2 = 1u << 26;
constexpr DWORD kMmxExt = 1u << 22, k3DNowExt = 1u << 30, k3DNow = 1u << 31;

TEST(CpuFeatures, BitsFollowTheDetectionRules) {
    CpuidAnswers noCpuid = Answers("GenuineIntel", kMmx, 0x80000001, 0);
    noCpuid.hasCpuid = false;
    CpuidAnswers noLeaf1 = Answers("GenuineIntel", kMmx, 0x80000001, 0);
    noLeaf1.maxStandardLeaf = 0;
    const DWORD all = kTsc | kMmx | kSse | kSse2;
    const DWORD allExt = k3DNow | k3DNowExt | kMmxExt;
    const struct {
        const char* what;
        CpuidAnswers answers;
        CpuFeatures expected;
    } cases[] = {
        {"no CPUID", noCpuid, 0},
        {"highest standard leaf 0", noLeaf1, 0},
        {"Intel: extended bits ignored", Answers("GenuineIntel", all, 0x80000008, allExt), 0x4F},
        {"Intel: 0x02 only from SSE", Answers("GenuineIntel", kMmx, 0x80000008, kMmxExt), 0x01},
        {"AMD: extended bits", Answers("AuthenticAMD", kMmx, 0x80000008, allExt), 0x33},
        {"AMD without extended leaf 1", Answers("AuthenticAMD", kMmx, 0x80000000, allExt), 0x01},
        {"vendor compared in full", Answers("AuthenticAMX", kMmx, 0x80000008, allExt), 0x01},
        {"SSE sets 0x02 and 0x04", Answers("GenuineIntel", kSse, 0x80000000, 0), 0x06},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CpuFeaturesFromCpuid(c.answers), c.expected) << c.what;
    }
}

TEST(CpuFeatures, ThisProcessorHasTheX86_64Baseline) {
    EXPECT_EQ(DetectCpuFeatures() & 0x0F, 0x0Fu);   // MMX, integer SSE, SSE, SSE2
    EXPECT_EQ(DetectCpuFeatures() & kCpuAvx2, 0u);  // the extension bit is never detected here
}

// Chosen once, when the module loads, for the detected features masked by QX_CPU_MASK (ctest also
// runs this with QX_CPU_MASK=0 set); the stamp slots hold the fixed stamps.
TEST(KernelTable, ChosenAtLoad) {
    const KernelTable& chosen = ChooseKernels(DetectKernelFeatures() & CpuMaskFromEnvironment());
    EXPECT_EQ(&Kernels(), &chosen);
    const StampFn stamps[] = {StampRound, StampSquare, StampSquare, StampSpray, StampSquare};
    for (int kind = 0; kind < kBrushKinds; ++kind) EXPECT_EQ(StampEntry(kind), stamps[kind]);
    // The table's copy is a working copy.
    const char text[] = "chosen copy";
    char out[sizeof text] = {};
    EXPECT_EQ(CopySpan(out, text, sizeof text), out);
    EXPECT_STREQ(out, text);
}

TEST_F(KernelTableTest, SelectionRuleFollowsTheMask) {
    const bool avx2 = DetectAvx2();
    const struct {
        CpuFeatures mask;
        CopySpanFn copy;
        FillSpanFn fill;
        BlendSourceAlphaFn blend;
    } cases[] = {
        {0x00, CopySpan_C, FillSpan_C, BlendSourceAlpha_C},
        {0x01, CopySpan_SSE2, FillSpan_C, BlendSourceAlpha_C},
        {0x02, CopySpanStream_SSE2, FillSpan_C, BlendSourceAlpha_C},
        {0x03, CopySpanStream_SSE2, FillSpan_C, BlendSourceAlpha_C},  // 0x02 wins over 0x01
        {0x04, CopySpan_C, FillSpan_SSE2, BlendSourceAlpha_C},
        {0x09, CopySpan_SSE2, FillSpan_C, BlendSourceAlpha_SSE2},
        {0x107, avx2 ? CopySpanStream_AVX2 : CopySpanStream_SSE2, FillSpan_SSE2,
         avx2 ? BlendSourceAlpha_AVX2 : BlendSourceAlpha_C},
        {0x10F, avx2 ? CopySpanStream_AVX2 : CopySpanStream_SSE2, FillSpan_SSE2,
         avx2 ? BlendSourceAlpha_AVX2 : BlendSourceAlpha_SSE2},
        {0x109, avx2 ? CopySpan_AVX2 : CopySpan_SSE2, FillSpan_C,
         avx2 ? BlendSourceAlpha_AVX2 : BlendSourceAlpha_SSE2},
    };
    for (const auto& c : cases) {
        SetKernelMask(c.mask);
        EXPECT_EQ(Kernels().copySpan, c.copy) << std::hex << c.mask;
        EXPECT_EQ(Kernels().fillSpan, c.fill) << std::hex << c.mask;
        EXPECT_EQ(Kernels().blendSourceAlpha, c.blend) << std::hex << c.mask;
        EXPECT_EQ(StampEntry(0), &StampRound);
        EXPECT_EQ(StampEntry(3), &StampSpray);
    }
}

TEST_F(KernelTableTest, EnvironmentMaskIsHonoured) {
    const struct {
        const char* value;
        CopySpanFn copy;
    } cases[] = {{"0", CopySpan_C},
                 {"0x1", CopySpan_SSE2},
                 {"3", CopySpanStream_SSE2},
                 {"not a number", DetectAvx2() ? CopySpanStream_AVX2 : CopySpanStream_SSE2}};
    for (const auto& c : cases) {
        setenv("QX_CPU_MASK", c.value, 1);
        EXPECT_EQ(ChooseKernels(ProcessKernelFeatures()).copySpan, c.copy) << c.value;
    }
}

// The conversions take the tier the masked features allow; kCpuAvx512 alone
// (without the processor's support) never selects the AVX512 kernels.
TEST_F(KernelTableTest, ConversionTierFollowsTheMask) {
    const bool avx2 = DetectAvx2(), avx512 = DetectAvx512();
    const struct {
        const char* mask;
        Yuy2ToRgb32RowsFn toRgb;
        Rgb32ToYuy2RowsFn toYuy2;
    } cases[] = {
        {"0", Yuy2ToRgb32Rows_C, Rgb32ToYuy2Rows_C},
        {"0x8", Yuy2ToRgb32Rows_SSE2, Rgb32ToYuy2Rows_SSE2},
        {"0x108", avx2 ? Yuy2ToRgb32Rows_AVX2 : Yuy2ToRgb32Rows_SSE2,
         avx2 ? Rgb32ToYuy2Rows_AVX2 : Rgb32ToYuy2Rows_SSE2},
        {"0x208", avx512 ? Yuy2ToRgb32Rows_AVX512 : Yuy2ToRgb32Rows_SSE2,
         avx512 ? Rgb32ToYuy2Rows_AVX512 : Rgb32ToYuy2Rows_SSE2},
        {"0xFFFFFFFF",
         avx512 ? Yuy2ToRgb32Rows_AVX512 : (avx2 ? Yuy2ToRgb32Rows_AVX2 : Yuy2ToRgb32Rows_SSE2),
         avx512 ? Rgb32ToYuy2Rows_AVX512 : (avx2 ? Rgb32ToYuy2Rows_AVX2 : Rgb32ToYuy2Rows_SSE2)},
    };
    if (!avx512) std::printf("note: AVX512 conversions not supported here, never selected\n");
    for (const auto& c : cases) {
        setenv("QX_CPU_MASK", c.mask, 1);
        const KernelTable& table = ChooseKernels(ProcessKernelFeatures());
        EXPECT_EQ(table.yuy2ToRgb32Rows, c.toRgb) << c.mask;
        EXPECT_EQ(table.rgb32ToYuy2Rows, c.toYuy2) << c.mask;
    }
}

// The output row copies follow the same masked features: with kCpuSse they stream (their
// streaming variants, and the unfenced streamed rows), with kCpuMmx alone they use cached blocks,
// with neither the word copy.
TEST_F(KernelTableTest, RowCopyMethodFollowsTheMask) {
    const bool avx2 = DetectAvx2();
    const struct {
        CpuFeatures mask;
        CopyRowFastFn row;
        CopyRowsFn rows;
        CopyRowsFn streamed;
    } cases[] = {
        {0x00, CopyRowFast_C, CopyRows_C, CopyRows_C},
        // integer SSE alone does not stream rows
        {0x03, CopyRowFast_SSE2, CopyRows_SSE2, CopyRows_C},
        {0x04, CopyRowFastStream_SSE2, CopyRowsStream_SSE2, CopyRowsStreamedUnfenced_SSE2},
        {0x0F, CopyRowFastStream_SSE2, CopyRowsStream_SSE2, CopyRowsStreamedUnfenced_SSE2},
        {0x101, avx2 ? CopyRowFast_AVX2 : CopyRowFast_SSE2, avx2 ? CopyRows_AVX2 : CopyRows_SSE2,
         CopyRows_C},
        {0x10F, avx2 ? CopyRowFastStream_AVX2 : CopyRowFastStream_SSE2,
         avx2 ? CopyRowsStream_AVX2 : CopyRowsStream_SSE2,
         avx2 ? CopyRowsStreamedUnfenced_AVX2 : CopyRowsStreamedUnfenced_SSE2},
    };
    for (const auto& c : cases) {
        SetKernelMask(c.mask);
        EXPECT_EQ(Kernels().copyRowFast, c.row) << std::hex << c.mask;
        EXPECT_EQ(Kernels().copyRows, c.rows) << std::hex << c.mask;
        EXPECT_EQ(Kernels().copyRowsStreamed, c.streamed) << std::hex << c.mask;
    }
}

// For every mask the process runs the one table chosen for the masked features, and choosing
// again (as a second test of the same mask would) changes nothing; ResetKernelMask returns to the
// table chosen at load.
TEST_F(KernelTableTest, MaskSelectsOneWholeTable) {
    const KernelTable& atLoad = Kernels();
    for (unsigned subset = 0; subset < (1u << kKernelFeatureCount); ++subset) {
        CpuFeatures mask = 0;
        for (int i = 0; i < kKernelFeatureCount; ++i) {
            if (subset & (1u << i)) mask |= kKernelFeatureBits[i].bit;
        }
        SetKernelMask(mask);
        const KernelTable& expected = ChooseKernels(DetectKernelFeatures() & mask);
        for (int again = 0; again < 2; ++again) {
            ASSERT_EQ(&Kernels(), &expected) << std::hex << mask;
            SetKernelMask(mask);
        }
    }
    ResetKernelMask();
    EXPECT_EQ(&Kernels(), &atLoad);
}

// Every tier with a vector fused alpha row has a vector prepared row, so the drawing's prepared
// copy is the faster path wherever it is taken.
TEST(KernelTable, PreparedRowHasATierWhereverTheAlphaRowHas) {
    for (size_t i = 0; i < (size_t{1} << kKernelFeatureCount); ++i) {
        CpuFeatures features = 0;
        for (int bit = 0; bit < kKernelFeatureCount; ++bit) {
            if (i & (size_t{1} << bit)) features |= kKernelFeatureBits[bit].bit;
        }
        const KernelTable& k = ChooseKernels(features);
        EXPECT_EQ(k.compositePreparedRows == CompositePreparedRows_C,
                  k.compositeAlphaRow == CompositeAlphaRow_C)
            << std::hex << features;
    }
}

// Each named tier has every bit of the one below it, and the scalar tier picks the scalar twins.
TEST(KernelTable, TiersRiseFromTheScalarTwins) {
    for (size_t i = 1; i < std::size(kKernelTiers); ++i) {
        const CpuFeatures below = kKernelTiers[i - 1].features, tier = kKernelTiers[i].features;
        EXPECT_EQ(tier & below, below) << kKernelTiers[i].name;
        EXPECT_NE(tier, below) << kKernelTiers[i].name;
    }
    const KernelTable& scalar = ChooseKernels(kKernelTiers[0].features);
    EXPECT_EQ(scalar.copySpan, &CopySpan_C);
    EXPECT_EQ(scalar.yuy2ToRgb32Rows, &Yuy2ToRgb32Rows_C);
    EXPECT_EQ(scalar.copyRows, &CopyRows_C);
    // Bits outside the kernel feature bits pick nothing.
    EXPECT_EQ(&ChooseKernels(kCpu3DNow | kCpu3DNowExt | kCpuTsc), &scalar);
}

// One alignment for every tier: a whole register of the widest (AVX-512).
TEST_F(KernelTableTest, AlignedAllocIsAlwaysAlignedTo64Bytes) {
    for (const KernelTier& tier : kKernelTiers) {
        SetKernelMask(tier.features);
        for (size_t bytes : {size_t{0}, size_t{1}, size_t{7}, size_t{24}, size_t{1} << 20}) {
            void* p = AlignedAlloc(bytes);
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 64, 0u) << tier.name << " " << bytes;
            std::memset(p, 0x5A, bytes);  // the whole request is usable
            AlignedFree(p);
        }
    }
    AlignedFree(nullptr);
}

TEST(KernelTable, KindsWithoutASlotPaintNothing) {
    EXPECT_EQ(StampEntry(-1), nullptr);
    EXPECT_EQ(StampEntry(kBrushKinds), nullptr);
    BYTE canvas[16 * 16 * 4] = {};
    const Brush brush{7, 0x00FFFFFF, 255, 3, 16, 16};
    StampBrushAt(canvas, 8, 8, brush);
    for (BYTE b : canvas) ASSERT_EQ(b, 0);
}

}  // namespace
