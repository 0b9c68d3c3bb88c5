// source -> COverlayFilter -> sink under fire: state changes from a control thread while frames
// stream, the input size changes in the stream (through ReceiveConnection and attached to
// samples), host threads call IOverlayControl, the sink is slow or fails, flushes and ends of
// stream arrive, samples are shorter than their type. The verdicts: every scenario finishes
// within its deadline (a deadlock fails instead of hanging), the graph streams again afterwards,
// and every object is gone at the end (checked by the fixture).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>
#include <random>
#include <string>
#include <thread>

#include "tests/overlay/overlay_graph_fixture.h"

namespace {

using namespace std::chrono_literals;

// Runs `scenario` on a thread of its own; a scenario still running after `limit` is a deadlock,
// and the process ends at once (its threads cannot be unwound).
template <class Scenario>
void WithinDeadline(std::chrono::seconds limit, Scenario&& scenario) {
    std::packaged_task<void()> task(std::forward<Scenario>(scenario));
    auto done = task.get_future();
    std::thread worker(std::move(task));
    if (done.wait_for(limit) != std::future_status::ready) {
        std::fprintf(stderr, "deadlock: %s did not finish within %lld s\n",
                     ::testing::UnitTest::GetInstance()->current_test_info()->name(),
                     static_cast<long long>(limit.count()));
        std::fflush(stderr);
        std::_Exit(3);
    }
    worker.join();
    done.get();
}

constexpr auto kDeadline = 30s;  // generous: sanitizer builds run many times slower

// Host calls that touch the settings lock from another thread until `stop`.
void HostCalls(IOverlayControl* control, const std::atomic<bool>& stop) {
    char text[16];
    int x = 0, y = 0;
    bool shown = false;
    for (int i = 0; !stop.load(std::memory_order_relaxed); ++i) {
        char value[16];
        std::snprintf(value, sizeof value, "t%d", i);
        control->SetText(i % 3, value);
        control->GetText(i % 3, text, sizeof text);
        control->SetCaptionPosition(i % 101, i % 57);
        control->GetCaptionPosition(&x, &y);
        control->SetImageOpacity(i % 2, i % 256);
        control->IsTextShown(i % 3, &shown);
        control->SetTickerSpeed(0, i % 40);
    }
}

// Endless frames whose size switches every few frames between two picture sizes, by
// ReceiveConnection or by a type attached to the sample; every seventh frame is short of its
// type (the filter must drop it, not read past it).
FrameGenerator SwitchingSizes(std::shared_ptr<CMediaType> small, std::shared_ptr<CMediaType> large,
                              bool throughReconnect) {
    return [=](int index, SourceFrame& frame) {
        const bool isLarge = (index / 4) % 2 == 1;
        const size_t bytes = isLarge ? 32 * 12 * 2 : 16 * 8 * 2;
        frame.data.assign(index % 7 == 6 ? bytes / 3 : bytes, BYTE(index));
        frame.times = std::make_pair(REFERENCE_TIME{index} * 10, REFERENCE_TIME{index} * 10 + 10);
        if (index % 4 == 0 && index > 0) {
            frame.newType = isLarge ? large : small;
            frame.newTypeThroughReconnect = throughReconnect && (index / 8) % 2 == 0;
        }
        return true;
    };
}

class StreamFaults : public OverlayGraph {
  protected:
    // Until `iterations` state changes are made: a random one of Stop, Pause and Run, with short
    // pauses between, so that they land in every phase of a frame.
    void ShuffleStates(int iterations, unsigned seed) {
        std::mt19937 random(seed);
        for (int i = 0; i < iterations; ++i) {
            switch (random() % 3) {
                case 0:
                    m_graph->Stop();
                    break;
                case 1:
                    m_graph->Pause();
                    break;
                default:
                    m_graph->Run();
                    break;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(random() % 2000));
        }
        ASSERT_EQ(m_graph->Stop(), S_OK);
    }

    // After the storm the graph still streams: plain frames of `type`, the first of which brings
    // the type back through ReceiveConnection, reach the sink.
    void StreamsAgain(std::shared_ptr<CMediaType> type) {
        ASSERT_EQ(m_graph->Stop(), S_OK);
        const size_t bytes = static_cast<size_t>(SampleBytesFor(*type));
        m_source->SetGenerator([=](int index, SourceFrame& frame) {
            frame.data.assign(bytes, BYTE(index));
            if (index == 0) {
                frame.newType = type;
                frame.newTypeThroughReconnect = true;
            }
            return true;
        });
        m_sink->ClearRecord();
        ASSERT_EQ(m_graph->Run(), S_OK);
        EXPECT_TRUE(m_sink->WaitForSamples(3, 10000)) << "no frames after the storm";
        ASSERT_EQ(m_graph->Stop(), S_OK);
    }
};

TEST_F(StreamFaults, StateChangesRaceSizeChangesAndHostCalls) {
    auto small = std::make_shared<CMediaType>(MakeYuy2Type(16, 8));
    auto large = std::make_shared<CMediaType>(MakeYuy2Type(32, 12, true));
    for (const bool sinkAccepts : {true, false}) {
        for (const bool throughReconnect : {true, false}) {
            SCOPED_TRACE(std::string(sinkAccepts ? "sink accepts" : "sink refuses") +
                         (throughReconnect ? ", reconnect" : ", attached"));
            m_source->SetGenerator(SwitchingSizes(small, large, throughReconnect));
            m_sink->SetAcceptReconnect(sinkAccepts);
            if (!m_filter->GetPin(0)->IsConnected()) ConnectAll(*small);
            std::atomic<bool> stop{false};
            std::thread host(HostCalls, m_filter->Control(), std::cref(stop));
            WithinDeadline(kDeadline,
                           [&] { ShuffleStates(150, sinkAccepts * 2 + throughReconnect); });
            stop = true;
            host.join();
            StreamsAgain(small);
        }
    }
}

// Flushes and ends of stream from another thread while frames are in flight and the graph stops
// and starts: a flush ends the source's run (its Receive is refused), the end of stream reaches
// the sink, and the stream recovers once the flush is over.
TEST_F(StreamFaults, FlushAndEndOfStreamWhileFramesAreInFlight) {
    auto type = std::make_shared<CMediaType>(MakeYuy2Type(16, 8));
    m_source->SetGenerator([](int index, SourceFrame& frame) {
        frame.data.assign(16 * 8 * 2, BYTE(index));
        return true;
    });
    ConnectAll(*type);
    IPin* input = FilterIn();
    std::atomic<bool> stop{false};
    std::thread upstream([&] {
        for (int i = 0; !stop.load(std::memory_order_relaxed); ++i) {
            if (i % 3 == 0) input->EndOfStream();
            input->BeginFlush();
            std::this_thread::sleep_for(std::chrono::microseconds(50 + i % 300));
            input->EndFlush();
            std::this_thread::sleep_for(std::chrono::microseconds(i % 500));
        }
    });
    WithinDeadline(kDeadline, [&] { ShuffleStates(150, 7); });
    stop = true;
    upstream.join();
    EXPECT_GT(m_sink->FlushCount(), 0);
    EXPECT_GT(m_sink->EndOfStreamCount(), 0);
    StreamsAgain(type);
}

// A sink that takes its time, fails some samples and refuses others while the graph stops and
// starts and host threads call the control interface.
TEST_F(StreamFaults, SlowAndFailingSinkWhileStopping) {
    auto type = std::make_shared<CMediaType>(MakeYuy2Type(16, 8));
    m_source->SetGenerator([](int index, SourceFrame& frame) {
        frame.data.assign(16 * 8 * 2, BYTE(index));
        return true;
    });
    std::atomic<int> received{0};
    m_sink->SetSampleCallback([&](IMediaSample*, const AM_SAMPLE2_PROPERTIES&) -> HRESULT {
        const int n = ++received;
        std::this_thread::sleep_for(std::chrono::microseconds(n % 5 * 200));
        if (n % 11 == 0) return E_FAIL;
        if (n % 13 == 0) return S_FALSE;
        return S_OK;
    });
    ConnectAll(*type);
    std::atomic<bool> stop{false};
    std::thread host(HostCalls, m_filter->Control(), std::cref(stop));
    WithinDeadline(kDeadline, [&] { ShuffleStates(150, 11); });
    stop = true;
    host.join();
    EXPECT_GT(received.load(), 0);
}

// The filter's last reference goes on a host thread right after the graph stopped, while that
// thread was calling the control interface; nothing may outlive it or touch it afterwards.
TEST(StreamFaultsLifetime, LastReferenceGoesRightAfterStop) {
    const LONG objectsBefore = CBaseObject::ObjectsActive();
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        CFilterGraph* graph = CFilterGraph::Create();
        CTestSource* source = CTestSource::Create(MakeYuy2Type(16, 8));
        OverlayFilterProbe* filter = OverlayFilterProbe::Create();
        CTestSink* sink = CTestSink::Create();
        ASSERT_TRUE(graph && source && filter && sink);
        source->SetGenerator([](int index, SourceFrame& frame) {
            frame.data.assign(16 * 8 * 2, BYTE(index));
            return true;
        });
        graph->AddFilter(source, L"source");
        graph->AddFilter(filter->Filter(), L"overlay");
        graph->AddFilter(sink, L"sink");
        ASSERT_EQ(graph->ConnectDirect(source->OutputPin(), filter->GetPin(0), nullptr), S_OK);
        ASSERT_EQ(graph->ConnectDirect(filter->GetPin(1), sink->InputPin(), nullptr), S_OK);

        IOverlayControl* control = nullptr;
        ASSERT_EQ(filter->Filter()->QueryInterface(IID_IOverlayControl,
                                                   reinterpret_cast<void**>(&control)),
                  S_OK);
        filter->Release();  // the host's control pointer and the graph hold the filter now
        std::atomic<bool> stopped{false};
        WithinDeadline(kDeadline, [&] {
            std::thread host([&] {
                char text[8];
                for (int i = 0; !stopped.load(); ++i) {
                    control->SetText(2, "x");
                    control->GetText(2, text, sizeof text);
                }
                EXPECT_EQ(control->Release(), 0u);
            });
            ASSERT_EQ(graph->Run(), S_OK);
            EXPECT_TRUE(sink->WaitForSamples(2, 10000));
            ASSERT_EQ(graph->Stop(), S_OK);
            source->Release();
            sink->Release();
            graph->ReleaseAll();  // the graph lets go first: the host thread's is the last
            stopped = true;
            host.join();
            EXPECT_EQ(graph->Release(), 0u);
        });
    }
    EXPECT_EQ(CBaseObject::ObjectsActive(), objectsBefore) << "objects leaked";
}

// A host thread asks the pins for their connection types and checks types against them while the
// stream changes the input type and renegotiates the output size frame after frame.
TEST_F(StreamFaults, ConnectionTypesReadWhileTheOutputSizeChanges) {
    auto small = std::make_shared<CMediaType>(MakeYuy2Type(16, 8));
    auto large = std::make_shared<CMediaType>(MakeYuy2Type(32, 12, true));
    m_source->SetGenerator(SwitchingSizes(small, large, true));
    ConnectAll(*small);
    std::atomic<bool> stop{false};
    std::thread host([&] {
        while (!stop.load()) {
            AM_MEDIA_TYPE mt{};
            if (SUCCEEDED(FilterOut()->ConnectionMediaType(&mt))) FreeMediaType(mt);
            FilterIn()->QueryAccept(small.get());
            FilterOut()->QueryAccept(large.get());
            if (SUCCEEDED(FilterIn()->ConnectionMediaType(&mt))) FreeMediaType(mt);
        }
    });
    WithinDeadline(kDeadline, [&] {
        ASSERT_EQ(m_graph->Run(), S_OK);
        EXPECT_TRUE(m_sink->WaitForSamples(400, 10000));
        ASSERT_EQ(m_graph->Stop(), S_OK);
    });
    stop = true;
    host.join();
    size_t sizeChanges = 0;
    for (const GraphEvent& e : m_graph->PendingEvents())
        sizeChanges += e.code == EC_VIDEO_SIZE_CHANGED;
    EXPECT_GT(sizeChanges, 2u);
}

}  // namespace
