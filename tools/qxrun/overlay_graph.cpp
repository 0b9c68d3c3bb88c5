/*
 * Builds and drives the host's source, overlay filter and sink graph, and turns graph events into
 * words. Build creates the three filters, wraps the producer so each sample carries its frame's
 * times and a sync point, wraps the consumer so it receives the sample's bytes, then adds and
 * connects the filters in pipeline order. Run, GetBuffer and WaitForEnd use the members that Build
 * set, and Stop and Release tear them down. FramePeriod and Yuy2MediaType derive the media type's
 * timing and aspect fields from a VideoFormat, and DescribeEvent formats the events that
 * WaitForEnd passes on.
 */
#include "tools/qxrun/overlay_graph.h"

#include <numeric>

#include "filter/graph_utilities.h"
#include "platform/dshow/uuids.h"
#include "qxfilter/overlay_control.h"
#include "tools/qxrun/overlay_module.h"
#include "tools/testfilters/video_types.h"

namespace qxrun {
namespace {

constexpr int64_t kUnitsPerSecond = 10000000;  // REFERENCE_TIME counts 100 ns

}  // namespace

REFERENCE_TIME FramePeriod(const Rational& rate) {
    // A zero or negative term gives 0, so a missing rate yields no frame period. Example: 25/1
    // gives 10000000 * 1 / 25 = 400000, and 30000/1001 gives 10010000000 / 30000, truncated to
    // 333666.
    if (rate.num <= 0 || rate.den <= 0) return 0;
    // num and den are below 2^31, so kUnitsPerSecond * den stays far below 2^63.
    return kUnitsPerSecond * rate.den / rate.num;
}

CMediaType Yuy2MediaType(const VideoFormat& format) {
    const Rational par = format.pixelAspect;
    // A zero or negative term counts as square, as does 1:1, and then the plain VIDEOINFOHEADER
    // type carries no aspect ratio.
    const bool square = par.num <= 0 || par.den <= 0 || par.num == par.den;
    CMediaType type =
        MakeYuy2Type(format.width, format.height, !square, FramePeriod(format.frameRate));
    if (!square) {
        // Picture aspect = width * parN : height * parD, in lowest terms; below 2^46 each.
        int64_t x = int64_t{format.width} * par.num, y = int64_t{format.height} * par.den;
        // Example: 720x576 with 16:15 pixels gives 11520 : 8640, whose gcd is 2880, so the picture
        // aspect is 4 : 3.
        const int64_t g = std::gcd(x, y);
        x /= g;
        y /= g;
        // The format block is a VIDEOINFOHEADER2 here because MakeYuy2Type was asked for one
        // through its third argument.
        auto* vih2 = reinterpret_cast<VIDEOINFOHEADER2*>(type.Format());
        // A ratio that does not fit in 32 bits leaves the aspect fields as MakeYuy2Type set them.
        if (x <= 0xFFFFFFFF && y <= 0xFFFFFFFF) {
            vih2->dwPictAspectRatioX = DWORD(x);
            vih2->dwPictAspectRatioY = DWORD(y);
        }
    }
    return type;
}

OverlayGraph::~OverlayGraph() {
    Release();
}

void OverlayGraph::Release() {
    if (m_graph) {
        // Stops, disconnects and drops the graph's references, the overlay filter's among them.
        m_graph->ReleaseAll();
        m_graph = nullptr;
    }
    // The source and sink are dropped after the graph has released its own references; a second
    // call finds every member null and does nothing.
    m_source = nullptr;
    m_sink = nullptr;
}

std::string OverlayGraph::Build(IBaseFilter* filter, const VideoFormat& format,
                                SampleProducer produce, FrameConsumer consume) {
    m_graph.Attach(CFilterGraph::Create());
    const CMediaType type = Yuy2MediaType(format);
    const REFERENCE_TIME period = FramePeriod(format.frameRate);
    // The wrapper stamps frame index times period, so at 25 fps frame 3 runs from 1200000 to
    // 1600000. A null sample (end of stream) is passed on unstamped, and every frame is marked as
    // a sync point.
    m_source.Attach(CFrameSource::Create(
        type, kSourceBuffers, [produce = std::move(produce), period](int index) {
            IMediaSample* sample = produce(index);
            if (sample != nullptr) {
                REFERENCE_TIME start = REFERENCE_TIME{index} * period, stop = start + period;
                sample->SetTime(&start, &stop);
                sample->SetSyncPoint(TRUE);
            }
            return sample;
        }));
    m_sink.Attach(CTestSink::Create());
    // On this failure and on any later one, the members already created stay set, and Release or
    // the destructor frees them.
    if (!m_graph || !m_source || !m_sink) return "out of memory";
    m_sink->SetSampleCallback(
        [consume = std::move(consume)](IMediaSample* sample, const AM_SAMPLE2_PROPERTIES& props) {
            BYTE* data = nullptr;
            // A sample with no usable pointer or a negative length fails with E_POINTER before the
            // consumer sees it. A consumer that returns false becomes E_FAIL.
            if (FAILED(sample->GetPointer(&data)) || data == nullptr || props.lActual < 0)
                return E_POINTER;
            return consume(data, size_t(props.lActual)) ? S_OK : E_FAIL;
        });

    // Each add runs only while the previous ones have succeeded, so the first failure's code is
    // the one reported.
    HRESULT hr = m_graph->AddFilter(m_source.Get(), L"Source");
    // The empty wide literal joins with QX_FILTER_FRIENDLY_NAME, which makes the filter's name a
    // wide string.
    if (SUCCEEDED(hr)) hr = m_graph->AddFilter(filter, L"" QX_FILTER_FRIENDLY_NAME);
    if (SUCCEEDED(hr)) hr = m_graph->AddFilter(m_sink.Get(), L"Sink");
    if (FAILED(hr)) return "cannot add the filters to the graph: " + DescribeResult(hr);

    IPin* filterIn = FindFirstPin(filter, PINDIR_INPUT);
    IPin* filterOut = FindFirstPin(filter, PINDIR_OUTPUT);
    if (filterIn == nullptr || filterOut == nullptr)
        return "the filter lacks an input or an output pin";
    // The source side is connected first, so a filter that refuses the YUY2 type is reported along
    // with the picture size. The null argument imposes no media type on the pins.
    hr = m_graph->ConnectDirect(m_source->OutputPin(), filterIn, nullptr);
    if (FAILED(hr)) {
        return "the filter refuses the input (YUY2 " + std::to_string(format.width) + "x" +
               std::to_string(format.height) + "): " + DescribeResult(hr);
    }
    hr = m_graph->ConnectDirect(filterOut, m_sink->InputPin(), nullptr);
    if (FAILED(hr)) return "cannot connect the filter's output: " + DescribeResult(hr);
    return "";
}

// Run and GetBuffer dereference members that only a successful Build sets.
HRESULT OverlayGraph::Run() {
    return m_graph->Run();
}

HRESULT OverlayGraph::GetBuffer(IMediaSample** sample) {
    return m_source->GetBuffer(sample);
}

OverlayGraph::Outcome OverlayGraph::WaitForEnd(
    const std::function<void(const GraphEvent&)>& onEvent, const std::function<bool()>& onTick,
    DWORD tickMs) {
    Outcome outcome;
    for (;;) {
        GraphEvent event{};
        // Any result other than S_OK, a timeout included, counts as a tick, and onTick returning
        // false ends the wait with gaveUp set.
        if (m_graph->GetEvent(&event, tickMs) != S_OK) {
            if (!onTick()) {
                outcome.gaveUp = true;
                return outcome;
            }
            continue;
        }
        switch (event.code) {
            // EC_COMPLETE ends the wait without reaching onEvent.
            case EC_COMPLETE:
                outcome.complete = true;
                return outcome;
            case EC_ERRORABORT:
            case EC_USERABORT:
            case EC_STREAM_ERROR_STOPPED:
                // A user abort records E_ABORT. The other two events take param1 as the failure,
                // and a success code there is replaced by E_FAIL, so abortResult holds a failure
                // whenever an abort event ends the run.
                outcome.abortResult =
                    event.code == EC_USERABORT ? E_ABORT : static_cast<HRESULT>(event.param1);
                if (SUCCEEDED(outcome.abortResult)) outcome.abortResult = E_FAIL;
                // onEvent still sees the event that ended the run, so the caller can report it.
                onEvent(event);
                return outcome;
            default:
                onEvent(event);
        }
    }
}

void OverlayGraph::Stop() {
    // This does nothing when Build never created the graph or Release has already dropped it.
    if (m_graph) m_graph->Stop();
}

std::string DescribeEvent(const GraphEvent& event) {
    switch (event.code) {
        case EC_VIDEO_SIZE_CHANGED:
            // param1 carries the width in its low word and the height in its high word.
            return "video size changed to " + std::to_string(LOWORD(event.param1)) + "x" +
                   std::to_string(HIWORD(event.param1));
        case EC_ERRORABORT:
            return "error abort: " + DescribeResult(static_cast<HRESULT>(event.param1));
        case EC_STREAM_ERROR_STOPPED:
            return "stream error, stopped: " + DescribeResult(static_cast<HRESULT>(event.param1));
        case EC_USERABORT:
            return "user abort";
        case EC_COMPLETE:
            return "complete";
        default: {
            char text[80];
            // The code and both parameters are printed in hex. Even with two 16-digit parameters
            // the text stays under 60 characters, inside the 80-byte buffer.
            std::snprintf(text, sizeof text, "event 0x%02X (0x%llX, 0x%llX)",
                          static_cast<unsigned>(event.code),
                          static_cast<unsigned long long>(event.param1),
                          static_cast<unsigned long long>(event.param2));
            return text;
        }
    }
}

}  // namespace qxrun
