// An image slot's LoadImageFile + RenderImage for a 1920x1080 24-bit BMP fitted to a 720x576
// frame, and its parts: the file read alone (the reference: what any loader pays), the load
// (read, decode, DIB section; outside the settings lock), the swap done under the settings lock,
// and the render (GDI copy, read-back, scaling, row spans; under the lock), at opacity 0 and at
// 128, where the render prepares the image's weighted rows too (on the AVX2 and AVX-512 tiers).
//
// Then the frame's part: the compositing benchmark's logo (a 400x300 gradient disc on magenta at
// scale 50 and opacity 128) composited onto a 1920x1080 frame from its weighted rows and by the
// keyed row, in turns within one loop, per tier that draws from weighted rows.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bench/common/scene_script.h"
#include "kernels/cpu_features.h"
#include "kernels/kernel_table.h"
#include "overlay/compositors/compositors.h"
#include "overlay/compositors/layer_views.h"
#include "overlay/image_slot.h"
#include "overlay/weighted_image.h"
#include "tests/bmp/bmp_writer.h"

namespace {

constexpr FrameSize kFrame{720, 576};

// The generated file, written once and removed at exit.
class BenchFile {
  public:
    BenchFile() {
        char name[] = "/tmp/qx-image-bench-XXXXXX";
        m_dir = mkdtemp(name);
        m_path = (m_dir / "1920x1080.bmp").string();
        bmpwriter::Write24(m_path, 1920, 1080, [](int32_t x, int32_t y) {
            return uint32_t(x * 2654435761u ^ y * 40503u) & 0x00FFFFFF;
        });
    }
    ~BenchFile() { std::filesystem::remove_all(m_dir); }
    const char* Path() const { return m_path.c_str(); }

  private:
    std::filesystem::path m_dir;
    std::string m_path;
};
const BenchFile& File() {
    static const BenchFile file;
    return file;
}

void ReadFileReference(benchmark::State& state) {
    for (auto _ : state) {
        std::ifstream in(File().Path(), std::ios::binary);
        std::vector<char> bytes{std::istreambuf_iterator<char>(in),
                                std::istreambuf_iterator<char>()};
        benchmark::DoNotOptimize(bytes.data());
    }
}
BENCHMARK(ReadFileReference)
    ->Name("Image/1920x1080/ReadFile(reference)")
    ->Unit(benchmark::kMillisecond);

void LoadFile(benchmark::State& state) {
    for (auto _ : state) {
        LoadedBitmap bitmap = LoadedBitmap::FromFile(File().Path());
        if (bitmap.Empty()) state.SkipWithError("the file did not load");
    }
}
BENCHMARK(LoadFile)->Name("Image/1920x1080/LoadFile(outside lock)")->Unit(benchmark::kMillisecond);

// The swap alone, the only part of LoadImageFile under the settings lock. Two bitmaps take turns,
// so no iteration reads a file.
void InstallUnderLock(benchmark::State& state) {
    CImageSlot slot;
    LoadedBitmap spare = LoadedBitmap::FromFile(File().Path());
    slot.Install(LoadedBitmap::FromFile(File().Path()), File().Path());
    for (auto _ : state) {
        // The slot's old bitmap, held by nothing else, goes into the next Install.
        std::shared_ptr<SharedBitmap> old = slot.Install(std::move(spare), File().Path());
        spare = std::move(old->bitmap);
        benchmark::DoNotOptimize(spare.Handle());
    }
}
BENCHMARK(InstallUnderLock)
    ->Name("Image/1920x1080/Install(under lock)")
    ->Unit(benchmark::kNanosecond);

void Render(benchmark::State& state) {
    CImageSlot slot;
    slot.Install(LoadedBitmap::FromFile(File().Path()), File().Path());
    for (auto _ : state) {
        if (slot.Render(true, kFrame) != S_OK) state.SkipWithError("render failed");
    }
}
BENCHMARK(Render)->Name("Image/1920x1080/Render720x576(under lock)")->Unit(benchmark::kMillisecond);

void RenderBlended(benchmark::State& state) {
    CImageSlot slot;
    slot.Install(LoadedBitmap::FromFile(File().Path()), File().Path());
    slot.SetOpacity(128);
    for (auto _ : state) {
        if (slot.Render(true, kFrame) != S_OK) state.SkipWithError("render failed");
    }
}
BENCHMARK(RenderBlended)
    ->Name("Image/1920x1080/Render720x576Opacity128(under lock)")
    ->Unit(benchmark::kMillisecond);

void LoadAndRender(benchmark::State& state) {
    CImageSlot slot;
    for (auto _ : state) {
        std::shared_ptr<SharedBitmap> old =
            slot.Install(LoadedBitmap::FromFile(File().Path()), File().Path());
        if (slot.Render(true, kFrame) != S_OK) state.SkipWithError("render failed");
    }
}
BENCHMARK(LoadAndRender)
    ->Name("Image/1920x1080/LoadImageFile+RenderImage720x576")
    ->Unit(benchmark::kMillisecond);

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

// Counters: keyed_us and weighted_us, each way's median time per frame, and weighted/keyed, the
// median of the turns' ratios.
void LogoWeightedOverKeyed(benchmark::State& state, CpuFeatures tier) {
    SetKernelMask(tier);
    char name[] = "/tmp/qx-image-bench-logo-XXXXXX";
    const std::filesystem::path dir = mkdtemp(name);
    CImageSlot slot;
    const std::string logo = bench_scene::WriteLogo((dir / "logo.bmp").string(), 400, 300);
    slot.Install(LoadedBitmap::FromFile(logo.c_str()), logo.c_str());
    std::filesystem::remove_all(dir);
    constexpr FrameSize kHd{1920, 1080};
    slot.SetScale(50);
    slot.SetOpacity(128);
    WeightedImage weighted;
    if (slot.Render(true, kHd) != S_OK || !weighted.Prepare(slot.Image(), 128)) {
        state.SkipWithError("no logo");
        ResetKernelMask();
        return;
    }
    PixelBuffer frame(size_t{2} * kHd.width * kHd.height);
    for (size_t i = 0; i < frame.Size(); ++i) frame.Data()[i] = BYTE(i * 2654435761u >> 24);
    const FrameTarget target{frame.Data(), kHd.width, kHd.height};
    const LayerImage& image = slot.Image();
    const LayerPixels pixels = PixelsOf(image);
    const WeightedPixels rows = weighted.Pixels();
    std::vector<double> keyed, fromRows, ratios;
    for (auto _ : state) {
        double ns[2];
        for (int way = 0; way < 2; ++way) {
            const auto start = std::chrono::steady_clock::now();
            CompositeImage(target, pixels, image.placedWidth, image.placedHeight, 0, 0, 128,
                           CompositePath::kFast, way == 1 ? &rows : nullptr);
            ns[way] =
                std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start)
                    .count();
        }
        keyed.push_back(ns[0] / 1000);
        fromRows.push_back(ns[1] / 1000);
        ratios.push_back(ns[1] / ns[0]);
    }
    state.counters["keyed_us"] = Median(keyed);
    state.counters["weighted_us"] = Median(fromRows);
    state.counters["weighted/keyed"] = Median(ratios);
    ResetKernelMask();
}

const int kRegistered = [] {
    for (const KernelTier& tier : kKernelTiers) {
        if ((tier.features & kCpuAvx2) == 0) continue;
        if ((tier.features & DetectKernelFeatures()) != tier.features) continue;
        benchmark::RegisterBenchmark(
            (std::string("Image/Logo200x150Opacity128/WeightedOverKeyed/") + tier.name).c_str(),
            [tier](benchmark::State& state) { LogoWeightedOverKeyed(state, tier.features); })
            ->Unit(benchmark::kMicrosecond);
    }
    return 0;
}();

}  // namespace

BENCHMARK_MAIN();
