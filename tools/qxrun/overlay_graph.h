// The host's filter graph: a source filter whose delivery buffers another thread fills, the
// overlay filter, and a sink filter handing every filtered frame to a callback, in one
// CFilterGraph. Frames stream on the source's own thread; both callbacks run there, one frame at
// a time: frame N is taken, passes through the filter and reaches the consumer before frame N + 1
// is taken.
#pragma once

#include <functional>
#include <string>

#include "platform/com/com_ptr.h"
#include "platform/dshow/cmedia_type.h"
#include "platform/dshow/filter_graph.h"
#include "tools/qxrun/video_format.h"

#include "tools/qxrun/frame_source.h"
#include "tools/testfilters/test_sink.h"

namespace qxrun {

// The filled sample of frame `index` (0, 1, 2 ...), a reference handed over; null when there is
// none (end of stream). The graph stamps the frame's times on it.
using SampleProducer = std::function<IMediaSample*(int index)>;
// Takes one filtered frame; false stops the stream with an error.
using FrameConsumer = std::function<bool(const uint8_t* data, size_t size)>;

// The source's YUY2 media type for a picture format: VIDEOINFOHEADER, or VIDEOINFOHEADER2 when
// the pixels are not square, so the picture aspect ratio travels with it; the frame period from
// the frame rate.
CMediaType Yuy2MediaType(const VideoFormat& format);
// 100-ns units per frame at `rate`.
REFERENCE_TIME FramePeriod(const Rational& rate);

class OverlayGraph {
  public:
    OverlayGraph() = default;
    // Stops the graph and releases every filter, the overlay filter included.
    ~OverlayGraph();
    OverlayGraph(const OverlayGraph&) = delete;
    OverlayGraph& operator=(const OverlayGraph&) = delete;

    // Builds source -> filter -> sink and connects them. `filter` gets a reference of the graph's
    // own. "" or what failed.
    std::string Build(IBaseFilter* filter, const VideoFormat& format, SampleProducer produce,
                      FrameConsumer consume);
    HRESULT Run();
    // An empty source buffer to fill with a frame (a reference the caller releases); waits while
    // every buffer is in flight, and fails once the graph has stopped.
    HRESULT GetBuffer(IMediaSample** sample);

    struct Outcome {
        bool complete = false;       // the sink saw the end of the stream
        HRESULT abortResult = S_OK;  // the failure of an error event, when one ended the run
        bool gaveUp = false;         // onTick ended the wait
    };
    // Waits until the stream ends or fails. `onEvent` sees every other graph event; `onTick` is
    // called about every `tickMs` while waiting and ends the wait by returning false.
    Outcome WaitForEnd(const std::function<void(const GraphEvent&)>& onEvent,
                       const std::function<bool()>& onTick, DWORD tickMs);
    // Stops the streaming thread; the callbacks are not called after this returns.
    void Stop();
    // Stops the graph, disconnects it and releases every filter, the overlay filter included.
    void Release();

    // Source buffers: the frames in flight between the reader and the filter.
    static constexpr LONG kSourceBuffers = 4;

  private:
    ComPtr<CFilterGraph> m_graph;
    ComPtr<CFrameSource> m_source;
    ComPtr<CTestSink> m_sink;
};

// Words for a graph event: "video size changed to 640x360", "error abort: 0x80004005 (...)".
std::string DescribeEvent(const GraphEvent& event);

}  // namespace qxrun
