// Frames per second of COverlayFilter's pass-through pipeline (no layer shown), against its floor:
// two whole-frame memcpys (input -> WorkFrame, WorkFrame -> output) measured in the same run.
//
// The filter sits between the test source and a sink that only counts samples; frames are handed
// to its input pin directly, so neither the source's thread nor the sink's recording is measured.
// The ratio table at the end divides each pipeline's time per frame by its floor's.
//
// Two cache situations: "hot" hands in the same input frame again and again, so every buffer stays
// in the caches; "cold" cycles through a ring of input frames larger than the last-level cache, as
// a stream of decoded frames does. The copy kernels write the WorkFrame and the output with
// non-temporal stores, which lose against memcpy when everything fits in the caches and match it
// when it does not.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/common/frame_time_reporter.h"
#include "overlay/overlay_filter.h"
#include "platform/com/com_ptr.h"
#include "platform/dshow/allocator.h"
#include "platform/dshow/filter_graph.h"
#include "platform/dshow/transform_input_pin.h"
#include "tools/testfilters/test_sink.h"
#include "tools/testfilters/test_source.h"
#include "tools/testfilters/video_types.h"

namespace {

struct BenchSize {
    const char* name;
    LONG width, height;
};
// 64x36: so small that the fixed cost of a frame (locks, sample handling, delivery) shows.
constexpr BenchSize kSizes[] = {
    {"64x36", 64, 36}, {"720x576", 720, 576}, {"1920x1080", 1920, 1080}};

struct Situation {
    const char* name;
    bool cold;
};
constexpr Situation kSituations[] = {{"hot", false}, {"cold", true}};

// Input frames to cycle through: one, or enough to overflow a last-level cache of up to 96 MiB.
int InputFrames(bool cold, size_t frameBytes) {
    return cold ? int((size_t{96} << 20) / frameBytes + 1) : 1;
}

void FillRandom(BYTE* data, size_t bytes) {
    std::minstd_rand random(static_cast<unsigned>(bytes));
    for (size_t i = 0; i < bytes; ++i) data[i] = static_cast<BYTE>(random());
}

// source -> overlay -> counting sink, running, with `frames` input samples of random bytes.
class PipelineRig {
  public:
    PipelineRig(LONG width, LONG height, int frames) : m_bytes(width * height * 2) {
        m_graph.Attach(CFilterGraph::Create());
        const CMediaType type = MakeYuy2Type(width, height);
        m_source.Attach(CTestSource::Create(type));
        m_source->SetFrames({});
        m_source->SetEndOfStream(false);
        HRESULT hr = S_OK;
        CUnknown* object = COverlayFilter::CreateInstance(nullptr, &hr);
        object->NonDelegatingQueryInterface(
            IID_IBaseFilter, reinterpret_cast<void**>(m_filter.ReleaseAndGetAddressOf()));
        m_sink.Attach(CTestSink::Create());
        m_sink->SetSampleCallback([this](IMediaSample*, const AM_SAMPLE2_PROPERTIES&) {
            ++m_delivered;
            return S_OK;
        });
        m_graph->AddFilter(m_source.Get(), L"source");
        m_graph->AddFilter(m_filter.Get(), L"overlay");
        m_graph->AddFilter(m_sink.Get(), L"sink");
        ComPtr<IPin> in, out;
        m_filter->FindPin(L"In", in.ReleaseAndGetAddressOf());
        m_filter->FindPin(L"Out", out.ReleaseAndGetAddressOf());
        m_ok = in && out &&
               m_graph->ConnectDirect(m_source->OutputPin(), in.Get(), nullptr) == S_OK &&
               m_graph->ConnectDirect(out.Get(), m_sink->InputPin(), nullptr) == S_OK;
        if (in) in.As(IID_IMemInputPin, &m_input);

        m_allocator = ComPtr<CMemAllocator>(new CMemAllocator(NAME("bench input"), nullptr, &hr));
        ALLOCATOR_PROPERTIES want{frames, m_bytes, 16, 0}, got{};
        m_ok = m_ok && m_allocator->SetProperties(&want, &got) == S_OK &&
               m_allocator->Commit() == S_OK;
        for (int i = 0; m_ok && i < frames; ++i) {
            ComPtr<IMediaSample> sample;
            m_ok = m_allocator->GetBuffer(sample.ReleaseAndGetAddressOf(), nullptr, nullptr, 0) ==
                   S_OK;
            if (!m_ok) break;
            BYTE* data = nullptr;
            sample->GetPointer(&data);
            FillRandom(data, size_t(m_bytes));
            m_samples.push_back(std::move(sample));
        }
        m_ok = m_ok && m_graph->Run() == S_OK;
    }
    ~PipelineRig() {
        m_graph->Stop();
        m_samples.clear();  // back to the allocator before it is decommitted
        m_allocator->Decommit();
    }

    bool Ok() const { return m_ok; }
    HRESULT Frame() {
        const HRESULT hr = m_input->Receive(m_samples[m_next].Get());
        m_next = (m_next + 1) % m_samples.size();
        return hr;
    }
    long Delivered() const { return m_delivered; }

  private:
    LONG m_bytes;
    bool m_ok = false;
    // Released in reverse order: the samples, the allocator, the filters, then the graph.
    ComPtr<CFilterGraph> m_graph;
    ComPtr<CTestSource> m_source;
    ComPtr<IBaseFilter> m_filter;
    ComPtr<CTestSink> m_sink;
    ComPtr<IMemInputPin> m_input;
    ComPtr<CMemAllocator> m_allocator;
    std::vector<ComPtr<IMediaSample>> m_samples;
    size_t m_next = 0;
    long m_delivered = 0;
};

void Pipeline(benchmark::State& state, BenchSize size, Situation situation) {
    PipelineRig rig(size.width, size.height,
                    InputFrames(situation.cold, size_t(size.width) * size_t(size.height) * 2));
    if (!rig.Ok()) {
        state.SkipWithError("graph could not be built");
        return;
    }
    for (auto _ : state) {
        if (rig.Frame() != S_OK) {
            state.SkipWithError("frame refused");
            break;
        }
    }
    if (rig.Delivered() != static_cast<long>(state.iterations())) {
        state.SkipWithError("not every frame was delivered");
    }
    state.counters["fps"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.SetBytesProcessed(int64_t(state.iterations()) * size.width * size.height * 2);
}

// The floor: the two copies a pass-through frame cannot avoid, between buffers of the same kinds
// (a 16-byte aligned input, the WorkFrame of W * H * 4 bytes, one of three output buffers).
void TwoMemcpys(benchmark::State& state, BenchSize size, Situation situation) {
    const size_t bytes = size_t(size.width) * size_t(size.height) * 2;
    auto alloc = [](size_t n) {
        return std::unique_ptr<BYTE, decltype(&std::free)>(
            static_cast<BYTE*>(std::aligned_alloc(64, (n + 63) / 64 * 64)), &std::free);
    };
    std::vector<std::unique_ptr<BYTE, decltype(&std::free)>> ins, outs;
    for (int i = 0; i < InputFrames(situation.cold, bytes); ++i) {
        ins.push_back(alloc(bytes));
        FillRandom(ins.back().get(), bytes);
    }
    auto work = alloc(bytes * 2);
    for (int i = 0; i < 3; ++i) outs.push_back(alloc(bytes));
    size_t nextIn = 0, nextOut = 0;
    for (auto _ : state) {
        std::memcpy(work.get(), ins[nextIn].get(), bytes);
        std::memcpy(outs[nextOut].get(), work.get(), bytes);
        nextIn = (nextIn + 1) % ins.size();
        nextOut = (nextOut + 1) % outs.size();
        benchmark::ClobberMemory();
    }
    state.counters["fps"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

// Prints the ordinary table, then pipeline time / floor time per frame size.
class RatioReporter : public CFrameTimeReporter {
  public:
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf(
            "\npipeline time / floor time (goal: <= 1.10 at 720x576 and 1920x1080; 64x36 shows the "
            "fixed cost of a frame)\n");
        for (const Situation& situation : kSituations) {
            for (const BenchSize& size : kSizes) {
                const std::string suffix = std::string(situation.name) + "/" + size.name;
                const auto pipeline = FrameTime("Pipeline/" + suffix);
                const auto floor = FrameTime("TwoMemcpys/" + suffix);
                if (!pipeline || !floor) continue;
                std::printf("  %-15s %.2f\n", suffix.c_str(), *pipeline / *floor);
            }
        }
    }
};

}  // namespace

int main(int argc, char** argv) {
    for (const Situation& situation : kSituations) {
        for (const BenchSize& size : kSizes) {
            const std::string suffix = std::string(situation.name) + "/" + size.name;
            benchmark::RegisterBenchmark(
                ("TwoMemcpys/" + suffix).c_str(),
                [size, situation](benchmark::State& state) { TwoMemcpys(state, size, situation); })
                ->UseRealTime();
            benchmark::RegisterBenchmark(
                ("Pipeline/" + suffix).c_str(),
                [size, situation](benchmark::State& state) { Pipeline(state, size, situation); })
                ->UseRealTime();
        }
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
