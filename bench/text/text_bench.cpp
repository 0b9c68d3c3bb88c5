// RenderText of the two text layers with a warm glyph cache: a two-line 48-pixel caption (the same
// text, and a running clock whose text changes every time) and a 200-character ticker. The goal:
// a caption re-rendered on every frame costs at most 0.5 ms; "of_budget" is the time per render
// divided by 0.5 ms, and "of_frame_25fps" by the 40 ms of a frame at 25 fps.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "overlay/caption_layer.h"
#include "overlay/ticker_layer.h"

namespace {

constexpr FrameSize kFrame{1920, 1080};

LOGFONTA Font(LONG height) {
    LOGFONTA font{};
    font.lfHeight = height;
    font.lfWeight = 400;
    std::strncpy(font.lfFaceName, "DejaVu Sans", LF_FACESIZE - 1);
    return font;
}

void Report(benchmark::State& state) {
    state.counters["of_budget"] =
        benchmark::Counter(double(state.iterations()) * 0.5e-3,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["of_frame_25fps"] =
        benchmark::Counter(double(state.iterations()) * 40e-3,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void Render(benchmark::State& state, CTextLayer& layer, int index, bool changing) {
    char clock[64];
    int frame = 0;
    layer.Render(index, true, kFrame);  // warms the glyph cache
    for (auto _ : state) {
        if (changing) {
            // A clock: hours to milliseconds change every frame, the glyphs are cached.
            std::snprintf(clock, sizeof clock, "LIVE  %02d:%02d:%02d.%03d\nStudio A",
                          frame / 90000 % 24, frame / 1500 % 60, frame / 25 % 60, frame % 25 * 40);
            layer.SetText(clock);
            ++frame;
        }
        if (layer.Render(index, true, kFrame) != 0) state.SkipWithError("render failed");
        benchmark::DoNotOptimize(layer.Image().pixels.Data());
    }
    Report(state);
}

void BM_CaptionSameText(benchmark::State& state) {
    CCaptionLayer caption;
    caption.SetFont(Font(48));
    caption.SetText("LIVE  12:34:56.789\nStudio A");
    Render(state, caption, 2, false);
}

void BM_CaptionRunningClock(benchmark::State& state) {
    CCaptionLayer caption;
    caption.SetFont(Font(48));
    caption.SetText("LIVE  00:00:00.000\nStudio A");
    Render(state, caption, 2, true);
}

void BM_CaptionRunningClockOpaque(benchmark::State& state) {
    CCaptionLayer caption;
    caption.SetFont(Font(48));
    caption.SetBackColor(0x00402010);
    caption.SetText("LIVE  00:00:00.000\nStudio A");
    Render(state, caption, 2, true);
}

void BM_Ticker200(benchmark::State& state) {
    std::string text;
    while (text.size() < 200) text += "Markets close higher; weather: sunny, 24 C. ";
    text.resize(200);
    CTickerLayer ticker;
    ticker.SetFont(Font(32));
    ticker.SetText(text.c_str());
    Render(state, ticker, 0, false);
}

BENCHMARK(BM_CaptionSameText)
    ->Name("RenderText/caption48/two_lines")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CaptionRunningClock)
    ->Name("RenderText/caption48/running_clock")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CaptionRunningClockOpaque)
    ->Name("RenderText/caption48/running_clock_opaque")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Ticker200)->Name("RenderText/ticker/200_chars")->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
