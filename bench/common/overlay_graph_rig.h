// source -> overlay -> counting sink, running, with a ring of random input samples handed straight
// to the overlay's input pin: the graph the frame benchmarks measure the filter in. The rig owns
// every object it makes and releases them when it ends.
#pragma once

#include <functional>
#include <random>
#include <vector>

#include "platform/dshow/allocator.h"
#include "platform/dshow/filter_graph.h"
#include "platform/dshow/transform_input_pin.h"
#include "tests/overlay/overlay_probe.h"
#include "tools/testfilters/test_sink.h"
#include "tools/testfilters/test_source.h"
#include "tools/testfilters/video_types.h"

class OverlayGraphRig {
  public:
    // `frames` input samples of width x height YUY2, each filled with its own random bytes.
    OverlayGraphRig(LONG width, LONG height, int frames) {
        const LONG bytes = width * height * 2;
        m_graph = CFilterGraph::Create();
        m_source = CTestSource::Create(MakeYuy2Type(width, height));
        m_source->SetFrames({});
        m_source->SetEndOfStream(false);
        m_filter = OverlayFilterProbe::Create();
        m_sink = CTestSink::Create();
        // Counted, not kept: a sink that keeps every frame would measure its own copies.
        m_sink->SetSampleCallback([this](IMediaSample* sample, const AM_SAMPLE2_PROPERTIES&) {
            ++m_delivered;
            if (m_onOutput) {
                BYTE* data = nullptr;
                sample->GetPointer(&data);
                m_onOutput(data);
            }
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
        ALLOCATOR_PROPERTIES want{frames, bytes, 16, 0}, got{};
        m_ok = m_ok && m_allocator->SetProperties(&want, &got) == S_OK &&
               m_allocator->Commit() == S_OK;
        for (int i = 0; m_ok && i < frames; ++i) {
            IMediaSample* sample = nullptr;
            m_ok = m_allocator->GetBuffer(&sample, nullptr, nullptr, 0) == S_OK;
            if (!m_ok) break;
            m_samples.push_back(sample);
            BYTE* data = nullptr;
            sample->GetPointer(&data);
            std::minstd_rand random(7 + unsigned(i));
            for (LONG b = 0; b < bytes; ++b) data[b] = BYTE(random());
        }
        m_ok = m_ok && m_graph->Run() == S_OK;
    }
    ~OverlayGraphRig() {
        m_graph->Stop();
        for (IMediaSample* sample : m_samples) sample->Release();
        m_allocator->Decommit();
        m_allocator->Release();
        m_source->Release();
        m_filter->Release();
        m_sink->Release();
        m_graph->Release();
    }
    OverlayGraphRig(const OverlayGraphRig&) = delete;
    OverlayGraphRig& operator=(const OverlayGraphRig&) = delete;

    bool Ok() const { return m_ok; }
    OverlayFilterProbe& Filter() { return *m_filter; }
    IOverlayControl* Control() { return m_filter->Control(); }
    long Delivered() const { return m_delivered; }
    // The next sample of the ring through the overlay's input pin.
    bool Frame() {
        IMediaSample* sample = m_samples[m_next];
        m_next = (m_next + 1) % m_samples.size();
        return static_cast<CTransformInputPin*>(m_filter->GetPin(0))->Receive(sample) == S_OK;
    }
    // The first input frame, and a callback that sees every delivered frame's bytes.
    const BYTE* Input() const {
        BYTE* data = nullptr;
        m_samples[0]->GetPointer(&data);
        return data;
    }
    void OnOutput(std::function<void(const BYTE*)> callback) { m_onOutput = std::move(callback); }

  private:
    bool m_ok = false;
    CFilterGraph* m_graph = nullptr;
    CTestSource* m_source = nullptr;
    OverlayFilterProbe* m_filter = nullptr;
    CTestSink* m_sink = nullptr;
    CMemAllocator* m_allocator = nullptr;
    std::vector<IMediaSample*> m_samples;
    size_t m_next = 0;
    std::function<void(const BYTE*)> m_onOutput;
    long m_delivered = 0;
};
