// The host's filter graph: a source filter fed frame by frame from a callback, the overlay filter,
// and a sink filter handing every filtered frame to another callback, in one CFilterGraph. Frames
// stream on the source's own thread; both callbacks run there, one frame at a time: frame N is
// produced, passes through the filter and reaches the consumer before frame N + 1 is produced.
#pragma once

#include <functional>
#include <string>

#include "platform/dshow/cmedia_type.h"
#include "platform/dshow/filter_graph.h"
#include "tools/qxrun/video_format.h"

class CTestSink;
class CTestSource;

namespace qxrun {

// Fills `frame` with frame `index` (0, 1, 2 ...); false when there is none (end of stream).
using FrameProducer = std::function<bool(int index, Frame* frame)>;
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
    std::string Build(IBaseFilter* filter, const VideoFormat& format, FrameProducer produce,
                      FrameConsumer consume);
    HRESULT Run();

    struct Outcome {
        bool complete = false;       // the sink saw the end of the stream
        HRESULT abortResult = S_OK;  // the failure of an error event, when one ended the run
    };
    // Waits until the stream ends or fails. `onEvent` sees every other graph event; `onTick` is
    // called about every `tickMs` while waiting.
    Outcome WaitForEnd(const std::function<void(const GraphEvent&)>& onEvent,
                       const std::function<void()>& onTick, DWORD tickMs);
    // Stops the streaming thread; the callbacks are not called after this returns.
    void Stop();

  private:
    void Release();

    CFilterGraph* m_graph = nullptr;
    CTestSource* m_source = nullptr;
    CTestSink* m_sink = nullptr;
};

// Words for a graph event: "video size changed to 640x360", "error abort: 0x80004005 (...)".
std::string DescribeEvent(const GraphEvent& event);

}  // namespace qxrun
