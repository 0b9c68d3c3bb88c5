// source -> COverlayFilter -> sink in a graph, released at the end of each test with a check that
// every object built on the base classes is gone.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <thread>
#include <vector>

#include "platform/dshow/filter_graph.h"
#include "tests/overlay/overlay_probe.h"
#include "tools/testfilters/test_sink.h"
#include "tools/testfilters/test_source.h"
#include "tools/testfilters/video_types.h"

class OverlayGraph : public ::testing::Test {
  protected:
    void SetUp() override {
        m_objectsBefore = CBaseObject::ObjectsActive();
        m_graph = CFilterGraph::Create();
        m_source = CTestSource::Create(MakeYuy2Type(8, 6));
        m_filter = OverlayFilterProbe::Create();
        m_sink = CTestSink::Create();
        ASSERT_TRUE(m_graph && m_source && m_filter && m_sink);
        ASSERT_EQ(m_graph->AddFilter(m_source, L"source"), S_OK);
        ASSERT_EQ(m_graph->AddFilter(m_filter->Filter(), L"overlay"), S_OK);
        ASSERT_EQ(m_graph->AddFilter(m_sink, L"sink"), S_OK);
    }
    void TearDown() override {
        m_source->Release();
        m_filter->Release();
        m_sink->Release();
        EXPECT_EQ(m_graph->Release(), 0u);
        EXPECT_EQ(CBaseObject::ObjectsActive(), m_objectsBefore) << "objects leaked";
    }

    IPin* FilterIn() { return m_filter->GetPin(0); }
    IPin* FilterOut() { return m_filter->GetPin(1); }
    HRESULT ConnectInput(const AM_MEDIA_TYPE* pmt = nullptr) {
        return m_graph->ConnectDirect(m_source->OutputPin(), FilterIn(), pmt);
    }
    HRESULT ConnectOutput(const AM_MEDIA_TYPE* pmt = nullptr) {
        return m_graph->ConnectDirect(FilterOut(), m_sink->InputPin(), pmt);
    }
    void ConnectAll(const CMediaType& type) {
        m_source->SetMediaType(type);
        ASSERT_EQ(ConnectInput(), S_OK);
        ASSERT_EQ(ConnectOutput(), S_OK);
    }

    // `count` frames of random YUY2 bytes, times 400000 apart starting at `firstTime`.
    static std::vector<SourceFrame> RandomFrames(int count, LONG width, LONG height,
                                                 unsigned seed = 1, REFERENCE_TIME firstTime = 0) {
        std::mt19937 random(seed);
        std::vector<SourceFrame> frames(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            auto& frame = frames[size_t(i)];
            frame.data.resize(size_t(width) * size_t(height) * 2);
            for (BYTE& b : frame.data) b = static_cast<BYTE>(random());
            frame.times = std::make_pair(firstTime + i * REFERENCE_TIME{400000},
                                         firstTime + (i + 1) * REFERENCE_TIME{400000});
        }
        return frames;
    }

    // Runs the graph until the sink saw the end of the stream, then stops it.
    void RunToEnd() {
        ASSERT_EQ(m_graph->Run(), S_OK);
        ASSERT_EQ(m_graph->WaitForEvent(EC_COMPLETE, nullptr, 20000), S_OK) << "no end of stream";
        ASSERT_EQ(m_graph->Stop(), S_OK);
    }

    LONG m_objectsBefore = 0;
    CFilterGraph* m_graph = nullptr;
    CTestSource* m_source = nullptr;
    OverlayFilterProbe* m_filter = nullptr;
    CTestSink* m_sink = nullptr;
};
