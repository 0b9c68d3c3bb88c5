// A graph of the system's filter graph manager: a source -> the overlay filter, created by class id
// from the registry -> the Sample Grabber -> the Null Renderer, run with no clock until the end of
// the stream.
#pragma once

#include <dshow.h>
#include <windows.h>

#include <vector>

#include "platform/com/com_ptr.h"
#include "qxfilter/overlay_control.h"
#include "tests/windows/grabbed_frames.h"

class GrabberGraph {
  public:
    // Builds the graph manager, the overlay filter, the grabber (asking for YUY2 video) and the
    // renderer; false with the reason printed when one is missing.
    bool Create();
    // Connects upstream's output pin to the overlay filter and on to the renderer: pin to pin
    // (ConnectDirect), or through the graph builder's Connect, which picks the types itself and may
    // connect an output again with another type.
    bool ConnectFrom(IPin* upstream, bool throughGraphBuilder = false);
    // Runs until the end of the stream (within timeoutMs) and stops; false on a timeout or an
    // error event.
    bool RunToEnd(long timeoutMs);

    IGraphBuilder* Graph() const { return m_graph.Get(); }
    IOverlayControl* Control() const { return m_control.Get(); }
    IBaseFilter* Overlay() const { return m_overlay.Get(); }
    std::vector<std::vector<BYTE>> Frames() { return m_frames.Frames(); }

  private:
    CGrabbedFrames m_frames;  // outlives the graph (declared first, destroyed last)
    ComPtr<IGraphBuilder> m_graph;
    ComPtr<IBaseFilter> m_overlay;
    ComPtr<IOverlayControl> m_control;
    ComPtr<IBaseFilter> m_grabber;
    ComPtr<IBaseFilter> m_renderer;
};

// The first pin of the filter in this direction (a reference the caller owns), or null.
ComPtr<IPin> FirstPin(IBaseFilter* filter, PIN_DIRECTION direction);
