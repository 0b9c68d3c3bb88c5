// qxoverlay in `filesrc ! rawvideoparse ! qxoverlay ! fakesink` at 720x576 and 1920x1080, 300
// frames of YUY2: whole-process CPU time per frame against the same pipeline without the
// element, and the element's share of it against the filter's own compositing of the same scene
// on the same frames, all in one run.
//
// Cases per size:
//   Without      filesrc ! rawvideoparse ! fakesink
//   PassThrough  ... ! qxoverlay ! ...  with no layer shown
//   Scene        ... ! qxoverlay ! ...  with the compositing benchmark's scene: two logos (slot 0
//                at scale 50 and opacity 128, slot 1 at opacity 179), a two-line caption with a
//                box, a ticker moving along the bottom and a sparse drawing, set up through the
//                command signal once the pipeline has prerolled
//   FilterAlone  the same scene composited by the filter's engine onto a frame in the cache, frame
//                after frame in this thread: what the layers cost without GStreamer around them
//   FilterInGraph  the same scene on COverlayFilter in its own graph, as the compositing
//                benchmark measures it (input copy, layers, output copy)
//   WithoutHeld, SceneHeld  Without and Scene with a tee of two branches after rawvideoparse,
//                `tee ! [qxoverlay !] fakesink  t. ! fakesink` in one thread: the frame reaches
//                the element while the tee holds it for the second branch, so the element may
//                not write it and composites it into an output buffer of its pool
// A pipeline's time is the process's CPU time (every thread) from PLAYING to the end of the
// stream, divided by the frames it carried. Goals: Scene / Without <= 1.3; (Scene - Without) /
// FilterInGraph <= 1.05.
#include <benchmark/benchmark.h>
#include <gst/gst.h>
#include <sys/resource.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bench/common/frame_time_reporter.h"
#include "bench/common/scene_script.h"
#include "gst/control_line.h"
#include "gst/overlay_engine.h"
#include "gst/qxoverlay.h"
#include "platform/dshow/allocator.h"
#include "platform/dshow/filter_graph.h"
#include "platform/dshow/transform_input_pin.h"
#include "tests/overlay/overlay_probe.h"
#include "tools/testfilters/test_sink.h"
#include "tools/testfilters/test_source.h"
#include "tools/testfilters/video_types.h"

namespace {

struct BenchSize {
    const char* name;
    int width, height;
};
constexpr BenchSize kSizes[] = {{"720x576", 720, 576}, {"1920x1080", 1920, 1080}};
constexpr int kFrames = 300;
// Distinct random frames the input file cycles through (random bytes: constant pictures copy
// faster than real ones).
constexpr int kDistinctFrames = 8;

enum class Variant {
    kWithout,
    kPassThrough,
    kScene,
    kFilterAlone,
    kFilterInGraph,
    kWithoutHeld,
    kSceneHeld
};
constexpr std::pair<const char*, Variant> kVariants[] = {{"Without", Variant::kWithout},
                                                         {"PassThrough", Variant::kPassThrough},
                                                         {"Scene", Variant::kScene},
                                                         {"FilterAlone", Variant::kFilterAlone},
                                                         {"FilterInGraph", Variant::kFilterInGraph},
                                                         {"WithoutHeld", Variant::kWithoutHeld},
                                                         {"SceneHeld", Variant::kSceneHeld}};

std::string TempPath(const std::string& name) {
    return (std::filesystem::temp_directory_path() / ("qx_gst_bench_" + name)).string();
}

std::vector<std::vector<uint8_t>> FramePool(const BenchSize& size) {
    std::minstd_rand random(7);
    std::vector<std::vector<uint8_t>> pool(kDistinctFrames);
    for (auto& frame : pool) {
        frame.resize(size_t(size.width) * size_t(size.height) * 2);
        for (uint8_t& b : frame) b = uint8_t(random());
    }
    return pool;
}

// The raw YUY2 input, written once per size and removed at exit.
const std::string& InputFile(const BenchSize& size) {
    struct Files {
        std::vector<std::string> paths;
        ~Files() {
            for (const auto& p : paths) std::filesystem::remove(p);
        }
    };
    static Files files;
    static std::string made[std::size(kSizes)];
    const size_t index = size_t(&size - kSizes);
    if (made[index].empty()) {
        made[index] = TempPath(std::string(size.name) + ".yuv");
        const auto pool = FramePool(size);
        std::ofstream out(made[index], std::ios::binary);
        for (int i = 0; i < kFrames; ++i) {
            const auto& frame = pool[size_t(i % kDistinctFrames)];
            out.write(reinterpret_cast<const char*>(frame.data()), std::streamsize(frame.size()));
        }
        files.paths.push_back(made[index]);
    }
    return made[index];
}

double ProcessCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

// Waits until the first frame's caps reached the sink named "sink" (the scene needs the frame
// size); false after 10 s.
bool WaitForCaps(GstElement* pipeline) {
    GstElement* sink = gst_bin_get_by_name(GST_BIN(pipeline), "sink");
    if (sink == nullptr) return false;
    GstPad* pad = gst_element_get_static_pad(sink, "sink");
    bool negotiated = false;
    for (int wait = 0; wait < 1000 && !negotiated; ++wait) {
        GstCaps* caps = gst_pad_get_current_caps(pad);
        negotiated = caps != nullptr;
        if (caps != nullptr) {
            gst_caps_unref(caps);
        } else {
            g_usleep(10'000);
        }
    }
    gst_object_unref(pad);
    gst_object_unref(sink);
    return negotiated;
}

// One run of the pipeline; the process's CPU seconds per frame from PLAYING to the end, or a
// negative value when it failed.
double RunPipeline(const BenchSize& size, Variant variant) {
    const bool held = variant == Variant::kWithoutHeld || variant == Variant::kSceneHeld;
    const bool element = variant != Variant::kWithout && variant != Variant::kWithoutHeld;
    // Without queues both branches run in the streaming thread; sinks that do not wait for a
    // preroll let the first branch's sink block in PAUSED without holding the state change up.
    const std::string sink = held ? " ! fakesink name=sink async=false" : " ! fakesink name=sink";
    const std::string description =
        "filesrc location=" + InputFile(size) +
        " blocksize=" + std::to_string(size.width * size.height * 2) +
        " ! rawvideoparse format=yuy2 framerate=25/1 width=" + std::to_string(size.width) +
        " height=" + std::to_string(size.height) + (held ? " ! tee name=t" : "") +
        (element ? " ! qxoverlay name=qx" : "") + sink + (held ? " t. ! fakesink async=false" : "");
    GError* error = nullptr;
    GstElement* pipeline = gst_parse_launch(description.c_str(), &error);
    if (pipeline == nullptr) {
        std::fprintf(stderr, "gst_bench: %s\n", error != nullptr ? error->message : "?");
        g_clear_error(&error);
        return -1;
    }
    double perFrame = -1;
    // Preroll first (the first frame passes), so the scene can be rendered at the frame's size.
    gst_element_set_state(pipeline, GST_STATE_PAUSED);
    if (gst_element_get_state(pipeline, nullptr, nullptr, 10 * GST_SECOND) ==
            GST_STATE_CHANGE_SUCCESS &&
        WaitForCaps(pipeline)) {
        bool ok = true;
        if (variant == Variant::kScene || variant == Variant::kSceneHeld) {
            GstElement* qx = gst_bin_get_by_name(GST_BIN(pipeline), "qx");
            for (const std::string& line : bench_scene::SceneLines(TempPath(""))) {
                gchar* reply = nullptr;
                g_signal_emit_by_name(qx, "command", line.c_str(), &reply);
                ok = ok && reply != nullptr && reply[0] == '\0';
                g_free(reply);
            }
            gst_object_unref(qx);
        }
        const double start = ProcessCpuSeconds();
        gst_element_set_state(pipeline, GST_STATE_PLAYING);
        GstBus* bus = gst_element_get_bus(pipeline);
        GstMessage* message = gst_bus_timed_pop_filtered(
            bus, 60 * GST_SECOND, static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
        const double cpu = ProcessCpuSeconds() - start;
        if (ok && message != nullptr && GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS) {
            perFrame = cpu / (kFrames - 1);  // the prerolled frame went before the clock started
        }
        if (message != nullptr) gst_message_unref(message);
        gst_object_unref(bus);
    }
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
    return perFrame;
}

void Pipeline(benchmark::State& state, const BenchSize& size, Variant variant) {
    for (auto _ : state) {
        const double perFrame = RunPipeline(size, variant);
        if (perFrame < 0) {
            state.SkipWithError("the pipeline did not run to its end");
            return;
        }
        state.SetIterationTime(perFrame);
    }
}

// The same scene composited by the engine onto the same frames, one frame after another.
void FilterAlone(benchmark::State& state, const BenchSize& size) {
    auto engine = OverlayEngine::Create();
    if (!engine || !engine->SetFormat(size.width, size.height, 25, 1)) {
        state.SkipWithError("no engine");
        return;
    }
    for (const std::string& line : bench_scene::SceneLines(TempPath(""))) {
        if (!RunControlLine(line, engine->Control()).empty()) {
            state.SkipWithError(("scene line failed: " + line).c_str());
            return;
        }
    }
    // One frame again and again: in the pipeline each frame is composited right after filesrc
    // read it, so it is in the cache as this one is.
    auto frame = FramePool(size)[0];
    for (auto _ : state) {
        const double start = ProcessCpuSeconds();
        for (int i = 1; i < kFrames; ++i) {
            engine->Composite(size.width, size.height, frame.data(), size.width * 2, frame.data(),
                              size.width * 2);
        }
        state.SetIterationTime((ProcessCpuSeconds() - start) / (kFrames - 1));
    }
}

// The scene on COverlayFilter in a running source -> filter -> sink graph, one cache-warm input
// sample handed to its input pin frame after frame: the compositing benchmark's measure (the
// filter's input and output copies and its compositing).
void FilterInGraph(benchmark::State& state, const BenchSize& size) {
    const LONG bytes = size.width * size.height * 2;
    CFilterGraph* graph = CFilterGraph::Create();
    CTestSource* source = CTestSource::Create(MakeYuy2Type(size.width, size.height));
    source->SetFrames({});
    source->SetEndOfStream(false);
    OverlayFilterProbe* filter = OverlayFilterProbe::Create();
    CTestSink* sink = CTestSink::Create();
    // Delivered frames are dropped, not recorded.
    sink->SetSampleCallback([](IMediaSample*, const AM_SAMPLE2_PROPERTIES&) { return S_OK; });
    graph->AddFilter(source, L"source");
    graph->AddFilter(filter->Filter(), L"overlay");
    graph->AddFilter(sink, L"sink");
    HRESULT hr = S_OK;
    auto* allocator = new CMemAllocator(NAME("bench input"), nullptr, &hr);
    allocator->AddRef();
    ALLOCATOR_PROPERTIES want{1, bytes, 16, 0}, got{};
    IMediaSample* sample = nullptr;
    bool ok = graph->ConnectDirect(source->OutputPin(), filter->GetPin(0), nullptr) == S_OK &&
              graph->ConnectDirect(filter->GetPin(1), sink->InputPin(), nullptr) == S_OK &&
              allocator->SetProperties(&want, &got) == S_OK && allocator->Commit() == S_OK &&
              allocator->GetBuffer(&sample, nullptr, nullptr, 0) == S_OK && graph->Run() == S_OK;
    if (ok) {
        BYTE* data = nullptr;
        sample->GetPointer(&data);
        const auto frame = FramePool(size)[0];
        std::copy(frame.begin(), frame.end(), data);
        for (const std::string& line : bench_scene::SceneLines(TempPath(""))) {
            ok = ok && RunControlLine(line, filter->Control()).empty();
        }
    }
    auto* input = static_cast<CTransformInputPin*>(filter->GetPin(0));
    for (auto _ : state) {
        if (!ok) break;
        const double start = ProcessCpuSeconds();
        for (int i = 1; ok && i < kFrames; ++i) ok = input->Receive(sample) == S_OK;
        state.SetIterationTime((ProcessCpuSeconds() - start) / (kFrames - 1));
    }
    if (!ok) state.SkipWithError("the filter's graph did not run the scene");
    graph->Stop();
    if (sample != nullptr) sample->Release();
    allocator->Decommit();
    allocator->Release();
    source->Release();
    filter->Release();
    sink->Release();
    graph->Release();
}

class RatioReporter : public CFrameTimeReporter {
  public:
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf(
            "\nCPU per frame (goals: Scene / Without <= 1.30, (Scene - Without) / FilterInGraph "
            "<= 1.05)\n");
        std::printf("  %-10s %9s %9s %9s %9s %9s %9s %9s %9s %9s\n", "size", "Without", "PassThr",
                    "Scene", "Alone", "InGraph", "Scene/W", "PassTh/W", "add/Grph", "add/Alone");
        for (const BenchSize& size : kSizes) {
            const auto t = [&](const char* variant) {
                return FrameTime(std::string(variant) + "/" + size.name);
            };
            const auto without = t("Without"), pass = t("PassThrough"), scene = t("Scene"),
                       alone = t("FilterAlone"), graph = t("FilterInGraph");
            if (!without || !pass || !scene || !alone || !graph) continue;
            std::printf("  %-10s %7.0fus %7.0fus %7.0fus %7.0fus %7.0fus %9.2f %9.2f %9.2f %9.2f\n",
                        size.name, *without, *pass, *scene, *alone, *graph, *scene / *without,
                        *pass / *without, (*scene - *without) / *graph,
                        (*scene - *without) / *alone);
        }
        std::printf("\nFrames held by a tee (the element composites into output buffers)\n");
        std::printf("  %-10s %9s %9s %9s %9s %9s\n", "size", "Without", "Scene", "Scene/W",
                    "add/Grph", "add/Alone");
        for (const BenchSize& size : kSizes) {
            const auto t = [&](const char* variant) {
                return FrameTime(std::string(variant) + "/" + size.name);
            };
            const auto without = t("WithoutHeld"), scene = t("SceneHeld"), alone = t("FilterAlone"),
                       graph = t("FilterInGraph");
            if (!without || !scene || !alone || !graph) continue;
            std::printf("  %-10s %7.0fus %7.0fus %9.2f %9.2f %9.2f\n", size.name, *without, *scene,
                        *scene / *without, (*scene - *without) / *graph,
                        (*scene - *without) / *alone);
        }
    }
};

}  // namespace

int main(int argc, char** argv) {
    gst_init(&argc, &argv);
    if (!gst_qx_overlay_register(nullptr)) return 1;
    for (const BenchSize& size : kSizes) {
        for (const auto& [name, variant] : kVariants) {
            const std::string full = std::string(name) + "/" + size.name;
            auto* b = benchmark::RegisterBenchmark(full.c_str(),
                                                   [&size, v = variant](benchmark::State& s) {
                                                       if (v == Variant::kFilterAlone) {
                                                           FilterAlone(s, size);
                                                       } else if (v == Variant::kFilterInGraph) {
                                                           FilterInGraph(s, size);
                                                       } else {
                                                           Pipeline(s, size, v);
                                                       }
                                                   });
            b->UseManualTime()->Iterations(3)->Unit(benchmark::kMicrosecond);
        }
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
