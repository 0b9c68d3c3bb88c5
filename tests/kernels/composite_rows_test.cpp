// The fused compositing rows: every tier, the scalar one included, against the whole-row sequence
// of the scalar kernels (convert, key or blend, convert back, keep the pairs the layer leaves
// out), on random rows with runs of keyed, transparent and covered pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "kernel_test_support.h"
#include "kernels/c/kernels_c.h"
#include "kernels/composite_rows.h"
#include "kernels/kernel_table.h"
#include "kernels/weighted_rows.h"

namespace {

using kernel_test::GuardedBuffer;
using kernel_test::PageEndBuffer;

constexpr DWORD kImageKey = 0x00FF00FF;
constexpr DWORD kTextKey = 0x00EFEFEF;

DWORD PixelAt(const BYTE* p, size_t i) {
    DWORD v;
    std::memcpy(&v, p + 4 * i, 4);
    return v;
}

// The whole-row sequence, then the untouched pairs put back.
void ReferenceRow(BYTE* frame, const BYTE* layer, size_t rowPixels, size_t first, size_t end,
                  bool alphaLayer, DWORD key, LONG opacity) {
    std::vector<BYTE> picture(4 * rowPixels), result(4 * rowPixels), yuy2(2 * rowPixels);
    Yuy2ToRgb32Row_C(frame, picture.data(), 0, rowPixels);
    result = picture;
    if (alphaLayer) {
        BlendSourceAlphaSpan_C(layer, result.data(), rowPixels);
    } else {
        ColorKeySpan_C(layer, result.data(), rowPixels, key);
        if (opacity != 0) {
            BlendConstantAlphaSpan_C(result.data(), picture.data(), rowPixels, opacity);
            result = picture;
        }
    }
    Rgb32ToYuy2Row_C(result.data(), yuy2.data(), rowPixels / 2);
    const size_t lastPair = (std::min(end, rowPixels) + 1) / 2;
    for (size_t k = first / 2; k < lastPair; ++k) {
        const DWORD a = PixelAt(layer, 2 * k), b = PixelAt(layer, 2 * k + 1);
        const bool written = alphaLayer ? ((a | b) >> 24) != 0 : (a != key || b != key);
        if (written) std::memcpy(frame + 4 * k, yuy2.data() + 4 * k, 4);
    }
}

// Runs of one kind each: all keyed (or alpha 0), all covered, mixed pixel by pixel, or all opaque
// (alpha 255, or never the key); covered alpha values favour 255 and 0, the blend's special cases,
// and some pixels differ from the key in the alpha byte only.
void FillLayer(BYTE* p, size_t pixels, bool alphaLayer, DWORD key, std::mt19937& rng) {
    size_t i = 0;
    while (i < pixels) {
        const size_t run = std::min<size_t>(pixels - i, 1 + rng() % 300);
        const unsigned kind = rng() % 4;
        for (size_t j = i; j < i + run; ++j) {
            DWORD v = static_cast<DWORD>(rng());
            const bool left = kind == 0 || (kind == 2 && rng() % 2 == 0);
            if (kind == 3) {
                v = alphaLayer ? v | 0xFF000000u : v & 0x00FFFFFF;  // opaque, never the key
                if (!alphaLayer && v == key) v ^= 1;
            } else if (alphaLayer) {
                if (left) {
                    v &= 0x00FFFFFF;
                } else if (rng() % 3 == 0) {
                    v |= 0xFF000000u;
                } else if ((v >> 24) == 0) {
                    v |= 0x01000000u;
                }
            } else if (left) {
                v = key;
            } else if (rng() % 8 == 0) {
                v = key | 0xFF000000u;
            }
            std::memcpy(p + 4 * j, &v, 4);
        }
        i += run;
    }
}

using KeyedVariant = kernel_test::Variant<CompositeKeyedRowFn>;
using AlphaVariant = kernel_test::Variant<CompositeAlphaRowFn>;

// Every variant the selection can pick, the scalar twin included.
std::vector<KeyedVariant> KeyedVariants() {
    return kernel_test::Variants(&KernelTable::compositeKeyedRow);
}
std::vector<AlphaVariant> AlphaVariants() {
    return kernel_test::Variants(&KernelTable::compositeAlphaRow);
}

std::vector<size_t> RowWidths() {
    std::vector<size_t> widths;
    for (size_t w = 2; w <= 48; w += 2) widths.push_back(w);
    for (size_t w : {62, 64, 66, 126, 128, 130, 132, 254, 256, 258, 260, 300, 386, 720})
        widths.push_back(w);
    return widths;
}

// The runs a row is composited over: the whole row, random runs (odd ends included), runs that
// end at or past the row's end, and an empty one.
std::vector<std::pair<size_t, size_t>> Runs(size_t rowPixels, std::mt19937& rng) {
    std::vector<std::pair<size_t, size_t>> runs{
        {0, rowPixels}, {0, rowPixels + 7}, {rowPixels / 2, rowPixels / 2}, {1, SIZE_MAX}};
    for (int i = 0; i < 4; ++i) {
        const size_t a = rng() % (rowPixels + 1), b = rng() % (rowPixels + 1);
        runs.push_back({std::min(a, b), std::max(a, b)});
    }
    runs.push_back({rowPixels - std::min<size_t>(rowPixels, 3), rowPixels});
    return runs;
}

struct LayerCase {
    const char* name;
    bool alphaLayer;
    DWORD key;
    LONG opacity;
};
constexpr LayerCase kLayerCases[] = {
    {"text key", false, kTextKey, 0},
    {"image key", false, kImageKey, 0},
    {"image blend 128", false, kImageKey, 128},
    {"image blend 1", false, kImageKey, 1},
    {"image blend 255", false, kImageKey, 255},
    {"image blend 256", false, kImageKey, 256},
    {"alpha", true, 0, 0},
};

TEST(CompositeRows, EveryTierMatchesTheWholeRowSequence) {
    const std::vector<KeyedVariant> keyedVariants = KeyedVariants();
    const std::vector<AlphaVariant> alphaVariants = AlphaVariants();
    std::mt19937 rng(13);
    for (const LayerCase& c : kLayerCases) {
        for (size_t rowPixels : RowWidths()) {
            PageEndBuffer layer(4 * rowPixels);  // an over-read of the layer row faults
            FillLayer(layer.data(), rowPixels, c.alphaLayer, c.key, rng);
            const std::vector<BYTE> layerBefore(layer.data(), layer.data() + 4 * rowPixels);
            for (const auto& [first, end] : Runs(rowPixels, rng)) {
                for (size_t offset : {0, 4, 6}) {
                    GuardedBuffer expected(2 * rowPixels, offset);
                    kernel_test::FillRandom(expected.data(), 2 * rowPixels, rng);
                    const std::vector<BYTE> before = expected.whole();
                    ReferenceRow(expected.data(), layer.data(), rowPixels, first, end, c.alphaLayer,
                                 c.key, c.opacity);
                    const auto check = [&](const std::string& name, const auto& run) {
                        GuardedBuffer frame(2 * rowPixels, offset);
                        std::memcpy(frame.data() - GuardedBuffer::kGuard, before.data(),
                                    before.size());
                        run(frame.data());
                        ASSERT_EQ(frame.whole(), expected.whole())
                            << name << ' ' << c.name << " row " << rowPixels << " run [" << first
                            << ", " << end << ") offset " << offset;
                    };
                    if (c.alphaLayer) {
                        for (const AlphaVariant& v : alphaVariants) {
                            check(v.name,
                                  [&](BYTE* f) { v.fn(f, layer.data(), rowPixels, first, end); });
                        }
                    } else {
                        for (const KeyedVariant& v : keyedVariants) {
                            check(v.name, [&](BYTE* f) {
                                v.fn(f, layer.data(), rowPixels, first, end, c.key, c.opacity);
                            });
                        }
                    }
                }
            }
            ASSERT_EQ(std::vector<BYTE>(layer.data(), layer.data() + 4 * rowPixels), layerBefore);
        }
    }
}

// A keyed image row prepared as weighted words at an opacity of 1..255 gives, in every tier, the
// bytes of the keyed row at that opacity (the whole-row sequence); neither plane is read past the
// row.
TEST(CompositeRows, WeightedRowsMatchTheKeyedSequenceInEveryTier) {
    const auto variants = kernel_test::Variants(&KernelTable::compositeWeightedRow);
    std::mt19937 rng(16);
    for (const LONG opacity : {1, 2, 77, 128, 179, 254, 255}) {
        for (size_t rowPixels : RowWidths()) {
            std::vector<BYTE> layer(4 * rowPixels);
            FillLayer(layer.data(), rowPixels, false, kImageKey, rng);
            PageEndBuffer colour(2 * rowPixels), redWeight(2 * rowPixels);
            uint16_t* c = reinterpret_cast<uint16_t*>(colour.data());
            uint16_t* rw = reinterpret_cast<uint16_t*>(redWeight.data());
            PrepareWeightedRow(layer.data(), rowPixels, kImageKey, opacity, c, rw);
            for (const auto& [first, end] : Runs(rowPixels, rng)) {
                std::vector<BYTE> before(2 * rowPixels);
                kernel_test::FillRandom(before.data(), before.size(), rng);
                std::vector<BYTE> expected = before;
                ReferenceRow(expected.data(), layer.data(), rowPixels, first, end, false, kImageKey,
                             opacity);
                for (const auto& v : variants) {
                    PageEndBuffer frame(2 * rowPixels);
                    std::memcpy(frame.data(), before.data(), before.size());
                    v.fn(frame.data(), c, rw, rowPixels, first, end);
                    ASSERT_EQ(std::vector<BYTE>(frame.data(), frame.data() + 2 * rowPixels),
                              expected)
                        << v.name << " opacity " << opacity << " row " << rowPixels << " run ["
                        << first << ", " << end << ")";
                }
            }
        }
    }
}

// The frame row is read no further than its own end: the last pair's chroma is its own.
TEST(CompositeRows, ReadNothingPastTheRowEnd) {
    std::mt19937 rng(14);
    for (const AlphaVariant& tier : AlphaVariants()) {
        for (size_t rowPixels : RowWidths()) {
            PageEndBuffer layer(4 * rowPixels);
            PageEndBuffer frame(2 * rowPixels);
            FillLayer(layer.data(), rowPixels, true, 0, rng);
            kernel_test::FillRandom(frame.data(), 2 * rowPixels, rng);
            std::vector<BYTE> expected(frame.data(), frame.data() + 2 * rowPixels);
            ReferenceRow(expected.data(), layer.data(), rowPixels, 0, rowPixels, true, 0, 0);
            tier.fn(frame.data(), layer.data(), rowPixels, 0, rowPixels);
            ASSERT_EQ(std::vector<BYTE>(frame.data(), frame.data() + 2 * rowPixels), expected)
                << tier.name << " row " << rowPixels;
        }
    }
}

// A layer that leaves a whole row out writes nothing, even where converting the picture there and
// back would change its bytes.
TEST(CompositeRows, UntouchedPairsKeepTheirBytes) {
    std::mt19937 rng(15);
    constexpr size_t kPixels = 300;
    std::vector<BYTE> keyedLayer(4 * kPixels), clear(4 * kPixels, 0);
    for (size_t i = 0; i < kPixels; ++i) std::memcpy(&keyedLayer[4 * i], &kTextKey, 4);
    const std::vector<KeyedVariant> keyed = KeyedVariants();
    const std::vector<AlphaVariant> alpha = AlphaVariants();
    for (size_t i = 0; i < keyed.size() && i < alpha.size(); ++i) {
        std::vector<BYTE> frame(2 * kPixels);
        kernel_test::FillRandom(frame.data(), frame.size(), rng);
        const std::vector<BYTE> before = frame;
        keyed[i].fn(frame.data(), keyedLayer.data(), kPixels, 0, kPixels, kTextKey, 0);
        keyed[i].fn(frame.data(), keyedLayer.data(), kPixels, 0, kPixels, kTextKey, 200);
        alpha[i].fn(frame.data(), clear.data(), kPixels, 0, kPixels);
        EXPECT_EQ(frame, before) << keyed[i].name;
    }
}

}  // namespace
