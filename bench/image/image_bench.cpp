// An image slot's LoadImageFile + RenderImage for a 1920x1080 24-bit BMP fitted to a 720x576
// frame, and its parts: the file read alone (the reference: what any loader pays), the load
// (read, decode, DIB section; outside the settings lock), the swap done under the settings lock,
// and the render (GDI copy, read-back, scaling, row spans; under the lock).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "overlay/image_slot.h"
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

}  // namespace

BENCHMARK_MAIN();
