// source -> copy filter -> sink in a graph, released at the end of each test with a check that
// every object built on the base classes is gone.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/dshow/filter_graph.h"
#include "tests/filter/copy_filter.h"
#include "tools/testfilters/test_sink.h"
#include "tools/testfilters/test_source.h"
#include "tools/testfilters/video_types.h"

class Chain : public ::testing::Test {
  protected:
    void SetUp() override {
        m_objectsBefore = CBaseObject::ObjectsActive();
        m_graph = CFilterGraph::Create();
        m_source = CTestSource::Create(MakeYuy2Type(8, 4));
        m_filter = CCopyFilter::Create();
        m_sink = CTestSink::Create();
        ASSERT_TRUE(m_graph && m_source && m_filter && m_sink);
        ASSERT_EQ(m_graph->AddFilter(m_source, L"source"), S_OK);
        ASSERT_EQ(m_graph->AddFilter(m_filter, L"copy"), S_OK);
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
    // Both connections with the source's type `type`.
    void ConnectAll(const CMediaType& type) {
        m_source->SetMediaType(type);
        ASSERT_EQ(ConnectInput(), S_OK);
        ASSERT_EQ(ConnectOutput(), S_OK);
    }
    // `count` YUY2 frames of width x height; byte value = frame index; times 100 apart.
    static std::vector<SourceFrame> Frames(int count, LONG width = 8, LONG height = 4) {
        std::vector<SourceFrame> frames(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            frames[size_t(i)].data.assign(size_t(width * height * 2), static_cast<BYTE>(i + 1));
            frames[size_t(i)].times =
                std::make_pair(REFERENCE_TIME{i * 100}, REFERENCE_TIME{i * 100 + 100});
        }
        return frames;
    }
    // Runs the graph until the sink saw the end of the stream, then stops it. The events stay
    // queued for Events().
    void RunToEnd() {
        const size_t ended = Events(EC_COMPLETE).size();
        ASSERT_EQ(m_graph->Run(), S_OK);
        ASSERT_TRUE(WaitForQueued(EC_COMPLETE, ended + 1)) << "no end of stream";
        ASSERT_EQ(m_graph->Stop(), S_OK);
    }
    // Waits until `count` events of `code` are queued.
    bool WaitForQueued(LONG code, size_t count, int timeoutMs = 5000) {
        for (int waited = 0; waited < timeoutMs; waited += 2) {
            if (Events(code).size() >= count) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }
    // The events of one code still queued.
    std::vector<GraphEvent> Events(LONG code) {
        std::vector<GraphEvent> found;
        for (const GraphEvent& e : m_graph->PendingEvents()) {
            if (e.code == code) found.push_back(e);
        }
        return found;
    }

    LONG m_objectsBefore = 0;
    CFilterGraph* m_graph = nullptr;
    CTestSource* m_source = nullptr;
    CCopyFilter* m_filter = nullptr;
    CTestSink* m_sink = nullptr;
};
