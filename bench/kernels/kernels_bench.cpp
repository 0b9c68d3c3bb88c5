// Pixel kernel benchmarks. Each variant is registered together with its reference; the ratio table
// printed at the end divides the two times measured in this same run.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "kernels/blend.h"
#include "kernels/c/kernels_c.h"
#include "kernels/convert.h"
#include "kernels/cpu_features.h"
#include "kernels/kernel_table.h"
#include "kernels/prepared_blocks.h"
#include "kernels/weighted_rows.h"
#include "kernels/x86/kernels_x86.h"
#include "ratio_reporter.h"

#if QX_HAVE_LIBYUV
#include <libyuv.h>
#endif

namespace {

// A 64-byte aligned buffer of random bytes.
class Buffer {
  public:
    explicit Buffer(size_t bytes)
        : data_(static_cast<BYTE*>(std::aligned_alloc(64, Round(bytes)))) {
        std::mt19937 rng(static_cast<unsigned>(bytes));
        for (size_t i = 0; i < bytes; ++i) data_[i] = static_cast<BYTE>(rng());
    }
    ~Buffer() { std::free(data_); }
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;
    BYTE* get() const { return data_; }

  private:
    static size_t Round(size_t bytes) { return (bytes + 63) / 64 * 64; }
    BYTE* data_;
};

struct Frame {
    const char* name;
    LONG width, height;
};
constexpr Frame kFrames[] = {{"720x576", 720, 576}, {"1920x1080", 1920, 1080}};

RatioReporter* g_reporter = nullptr;

// Registers `body` under `name`, bytes processed per iteration, compared with `reference` if given.
// Every benchmark warms up first, so the first of a group does not pay for page faults or a cold
// cache that the others then find warm.
void Add(const std::string& name, size_t bytes, std::function<void()> body,
         const std::string& reference = "") {
    benchmark::RegisterBenchmark(
        name.c_str(),
        [bytes, body](benchmark::State& state) {
            for (auto _ : state) {
                body();
                benchmark::ClobberMemory();
            }
            state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
        })
        ->UseRealTime()
        ->MinWarmUpTime(0.1);
    if (!reference.empty()) g_reporter->Compare(name, reference);
}

// Source and destination buffers for cache-cold copies: enough pairs that together they span
// kColdBytes per side (twice this machine's 32 MiB shared cache), used in turn, so each copy finds
// neither of its buffers in any cache.
constexpr size_t kColdBytes = size_t(64) << 20;

class BufferRing {
  public:
    BufferRing(size_t bytes, size_t count) {
        for (size_t i = 0; i < count; ++i) {
            src_.push_back(std::make_unique<Buffer>(bytes));
            dst_.push_back(std::make_unique<Buffer>(bytes));
        }
    }
    // The next pair in turn.
    std::pair<BYTE*, const BYTE*> Next() {
        next_ = next_ + 1 == src_.size() ? 0 : next_ + 1;
        return {dst_[next_]->get(), src_[next_]->get()};
    }

  private:
    std::vector<std::unique_ptr<Buffer>> src_, dst_;
    size_t next_ = 0;
};

struct CopyVariant {
    const char* name;
    CopySpanFn fn;
};

std::vector<CopyVariant> CopyVariants() {
    std::vector<CopyVariant> variants{{"CopySpan_C", CopySpan_C},
                                      {"CopySpan_SSE2", CopySpan_SSE2},
                                      {"CopySpanStream_SSE2", CopySpanStream_SSE2}};
    if (DetectAvx2()) {
        variants.push_back({"CopySpan_AVX2", CopySpan_AVX2});
        variants.push_back({"CopySpanStream_AVX2", CopySpanStream_AVX2});
    }
    return variants;
}

void RegisterCopies() {
    for (const Frame& f : kFrames) {
        const std::string frame = f.name;
        const size_t row = size_t(2) * f.width, whole = row * f.height;
        const LONG stride = LONG(row);
        // Cache-hot: one pair of buffers copied again and again. Buffers live as long as the
        // process: the benchmarks run after registration.
        auto* src = new Buffer(whole);
        auto* dst = new Buffer(whole);
        const struct {
            std::string what;
            size_t bytes;
        } spans[] = {{"row" + frame, row}, {"frame" + frame, whole}};
        for (const auto& span : spans) {
            const std::string base = "Copy/hot/" + span.what + "/";
            const size_t n = span.bytes;
            Add(base + "memcpy", n, [=] { std::memcpy(dst->get(), src->get(), n); });
            for (const CopyVariant& v : CopyVariants()) {
                Add(
                    base + v.name, n, [=, fn = v.fn] { fn(dst->get(), src->get(), DWORD(n)); },
                    base + "memcpy");
            }
            Add(
                base + "CopySpan", n, [=] { CopySpan(dst->get(), src->get(), DWORD(n)); },
                base + "memcpy");
        }
        Add(
            "Copy/hot/row" + frame + "/CopyRowFast", row,
            [=] { CopyRowFast(dst->get(), src->get(), DWORD(row)); },
            "Copy/hot/row" + frame + "/memcpy");
        Add(
            "Copy/hot/frame" + frame + "/CopyRows", whole,
            [=] { CopyRows(f.height, dst->get(), stride, src->get(), stride); },
            "Copy/hot/frame" + frame + "/memcpy");

        // Cache-cold whole frames: every variant walks the same ring of buffers.
        auto* ring = new BufferRing(whole, (kColdBytes + whole - 1) / whole);
        const std::string cold = "Copy/cold/frame" + frame + "/";
        Add(cold + "memcpy", whole, [=] {
            const auto [d, s] = ring->Next();
            std::memcpy(d, s, whole);
        });
        for (const CopyVariant& v : CopyVariants()) {
            Add(
                cold + v.name, whole,
                [=, fn = v.fn] {
                    const auto [d, s] = ring->Next();
                    fn(d, s, DWORD(whole));
                },
                cold + "memcpy");
        }
        Add(
            cold + "CopyRows", whole,
            [=] {
                const auto [d, s] = ring->Next();
                CopyRows(f.height, d, stride, s, stride);
            },
            cold + "memcpy");
    }
}

template <typename Fn>
struct Tier {
    const char* name;
    Fn fn;
};

// The variants of one family in the processor tiers this machine has (C, SSE2, AVX2, AVX512), as
// the kernel selection picks them; a tier that improves nothing over the one below is left out.
template <typename Fn>
std::vector<Tier<Fn>> Tiers(Fn KernelTable::*member) {
    const CpuFeatures here = DetectKernelFeatures();
    std::vector<Tier<Fn>> tiers;
    for (const KernelTier& tier : kKernelTiers) {
        if ((tier.features & here) != tier.features) break;
        const Fn fn = ChooseKernels(tier.features).*member;
        if (tiers.empty() || tiers.back().fn != fn) tiers.push_back({tier.name, fn});
    }
    return tiers;
}

void RegisterConversions() {
    for (const Frame& f : kFrames) {
        const std::string frame = f.name;
        const LONG yuy2Stride = 2 * f.width, bgraStride = 4 * f.width;
        auto* yuy2 = new Buffer(size_t(yuy2Stride) * f.height);
        auto* bgra = new Buffer(size_t(bgraStride) * f.height);
        const BYTE* yuy2End = yuy2->get() + size_t(yuy2Stride) * f.height;

        const std::string toRgb = "Yuy2ToRgb32/" + frame + "/";
        for (const auto& t : Tiers(&KernelTable::yuy2ToRgb32Rows)) {
            Add(
                toRgb + t.name, size_t(yuy2Stride) * f.height,
                [=, fn = t.fn] {
                    fn(yuy2->get(), bgra->get(), yuy2End, yuy2Stride, bgraStride, yuy2Stride);
                },
                t.fn == Yuy2ToRgb32Rows_C ? "" : toRgb + "C");
#if QX_HAVE_LIBYUV
            if (t.fn != Yuy2ToRgb32Rows_C) g_reporter->Compare(toRgb + t.name, toRgb + "libyuv");
#endif
        }
        const std::string toYuy2 = "Rgb32ToYuy2/" + frame + "/";
        for (const auto& t : Tiers(&KernelTable::rgb32ToYuy2Rows)) {
            Add(
                toYuy2 + t.name, size_t(bgraStride) * f.height,
                [=, fn = t.fn] {
                    fn(bgra->get(), yuy2->get(), bgraStride, yuy2Stride, f.width, f.height);
                },
                t.fn == Rgb32ToYuy2Rows_C ? "" : toYuy2 + "C");
#if QX_HAVE_LIBYUV
            if (t.fn != Rgb32ToYuy2Rows_C) g_reporter->Compare(toYuy2 + t.name, toYuy2 + "libyuv");
#endif
        }
#if QX_HAVE_LIBYUV
        Add(toRgb + "libyuv", size_t(yuy2Stride) * f.height, [=] {
            libyuv::YUY2ToARGB(yuy2->get(), yuy2Stride, bgra->get(), bgraStride, f.width, f.height);
        });
        Add(toYuy2 + "libyuv", size_t(bgraStride) * f.height, [=] {
            libyuv::ARGBToYUY2(bgra->get(), bgraStride, yuy2->get(), yuy2Stride, f.width, f.height);
        });
#endif
    }
}

void RegisterBlends() {
    const Frame& f = kFrames[0];
    const size_t bytes = size_t(4) * f.width * f.height;
    auto* src = new Buffer(bytes);
    auto* dst = new Buffer(bytes);
    const std::string frame = f.name;
    const std::string key = "ColorKeyCopy/" + frame + "/";
    for (const auto& t : Tiers(&KernelTable::colorKeyCopy)) {
        Add(
            key + t.name, bytes,
            [=, fn = t.fn] { fn(src->get(), dst->get(), 0, 0, f.width, f.height, 0x00FF00FF); },
            t.fn == ColorKeyCopy_C ? "" : key + "C");
    }
    const std::string constant = "BlendConstantAlpha/" + frame + "/";
    for (const auto& t : Tiers(&KernelTable::blendConstantAlpha)) {
        Add(
            constant + t.name, bytes,
            [=, fn = t.fn] { fn(src->get(), dst->get(), f.width, f.height, 160); },
            t.fn == BlendConstantAlpha_C ? "" : constant + "C");
    }
    const std::string source = "BlendSourceAlpha/" + frame + "/";
    for (const auto& t : Tiers(&KernelTable::blendSourceAlpha)) {
        Add(
            source + t.name, bytes,
            [=, fn = t.fn] { fn(src->get(), dst->get(), f.width, f.height); },
            t.fn == BlendSourceAlpha_C ? "" : source + "C");
    }
}

// A 1920-pixel BGRA layer row for the compositing rows: every pixel at alpha 160 (dense), or in
// every fourth block a short stroke of eight pixels, opaque with soft ends (sparse, as a drawing).
std::vector<BYTE> LayerRow(size_t pixels, bool sparse) {
    std::vector<BYTE> row(4 * pixels);
    std::mt19937 rng(7);
    for (size_t i = 0; i < pixels; ++i) {
        BYTE* p = &row[4 * i];
        p[0] = static_cast<BYTE>(rng());
        p[1] = static_cast<BYTE>(rng());
        p[2] = static_cast<BYTE>(rng());
        p[3] = 160;
        if (sparse) {
            const size_t inBlock = i % (4 * kBlockPixels);
            p[3] = inBlock < 5 || inBlock > 12 ? 0 : (inBlock == 5 || inBlock == 12 ? 96 : 255);
        }
    }
    return row;
}

// The prepared-block row per tier against its scalar twin, and beside each vector tier the fused
// alpha row of the same tier over the layer row the blocks come from (what the prepared row
// replaces). A tier added to the kernel choice (AVX-512) shows up here by itself.
void RegisterPreparedRows() {
    constexpr size_t kPixels = 1920;
    for (const bool sparse : {false, true}) {
        auto* layer = new std::vector<BYTE>(LayerRow(kPixels, sparse));
        auto* blocks = new std::vector<PreparedBlock>;
        auto* places = new std::vector<PreparedBlockPlace>;
        for (size_t column = 0; column < kPixels; column += kBlockPixels) {
            PreparedBlock block;
            PreparedBlockPlace place;
            if (!PrepareAlphaBlock(layer->data(), kPixels, column, block, place)) continue;
            blocks->push_back(block);
            places->push_back(place);
        }
        auto* frame = new Buffer(2 * kPixels);
        const std::string base =
            std::string("CompositeRow/") + (sparse ? "sparse" : "dense") + "1920/";
        const size_t bytes = 2 * kPixels;
        for (const auto& t : Tiers(&KernelTable::compositeAlphaRow)) {
            Add(base + "AlphaRow_" + t.name, bytes,
                [=, fn = t.fn] { fn(frame->get(), layer->data(), kPixels, 0, kPixels); });
        }
        const PreparedRow row{frame->get(), blocks->data(), places->data(), blocks->size()};
        for (const auto& t : Tiers(&KernelTable::compositePreparedRows)) {
            const std::string name = base + "Prepared_" + t.name;
            Add(
                name, bytes, [=, fn = t.fn] { fn(&row, 1, kPixels); },
                t.fn == CompositePreparedRows_C ? "" : base + "Prepared_C");
            if (t.fn != CompositePreparedRows_C) {
                g_reporter->Compare(name, base + "AlphaRow_" + t.name);
            }
        }
    }
}

// The keyed row over a 1920-pixel image row (random colours, every fourth pixel the key), copied
// (opacity 0) and blended at half opacity, per tier against its scalar twin.
void RegisterKeyedRows() {
    constexpr size_t kPixels = 1920;
    constexpr DWORD kKey = 0x00FF00FF;
    auto* layer = new std::vector<BYTE>(LayerRow(kPixels, false));
    for (size_t i = 0; i < kPixels; i += 4) std::memcpy(&(*layer)[4 * i], &kKey, 4);
    auto* frame = new Buffer(2 * kPixels);
    for (const LONG opacity : {0, 128}) {
        const std::string base = "CompositeRow/keyed1920/opacity" + std::to_string(opacity) + "/";
        for (const auto& t : Tiers(&KernelTable::compositeKeyedRow)) {
            Add(
                base + t.name, 2 * kPixels,
                [=, fn = t.fn] {
                    fn(frame->get(), layer->data(), kPixels, 0, kPixels, kKey, opacity);
                },
                t.fn == CompositeKeyedRow_C ? "" : base + "C");
        }
    }
    // The same row prepared as weighted words at opacity 128, per tier against the keyed row of
    // the same tier (what it replaces where the table's weightedImages says so).
    auto* colour = new std::vector<uint16_t>(kPixels);
    auto* redWeight = new std::vector<uint16_t>(kPixels);
    PrepareWeightedRow(layer->data(), kPixels, kKey, 128, colour->data(), redWeight->data());
    const std::string base = "CompositeRow/weighted1920/opacity128/";
    for (const auto& t : Tiers(&KernelTable::compositeWeightedRow)) {
        const std::string name = base + t.name;
        Add(name, 2 * kPixels, [=, fn = t.fn] {
            fn(frame->get(), colour->data(), redWeight->data(), kPixels, 0, kPixels);
        });
        g_reporter->Compare(name, std::string("CompositeRow/keyed1920/opacity128/") + t.name);
    }
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    g_reporter = &reporter;
    RegisterCopies();
    RegisterConversions();
    RegisterBlends();
    RegisterPreparedRows();
    RegisterKeyedRows();
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
