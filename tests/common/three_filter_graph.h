// source -> filter under test -> sink in a CFilterGraph, released at the end of each test with a
// check that every object built on the base classes is gone. FilterT provides
// `static FilterT* Create()` (one reference for the caller), `GetPin(int)` and `Release()`, and
// converts to IBaseFilter*.
#pragma once

#include <gtest/gtest.h>

#include "platform/dshow/filter_graph.h"
#include "tools/testfilters/test_sink.h"
#include "tools/testfilters/test_source.h"
#include "tools/testfilters/video_types.h"

template <typename FilterT>
class ThreeFilterGraph : public ::testing::Test {
  protected:
    // The filter joins the graph under `filterName`; the source starts with a YUY2 type of
    // sourceWidth x sourceHeight.
    ThreeFilterGraph(const WCHAR* filterName, LONG sourceWidth, LONG sourceHeight)
        : m_filterName(filterName), m_sourceWidth(sourceWidth), m_sourceHeight(sourceHeight) {}

    void SetUp() override {
        m_objectsBefore = CBaseObject::ObjectsActive();
        m_graph = CFilterGraph::Create();
        m_source = CTestSource::Create(MakeYuy2Type(m_sourceWidth, m_sourceHeight));
        m_filter = FilterT::Create();
        m_sink = CTestSink::Create();
        ASSERT_TRUE(m_graph && m_source && m_filter && m_sink);
        ASSERT_EQ(m_graph->AddFilter(m_source, L"source"), S_OK);
        ASSERT_EQ(m_graph->AddFilter(static_cast<IBaseFilter*>(m_filter), m_filterName), S_OK);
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

    const WCHAR* m_filterName;
    LONG m_sourceWidth, m_sourceHeight;
    LONG m_objectsBefore = 0;
    CFilterGraph* m_graph = nullptr;
    CTestSource* m_source = nullptr;
    FilterT* m_filter = nullptr;
    CTestSink* m_sink = nullptr;
};
