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
// Cases: pass-through, each layer alone, all layers, all layers with the full drawing. Input frames
// come from a ring larger than the last-level cache, as decoded frames do. In the same run, two
// references: one memcpy of a frame from and to main memory (rings of source and destination
// frames), and a chain a libyuv user would build (one copy of the frame, then for each layer's
// rectangle YUY2ToARGB, ARGBBlend of the layer, ARGBToYUY2 back) over the scene's rectangles. The
// table at the end gives the ratios. Beside them, the time to bring the drawing's prepared copy up
// to date after a change to every row, and after one stamp, and a long stroke painted as a union
// against stamping every step. Paired cases run two ways in turns in one loop: each case against
// the pass-through, the output copy cached against streamed, and bands of other heights.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bench/common/frame_time_reporter.h"
#include "bench/common/overlay_graph_rig.h"
#include "kernels/brush.h"
#include "kernels/cpu_features.h"
#include "kernels/kernel_table.h"
#include "kernels/prepared_blocks.h"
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

#if QX_HAVE_LIBYUV
#include <libyuv.h>
#endif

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
constexpr unsigned kAllLayers = kCaption | kTicker | kLogo0 | kLogo1 | kSparseDrawing;
constexpr BenchCase kCases[] = {
    {"PassThrough", 0},
    {"Caption", kCaption},
    {"Ticker", kTicker},
    {"Logo0", kLogo0},
    {"Logo1", kLogo1},
    {"SparseDrawing", kSparseDrawing},
    {"AllLayers", kAllLayers},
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

// Frames in a ring: enough to overflow a last-level cache of up to 96 MiB, so each one comes from
// main memory.
int RingFrames(size_t frameBytes) {
    return int((size_t{96} << 20) / frameBytes + 1);
}

void FillRandom(BYTE* data, size_t bytes, unsigned seed) {
    std::minstd_rand random(seed);
    for (size_t i = 0; i < bytes; ++i) data[i] = BYTE(random());
}

// source -> overlay -> counting sink, running; frames from a ring of input samples handed to the
// overlay's input pin.
class Rig {
  public:
    Rig(LONG width, LONG height, unsigned layers, int frames = 1)
        : m_width(width), m_height(height), m_rig(width, height, frames) {
        m_ok = m_rig.Ok() && ShowLayers(layers);
    }

    bool Ok() const { return m_ok; }
    long Delivered() const { return m_rig.Delivered(); }
    // The share of canvas pixels with coverage; 0 without a canvas.
    double Drawn() {
        const BYTE* canvas = m_rig.Filter().Drawing().Pixels();
        if (canvas == nullptr) return 0.0;
        size_t n = 0;
        const size_t pixels = size_t(m_width) * size_t(m_height);
        for (size_t i = 0; i < pixels; ++i) n += canvas[4 * i + 3] != 0;
        return double(n) / double(pixels);
    }

    const CDrawingCanvas& Drawing() { return m_rig.Filter().Drawing(); }
    bool StreamsOutput() { return m_rig.Filter().StreamsOutput(); }
    void StreamOutput(bool stream) { m_rig.Filter().StreamOutput(stream); }
    LONG BandRows() { return m_rig.Filter().BandRows(); }
    void SetBandRows(LONG rows) { m_rig.Filter().SetBandRows(rows); }

    bool Frame() { return m_rig.Frame(); }
    const BYTE* Input() const { return m_rig.Input(); }
    void OnOutput(std::function<void(const BYTE*)> callback) {
        m_rig.OnOutput(std::move(callback));
    }

  private:
    bool ShowLayers(unsigned layers) {
        IOverlayControl* c = m_rig.Filter().Control();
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
    OverlayGraphRig m_rig;
    bool m_ok = false;
};

void Frames(benchmark::State& state, BenchSize size, BenchCase c) {
    Rig rig(size.width, size.height, c.layers, RingFrames(size_t(size.width) * size.height * 2));
    if (!rig.Ok()) {
        state.SkipWithError("the scene could not be set up");
        return;
    }
    state.counters["streamed"] = rig.StreamsOutput();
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

// Two ways of running frames in turns of a few frames each in one loop, so that load which changes
// meanwhile weighs on both alike: the counters give each way's median time per frame over the
// turns (a_us, b_us) and the median of the turns' ratios (b/a). Each way is a case and a setting
// of the filter made once its rig is running.
struct PairedWay {
    BenchCase scene;
    std::function<void(Rig&)> set;
};
void Paired(benchmark::State& state, BenchSize size, const PairedWay& a, const PairedWay& b) {
    const int ring = RingFrames(size_t(size.width) * size.height * 2);
    Rig rigA(size.width, size.height, a.scene.layers, ring);
    Rig rigB(size.width, size.height, b.scene.layers, ring);
    if (!rigA.Ok() || !rigB.Ok()) {
        state.SkipWithError("the scene could not be set up");
        return;
    }
    if (a.set) a.set(rigA);
    if (b.set) b.set(rigB);
    constexpr int kTurnFrames = 8;
    const auto turn = [&](Rig& rig) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kTurnFrames; ++i) {
            if (!rig.Frame()) return -1.0;
        }
        return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
                   .count() /
               kTurnFrames;
    };
    std::vector<double> aUs, bUs, ratios;
    bool bFirst = false;
    for (auto _ : state) {
        // Each way goes first in every other turn.
        const double first = turn(bFirst ? rigB : rigA);
        const double second = turn(bFirst ? rigA : rigB);
        if (first < 0 || second < 0) {
            state.SkipWithError("frame refused");
            break;
        }
        aUs.push_back(bFirst ? second : first);
        bUs.push_back(bFirst ? first : second);
        ratios.push_back(bUs.back() / aUs.back());
        bFirst = !bFirst;
    }
    const auto median = [](std::vector<double> v) {
        if (v.empty()) return 0.0;
        std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
        return v[v.size() / 2];
    };
    state.counters["a_us"] = median(aUs);
    state.counters["b_us"] = median(bUs);
    state.counters["b/a"] = median(ratios);
}

// 64-byte aligned frames.
using Frame = std::unique_ptr<BYTE, decltype(&std::free)>;
Frame AllocateFrame(size_t bytes) {
    return Frame(static_cast<BYTE*>(std::aligned_alloc(64, (bytes + 63) / 64 * 64)), &std::free);
}

// One memcpy of a frame from and to main memory: a ring of sources and a ring of destinations.
void Memcpy(benchmark::State& state, BenchSize size) {
    const size_t bytes = size_t(size.width) * size_t(size.height) * 2;
    std::vector<Frame> ins, outs;
    for (int i = 0; i < RingFrames(bytes); ++i) {
        ins.push_back(AllocateFrame(bytes));
        outs.push_back(AllocateFrame(bytes));
        FillRandom(ins.back().get(), bytes, unsigned(i));
        std::memset(outs.back().get(), 0, bytes);
    }
    size_t next = 0;
    for (auto _ : state) {
        std::memcpy(outs[next].get(), ins[next].get(), bytes);
        next = (next + 1) % ins.size();
        benchmark::ClobberMemory();
    }
}

// A rectangle of the frame one layer writes.
struct LayerRect {
    LONG x = 0, y = 0, width = 0, height = 0;
};

// The rectangle a layer changes: the box of the bytes that differ from the input, in whole pixel
// pairs, over the first 200 frames (the ticker enters from the right edge and moves).
LayerRect RectOf(BenchSize size, unsigned layer) {
    Rig rig(size.width, size.height, layer);
    const BYTE* input = rig.Input();
    LONG left = size.width, right = -1, top = size.height, bottom = -1;
    rig.OnOutput([&](const BYTE* out) {
        for (LONG y = 0; y < size.height; ++y) {
            for (LONG x = 0; x < size.width; x += 2) {
                const size_t at = (size_t(y) * size.width + x) * 2;
                if (std::memcmp(out + at, input + at, 4) == 0) continue;
                left = std::min(left, x), right = std::max(right, x + 1);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
        }
    });
    for (int frame = 0; frame < 200; ++frame) {
        if (!rig.Ok() || !rig.Frame()) return {};
    }
    if (right < 0) return {};
    return {left, top, right - left + 1, bottom - top + 1};
}

#if QX_HAVE_LIBYUV
// The scene built with libyuv as its users would: the frame copied into the output, then for each
// layer's rectangle (measured from the filter's own frames) the picture under it to ARGB, the
// layer's premultiplied ARGB blended over it, and the result back to YUY2 in place.
void LibyuvChain(benchmark::State& state, BenchSize size, unsigned layers) {
    const size_t bytes = size_t(size.width) * size_t(size.height) * 2;
    std::vector<LayerRect> rects;
    for (unsigned layer : {kLogo0, kCaption, kTicker, kSparseDrawing, kFullDrawing, kLogo1}) {
        if ((layers & layer) == 0) continue;
        const LayerRect rect = RectOf(size, layer);
        if (rect.width > 0) rects.push_back(rect);
    }
    if (rects.size() != size_t(__builtin_popcount(layers))) {
        state.SkipWithError("a layer's rectangle could not be measured");
        return;
    }
    std::vector<Frame> ins;
    for (int i = 0; i < RingFrames(bytes); ++i) {
        ins.push_back(AllocateFrame(bytes));
        FillRandom(ins.back().get(), bytes, unsigned(i));
    }
    const Frame out = AllocateFrame(bytes);
    std::vector<Frame> argbLayers;
    const Frame picture = AllocateFrame(size_t(size.width) * size.height * 4);
    for (const LayerRect& r : rects) {
        const size_t layerBytes = size_t(r.width) * r.height * 4;
        argbLayers.push_back(AllocateFrame(layerBytes));
        FillRandom(argbLayers.back().get(), layerBytes, unsigned(r.x + r.y));
        libyuv::ARGBAttenuate(argbLayers.back().get(), r.width * 4, argbLayers.back().get(),
                              r.width * 4, r.width, r.height);
    }
    size_t next = 0;
    const int stride = size.width * 2;
    for (auto _ : state) {
        std::memcpy(out.get(), ins[next].get(), bytes);
        next = (next + 1) % ins.size();
        for (size_t i = 0; i < rects.size(); ++i) {
            const LayerRect& r = rects[i];
            BYTE* region = out.get() + size_t(r.y) * stride + size_t(r.x) * 2;
            libyuv::YUY2ToARGB(region, stride, picture.get(), r.width * 4, r.width, r.height);
            libyuv::ARGBBlend(argbLayers[i].get(), r.width * 4, picture.get(), r.width * 4,
                              picture.get(), r.width * 4, r.width, r.height);
            libyuv::ARGBToYUY2(picture.get(), r.width * 4, region, stride, r.width, r.height);
        }
        benchmark::ClobberMemory();
    }
    size_t area = 0;
    for (const LayerRect& r : rects) area += size_t(r.width) * r.height;
    state.counters["covered"] = double(area) / (double(size.width) * size.height);
}
#endif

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

// The sparse drawing's prepared rows alone, with one tier's prepared rows, onto a band of frame
// rows that stays in the core's caches, as frames composite the drawing over rows just brought in:
// the arithmetic and the bookkeeping per block, without the frame's trips through main memory. The
// band's bytes change from run to run; the work does not.
void SparseDrawingRows(benchmark::State& state, CompositePreparedRowsFn compositeRows) {
    const LONG W = 1920, H = 1080, kBandRows = 32;
    Rig rig(W, H, kSparseDrawing);
    const BYTE* canvas = rig.Drawing().Pixels();
    CanvasRowBounds bounds;
    PreparedCanvas prepared;
    if (!rig.Ok() || canvas == nullptr || !bounds.Reset(W, H)) {
        state.SkipWithError("the scene could not be set up");
        return;
    }
    bounds.Scan(canvas);
    if (!prepared.Update(canvas, bounds)) {
        state.SkipWithError("no memory for the prepared copy");
        return;
    }
    std::vector<BYTE> band(size_t(W) * kBandRows * 2);
    FillRandom(band.data(), band.size(), 5);
    size_t blocks = 0;
    for (LONG y = 0; y < H; ++y) blocks += prepared.Count(y);
    // The rows with blocks, eight to a call as frames composite them, the n-th on band row n mod
    // kBandRows (so that a call's rows are distinct).
    std::vector<PreparedRow> rows;
    for (LONG y = 0; y < H; ++y) {
        if (const size_t count = prepared.Count(y); count > 0) {
            rows.push_back({band.data() + rows.size() % kBandRows * W * 2, prepared.Blocks(y),
                            prepared.Places(y), count});
        }
    }
    for (auto _ : state) {
        for (size_t r = 0; r < rows.size(); r += 8) {
            compositeRows(rows.data() + r, std::min<size_t>(8, rows.size() - r), size_t(W));
        }
        benchmark::ClobberMemory();
    }
    state.counters["blocks"] = double(blocks);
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
            ForEachPenLineStamp(from, to, W, H, brush.radius, [&](LONGLONG x, LONGLONG y) {
                StampPen(canvas.data(), x, y, brush, bounds);
                return true;
            });
        }
        benchmark::DoNotOptimize(canvas.data());
    }
}

constexpr std::pair<const char*, LONG> kStrokeKinds[] = {{"disc", 0}, {"square", 1}};

// The tier the process's kernels were chosen for (QX_CPU_MASK lowers it).
const char* TierName() {
    const char* name = "C";
    for (const KernelTier& tier : kKernelTiers) {
        if ((ProcessKernelFeatures() & tier.features) == tier.features) name = tier.name;
    }
    return name;
}

// The ordinary table, then each case's time per frame over its references'.
class RatioReporter : public CFrameTimeReporter {
  public:
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\nkernel tier: %s\n", TierName());
        const auto ratio = [&](const std::string& a, const std::string& b, const char* goal) {
            const auto ta = FrameTime(a), tb = FrameTime(b);
            if (!ta || !tb) return;
            std::printf("  %-34s / %-26s %5.2f  (%.0f us, %.0f frames/s)  %s\n", a.c_str(),
                        b.c_str(), *ta / *tb, *ta, 1e6 / *ta, goal);
        };
        std::printf("\ntime per frame / reference in the same run\n");
        for (const BenchSize& size : kSizes) {
            const std::string n = std::string("/") + size.name;
            const bool hd = size.width == 1920;
            ratio("PassThrough" + n, "Memcpy" + n, hd ? "goal <= 1.25" : "");
            for (const BenchCase& c : kCases) {
                if (c.layers == 0) continue;
                const bool all = c.layers == kAllLayers;
                ratio(c.name + n, "PassThrough" + n, all ? (hd ? "goal <= 1.25" : "") : "");
            }
            ratio("AllLayers" + n, "LibyuvChain" + n, hd ? "goal <= 1.00" : "goal <= 0.67");
            ratio("AllLayersFullDrawing" + n, "LibyuvChainFullDrawing" + n, "");
            ratio("LibyuvChain" + n, "PassThrough" + n, "");
        }
        std::printf("\nthe sparse drawing's prepared rows, cached frame: tier / C\n");
        const auto rowsC = FrameTime("SparseDrawingRows/C");
        for (const KernelTier& tier : kKernelTiers) {
            const auto rows = FrameTime(std::string("SparseDrawingRows/") + tier.name);
            if (rows && rowsC) {
                std::printf("  %-32s %5.3f  (%.1f us against %.1f us)\n", tier.name, *rows / *rowsC,
                            *rows, *rowsC);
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
        benchmark::RegisterBenchmark((std::string("Memcpy/") + size.name).c_str(),
                                     [size](benchmark::State& s) { Memcpy(s, size); })
            ->UseRealTime()
            ->Unit(benchmark::kMicrosecond);
#if QX_HAVE_LIBYUV
        for (const auto& [name, layers] :
             {std::pair{"LibyuvChain", kAllLayers},
              std::pair{"LibyuvChainFullDrawing", kAllLayers - kSparseDrawing + kFullDrawing}}) {
            benchmark::RegisterBenchmark(
                (std::string(name) + "/" + size.name).c_str(),
                [size, layers = layers](benchmark::State& s) { LibyuvChain(s, size, layers); })
                ->UseRealTime()
                ->Unit(benchmark::kMicrosecond);
        }
#endif
    }
    for (const BenchSize& size : kSizes) {
        for (const BenchCase& c : kCases) {
            benchmark::RegisterBenchmark((std::string(c.name) + "/" + size.name).c_str(),
                                         [size, c](benchmark::State& s) { Frames(s, size, c); })
                ->UseRealTime()
                ->Unit(benchmark::kMicrosecond);
        }
        // Each case over the pass-through (the goal's ratio for AllLayers), with both in turns; the
        // pass-through over itself shows what two rigs of one case differ by on this machine.
        const BenchCase passThrough{"PassThrough", 0}, scene{"AllLayers", kAllLayers};
        for (const BenchCase& c : kCases) {
            benchmark::RegisterBenchmark(
                (std::string("Paired/") + c.name + "OverPassThrough/" + size.name).c_str(),
                [size, passThrough, c](benchmark::State& s) {
                    Paired(s, size, {passThrough, nullptr}, {c, nullptr});
                })
                ->UseRealTime()
                ->Unit(benchmark::kMicrosecond);
        }
        // The output copy cached (a) and streamed (b).
        for (const BenchCase& c : {passThrough, scene}) {
            benchmark::RegisterBenchmark(
                (std::string("Paired/StreamedOverCachedOutput/") + c.name + "/" + size.name)
                    .c_str(),
                [size, c](benchmark::State& s) {
                    Paired(s, size, {c, [](Rig& rig) { rig.StreamOutput(false); }},
                           {c, [](Rig& rig) { rig.StreamOutput(true); }});
                })
                ->UseRealTime()
                ->Unit(benchmark::kMicrosecond);
        }
        // The scene in bands of the chosen height (a) and of half and twice that (b).
        for (const auto& [name, scale] : {std::pair{"Half", 0.5}, std::pair{"Twice", 2.0}}) {
            benchmark::RegisterBenchmark(
                (std::string("Paired/BandRows") + name + "/AllLayers/" + size.name).c_str(),
                [size, scene, scale = scale](benchmark::State& s) {
                    Paired(s, size, {scene, nullptr},
                           {scene,
                            [scale](Rig& rig) { rig.SetBandRows(LONG(rig.BandRows() * scale)); }});
                })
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
    for (const KernelTier& tier : kKernelTiers) {
        if ((DetectKernelFeatures() & tier.features) != tier.features) break;
        const CompositePreparedRowsFn rows = ChooseKernels(tier.features).compositePreparedRows;
        benchmark::RegisterBenchmark((std::string("SparseDrawingRows/") + tier.name).c_str(),
                                     [rows](benchmark::State& s) { SparseDrawingRows(s, rows); })
            ->UseRealTime()
            ->Unit(benchmark::kMicrosecond);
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
