// A graph of the test source feeding the test sink, released at the end of each test with a check
// that every object built on the base classes is gone.
#pragma once

#include <gtest/gtest.h>

#include "platform/dshow/filter_graph.h"
#include "platform/dshow/uuids.h"
#include "tools/testfilters/test_sink.h"
#include "tools/testfilters/test_source.h"
#include "tools/testfilters/video_types.h"

class SourceSinkGraph : public ::testing::Test {
  protected:
    void SetUp() override {
        m_objectsBefore = CBaseObject::ObjectsActive();
        m_graph = CFilterGraph::Create();
        m_source = CTestSource::Create(MakeYuy2Type(8, 4));
        m_sink = CTestSink::Create();
        ASSERT_TRUE(m_graph && m_source && m_sink);
        ASSERT_EQ(m_graph->AddFilter(m_source, L"source"), S_OK);
        ASSERT_EQ(m_graph->AddFilter(m_sink, L"sink"), S_OK);
    }
    void TearDown() override {
        m_source->Release();
        m_sink->Release();
        EXPECT_EQ(m_graph->Release(), 0u);
        EXPECT_EQ(CBaseObject::ObjectsActive(), m_objectsBefore);
    }
    HRESULT Connect(const AM_MEDIA_TYPE* pmt = nullptr) {
        return m_graph->ConnectDirect(m_source->OutputPin(), m_sink->InputPin(), pmt);
    }
    // `count` frames of 64 bytes (8x4 YUY2), byte value = frame index, times 100 apart.
    static std::vector<SourceFrame> Frames(int count) {
        std::vector<SourceFrame> frames(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            frames[size_t(i)].data.assign(64, static_cast<BYTE>(i));
            frames[size_t(i)].times =
                std::make_pair(REFERENCE_TIME{i * 100}, REFERENCE_TIME{i * 100 + 100});
        }
        return frames;
    }

    LONG m_objectsBefore = 0;
    CFilterGraph* m_graph = nullptr;
    CTestSource* m_source = nullptr;
    CTestSink* m_sink = nullptr;
};
