// Frames per second of COverlayFilter with its layers shown, against its pass-through (no layer
// shown) measured in the same run, at 720x576 and 1920x1080.
//
// The scene: a two-line caption (DejaVu Sans 28 px, white, black outline, navy box) at the left
// middle; a one-line ticker (24 px, yellow, outline, transparent) moving along the bottom; a
// 400x300 logo at scale 50 and opacity 128 at the top left (slot 0); a 200x150 logo at opacity 179
// at the top right (slot 1); and a sparse drawing (a sine stroke, a bar and a ring, a few percent
// of the pixels) or a drawing covering the whole frame. Text and logos are rendered by the filter
// through IOverlayControl from real fonts and BMP files, the drawing with its pen methods.
//
// Cases: pass-through, each layer alone, all layers, all layers with the full drawing. The table
// at the end divides each case's time per frame by the pass-through's. Goals: all layers <= 1.25,
// all layers with the full drawing <= 2.5. Beside them, the time to bring the drawing's prepared
// copy up to date after a change to every row, and after one stamp.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bench/common/frame_time_reporter.h"
#include "kernels/brush.h"
#include "kernels/kernel_table.h"
#include "overlay/canvas_row_bounds.h"
#include "overlay/pen_line.h"
#include "overlay/prepared_canvas.h"
#include "platform/dshow/allocator.h"
#include "platform/dshow/filter_graph.h"
#include "platform/dshow/transform_input_pin.h"
#include "tests/bmp/bmp_writer.h"
#include "tests/overlay/overlay_probe.h"
#include "tools/testfilters/test_sink.h"
#include "tools/testfilters/test_source.h"
#include "tools/testfilters/video_types.h"

namespace {

struct BenchSize {
    const char* name;
    LONG width, height;
};
constexpr BenchSize kSizes[] = {{"720x576", 720, 576}, {"1920x1080", 1920, 1080}};

enum Layer : unsigned {
    kCaption = 1,
    kTicker = 2,
    kLogo0 = 4,
    kLogo1 = 8,
    kSparseDrawing = 16,
    kFullDrawing = 32,
};
struct BenchCase {
    const char* name;
    unsigned layers;
};
constexpr BenchCase kCases[] = {
    {"PassThrough", 0},
    {"Caption", kCaption},
    {"Ticker", kTicker},
    {"Logo0", kLogo0},
    {"Logo1", kLogo1},
    {"SparseDrawing", kSparseDrawing},
    {"AllLayers", kCaption | kTicker | kLogo0 | kLogo1 | kSparseDrawing},
    {"AllLayersFullDrawing", kCaption | kTicker | kLogo0 | kLogo1 | kFullDrawing},
};

// A 24-bit logo: a gradient disc on a magenta (transparent) field.
std::string WriteLogo(LONG width, LONG height) {
    const std::string path = "/tmp/qx_composite_bench_" + std::to_string(width) + ".bmp";
    bmpwriter::Write24(path, width, height, [=](int32_t x, int32_t top) -> uint32_t {
        const LONG y = height - 1 - top;  // the gradient runs up from the bottom row
        const double dx = (x - width / 2.0) / (width / 2.0),
                     dy = (y - height / 2.0) / (height / 2.0);
        if (dx * dx + dy * dy > 1.0) return 0x00FF00FF;
        return 0x800000u | uint32_t(y * 255 / height) << 8 | uint32_t(x * 255 / width);
    });
    return path;
}

// source -> overlay -> counting sink, running; frames handed to the overlay's input pin.
class Rig {
  public:
    Rig(LONG width, LONG height, unsigned layers) : m_width(width), m_height(height) {
        const LONG bytes = width * height * 2;
        m_graph = CFilterGraph::Create();
        const CMediaType type = MakeYuy2Type(width, height);
        m_source = CTestSource::Create(type);
        m_source->SetFrames({});
        m_source->SetEndOfStream(false);
        m_filter = OverlayFilterProbe::Create();
        m_sink = CTestSink::Create();
        m_sink->SetSampleCallback([this](IMediaSample*, const AM_SAMPLE2_PROPERTIES&) {
            ++m_delivered;
            return S_OK;
        });
        m_graph->AddFilter(m_source, L"source");
        m_graph->AddFilter(m_filter->Filter(), L"overlay");
        m_graph->AddFilter(m_sink, L"sink");
        m_ok =
            m_graph->ConnectDirect(m_source->OutputPin(), m_filter->GetPin(0), nullptr) == S_OK &&
            m_graph->ConnectDirect(m_filter->GetPin(1), m_sink->InputPin(), nullptr) == S_OK;
        HRESULT hr = S_OK;
        m_allocator = new CMemAllocator(NAME("bench input"), nullptr, &hr);
        m_allocator->AddRef();
        ALLOCATOR_PROPERTIES want{1, bytes, 16, 0}, got{};
        m_ok = m_ok && m_allocator->SetProperties(&want, &got) == S_OK &&
               m_allocator->Commit() == S_OK &&
               m_allocator->GetBuffer(&m_sample, nullptr, nullptr, 0) == S_OK;
        if (m_ok) {
            BYTE* data = nullptr;
            m_sample->GetPointer(&data);
            std::minstd_rand random(7);
            for (LONG i = 0; i < bytes; ++i) data[i] = BYTE(random());
        }
        m_ok = m_ok && m_graph->Run() == S_OK && ShowLayers(layers);
    }
    ~Rig() {
        m_graph->Stop();
        if (m_sample) m_sample->Release();
        m_allocator->Decommit();
        m_allocator->Release();
        m_source->Release();
        m_filter->Release();
        m_sink->Release();
        m_graph->Release();
    }

    bool Ok() const { return m_ok; }
    long Delivered() const { return m_delivered; }
    // The share of canvas pixels with coverage; 0 without a canvas.
    double Drawn() {
        const BYTE* canvas = m_filter->Drawing().Pixels();
        if (canvas == nullptr) return 0.0;
        size_t n = 0;
        const size_t pixels = size_t(m_width) * size_t(m_height);
        for (size_t i = 0; i < pixels; ++i) n += canvas[4 * i + 3] != 0;
        return double(n) / double(pixels);
    }

    const CDrawingCanvas& Drawing() { return m_filter->Drawing(); }

    bool Frame() {
        return static_cast<CTransformInputPin*>(m_filter->GetPin(0))->Receive(m_sample) == S_OK;
    }

  private:
    bool ShowLayers(unsigned layers) {
        IOverlayControl* c = m_filter->Control();
        bool ok = true;
        LOGFONTA font{};
        std::strcpy(font.lfFaceName, "DejaVu Sans");
        font.lfQuality = 4;  // antialiased
        if (layers & kCaption) {
            font.lfHeight = -28;
            ok = ok && c->SetText(2, "TORVEN QX overlay\nLive from the studio") == S_OK &&
                 c->SetTextFont(2, &font) == S_OK && c->SetTextForeColor(2, 0x00FFFFFF) == S_OK &&
                 c->SetTextOutlineColor(2, 0x00000000) == S_OK &&
                 c->SetTextBackColor(2, 0x00800000) == S_OK &&
                 c->SetCaptionPosition(0, 50) == S_OK && c->RenderText(2, true) == S_OK;
        }
        if (layers & kTicker) {
            font.lfHeight = -24;
            ok = ok &&
                 c->SetText(0,
                            "Markets close higher +++ Weather: sunny, 24 degrees +++ "
                            "Next: the evening news at eight +++") == S_OK &&
                 c->SetTextFont(0, &font) == S_OK && c->SetTextForeColor(0, 0x0000FFFF) == S_OK &&
                 c->SetTextOutlineColor(0, 0x00000000) == S_OK &&
                 c->SetTextBackColor(0, 0xFF000000) == S_OK && c->SetTextAlign(0, 1) == S_OK &&
                 c->SetTickerSpeed(0, 25) == S_OK && c->SetTickerRepeat(0, 0) == S_OK &&
                 c->RenderText(0, true) == S_OK;
        }
        if (layers & kLogo0) {
            ok = ok && c->LoadImageFile(0, WriteLogo(400, 300).c_str()) == S_OK &&
                 c->SetImageScale(0, 50) == S_OK && c->SetImageOpacity(0, 128) == S_OK &&
                 c->SetImagePosition(0, 0, 0) == S_OK && c->RenderImage(0, true) == S_OK;
        }
        if (layers & kLogo1) {
            ok = ok && c->LoadImageFile(1, WriteLogo(200, 150).c_str()) == S_OK &&
                 c->SetImageOpacity(1, 179) == S_OK && c->SetImagePosition(1, 100, 0) == S_OK &&
                 c->RenderImage(1, true) == S_OK;
        }
        if (layers & kSparseDrawing) ok = ok && DrawSparse(c);
        if (layers & kFullDrawing) ok = ok && DrawFull(c);
        return ok &&
               ((layers & (kSparseDrawing | kFullDrawing)) == 0 || c->ShowDrawing(true) == S_OK);
    }

    // A sine stroke across the frame, a bar and a ring: a few percent of the pixels.
    static bool DrawSparse(IOverlayControl* c) {
        bool ok = c->SetPen(0x000000FF, 0) == S_OK && c->SetPenOpacity(255) == S_OK &&
                  c->SetPenSize(3) == S_OK && c->PenDown(0.0f, 50.0f) == S_OK;
        for (float x = 0.5f; x <= 100.0f; x += 0.5f) {
            ok = ok &&
                 c->PenMove(x, 50.0f + 20.0f * std::sin(x * 4.0f * float(M_PI) / 100.0f)) == S_OK;
        }
        ok = ok && c->SetPen(0x0000FFFF, 1) == S_OK && c->SetPenOpacity(160) == S_OK &&
             c->SetPenSize(10) == S_OK && c->PenDown(10.0f, 75.0f) == S_OK &&
             c->PenMove(33.0f, 75.0f) == S_OK;
        ok = ok && c->SetPen(0x00FF0000, 0) == S_OK && c->SetPenOpacity(255) == S_OK &&
             c->SetPenSize(2) == S_OK && c->PenDown(85.0f, 25.0f) == S_OK;
        for (int a = 1; a <= 72; ++a) {
            const float t = float(a) * 2.0f * float(M_PI) / 72.0f;
            ok = ok && c->PenMove(75.0f + 10.0f * std::cos(t), 25.0f + 12.5f * std::sin(t)) == S_OK;
        }
        return ok;
    }

    // Wide square strokes, 5 % of the height apart, cover every pixel.
    static bool DrawFull(IOverlayControl* c) {
        bool ok = c->SetPen(0x00C04000, 1) == S_OK && c->SetPenOpacity(160) == S_OK &&
                  c->SetPenSize(40) == S_OK;
        for (int y = 0; y <= 100; y += 5) {
            ok = ok && c->PenDown(0.0f, float(y)) == S_OK && c->PenMove(100.0f, float(y)) == S_OK;
        }
        return ok;
    }

    LONG m_width, m_height;
    bool m_ok = false;
    CFilterGraph* m_graph = nullptr;
    CTestSource* m_source = nullptr;
    OverlayFilterProbe* m_filter = nullptr;
    CTestSink* m_sink = nullptr;
    CMemAllocator* m_allocator = nullptr;
    IMediaSample* m_sample = nullptr;
    long m_delivered = 0;
};

void Frames(benchmark::State& state, BenchSize size, BenchCase c) {
    Rig rig(size.width, size.height, c.layers);
    if (!rig.Ok()) {
        state.SkipWithError("the scene could not be set up");
        return;
    }
    for (auto _ : state) {
        if (!rig.Frame()) {
            state.SkipWithError("frame refused");
            break;
        }
    }
    if (rig.Delivered() != static_cast<long>(state.iterations())) {
        state.SkipWithError("not every frame was delivered");
    }
    state.counters["fps"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    if (c.layers & (kSparseDrawing | kFullDrawing)) state.counters["drawn"] = rig.Drawn();
}

// What a frame pays first when the drawing changed: the canvas's prepared copy brought up to date.
// kEveryRow: every row of the full drawing changed (after a size change or a rescan); kStamp: one
// stamp of radius 3 in the sparse drawing's sine band, on a new column each frame, as a host
// drawing on a live picture changes it. A frame whose drawing did not change pays nothing.
enum class CanvasChange { kEveryRow, kStamp };
void UpdatePreparedCanvas(benchmark::State& state, BenchSize size, CanvasChange change) {
    Rig rig(size.width, size.height,
            change == CanvasChange::kEveryRow ? kFullDrawing : kSparseDrawing);
    const BYTE* canvas = rig.Drawing().Pixels();
    CanvasRowBounds bounds;
    PreparedCanvas prepared;
    if (!rig.Ok() || canvas == nullptr || !bounds.Reset(size.width, size.height)) {
        state.SkipWithError("the scene could not be set up");
        return;
    }
    bounds.Scan(canvas);
    prepared.Update(canvas, bounds);
    LONG column = 0;
    for (auto _ : state) {
        if (change == CanvasChange::kEveryRow) {
            bounds.Include(0, size.height - 1, 0, size.width - 1);
        } else {
            const LONG row = size.height / 2;
            column = (column + 37) % size.width;
            bounds.Include(row - 3, row + 3, column - 3, column + 3);
        }
        if (!prepared.Update(canvas, bounds)) {
            state.SkipWithError("no memory for the prepared copy");
            break;
        }
    }
}

// A 1920-pixel stroke of radius 40 across a 1080p canvas, at alpha 160: painted as the union of its
// imprints (DrawPenLine) or stamped at every step of the same walk, as strokes once were.
enum class StrokeWay { kUnion, kEveryStep };
void Stroke(benchmark::State& state, LONG kind, StrokeWay way) {
    const LONG W = 1920, H = 1080;
    std::vector<BYTE> canvas(size_t(W) * H * 4, 0);
    CanvasRowBounds bounds;
    if (!bounds.Reset(W, H)) {
        state.SkipWithError("no memory for the bounds");
        return;
    }
    const Brush brush{kind, 0x00C04000, 160, 40, W, H};
    const PenPoint from{0, 500}, to{W - 1, 580};
    for (auto _ : state) {
        if (way == StrokeWay::kUnion) {
            DrawPenLine(canvas.data(), from, to, brush, bounds);
        } else {
            ForEachPenLineStamp(from, to, W, H, brush.radius, [&](LONGLONG offset) {
                StampPen(canvas.data(), offset, brush, bounds);
                return true;
            });
        }
        benchmark::DoNotOptimize(canvas.data());
    }
}

constexpr std::pair<const char*, LONG> kStrokeKinds[] = {{"disc", 0}, {"square", 1}};

// The ordinary table, then each case's time per frame over the pass-through's.
class RatioReporter : public CFrameTimeReporter {
  public:
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf(
            "\ntime per frame / pass-through (goals: AllLayers <= 1.25, "
            "AllLayersFullDrawing <= 2.5)\n");
        for (const BenchSize& size : kSizes) {
            const auto base = FrameTime(std::string("PassThrough/") + size.name);
            if (!base) continue;
            for (const BenchCase& c : kCases) {
                const auto time = FrameTime(std::string(c.name) + "/" + size.name);
                if (!time) continue;
                std::printf("  %-32s %5.2f  (%.0f frames/s)\n",
                            (std::string(c.name) + "/" + size.name).c_str(), *time / *base,
                            1e6 / *time);
            }
        }
        std::printf("\nstroke of 1920 pixels, radius 40: every step / union (goal: >= 20)\n");
        for (const auto& [kind, _] : kStrokeKinds) {
            const auto every = FrameTime(std::string("Stroke/") + kind + "/every_step");
            const auto unioned = FrameTime(std::string("Stroke/") + kind + "/union");
            if (every && unioned) {
                std::printf("  %-32s %5.1f  (%.1f us against %.1f us)\n", kind, *every / *unioned,
                            *unioned, *every);
            }
        }
    }
};

}  // namespace

int main(int argc, char** argv) {
    for (const BenchSize& size : kSizes) {
        for (const BenchCase& c : kCases) {
            benchmark::RegisterBenchmark((std::string(c.name) + "/" + size.name).c_str(),
                                         [size, c](benchmark::State& s) { Frames(s, size, c); })
                ->UseRealTime()
                ->Unit(benchmark::kMicrosecond);
        }
    }
    for (const BenchSize& size : kSizes) {
        for (const auto& [name, change] : {std::pair{"EveryRow", CanvasChange::kEveryRow},
                                           std::pair{"Stamp", CanvasChange::kStamp}}) {
            benchmark::RegisterBenchmark(
                (std::string("UpdatePreparedCanvas") + name + "/" + size.name).c_str(),
                [size, change](benchmark::State& s) { UpdatePreparedCanvas(s, size, change); })
                ->UseRealTime()
                ->Unit(benchmark::kMicrosecond);
        }
    }
    for (const auto& [kind, value] : kStrokeKinds) {
        for (const auto& [name, way] : {std::pair{"union", StrokeWay::kUnion},
                                        std::pair{"every_step", StrokeWay::kEveryStep}}) {
            benchmark::RegisterBenchmark(
                (std::string("Stroke/") + kind + "/" + name).c_str(),
                [value, way](benchmark::State& s) { Stroke(s, value, way); })
                ->UseRealTime()
                ->Unit(benchmark::kMicrosecond);
        }
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
