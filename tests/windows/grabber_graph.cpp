/*
 * Builds a filter graph around the overlay filter and runs it with no clock to the end of the
 * stream, catching the frames in the Sample Grabber's callback. Create must come first: it makes
 * all four filters, asks the grabber for YUY2 video and adds the filters to the graph. ConnectFrom
 * then wires the upstream pin to the overlay, the grabber and the renderer, and RunToEnd plays and
 * waits. Each step returns false through WINE_CHECK with the failing call printed.
 */
#include "tests/windows/grabber_graph.h"

#include <qedit.h>

#include <cstdio>

#include "tests/windows/wine_check.h"

namespace {

// qedit.dll's grabber and renderer; this compiler's headers declare their interfaces only.
QX_DEFINE_GUID(kClsidSampleGrabber, 0xC1F400A0, 0x3F08, 0x11D3, 0x9F, 0x0B, 0x00, 0x60, 0x08, 0x03,
               0x9E, 0x37);
QX_DEFINE_GUID(kClsidNullRenderer, 0xC1F400A4, 0x3F08, 0x11D3, 0x9F, 0x0B, 0x00, 0x60, 0x08, 0x03,
               0x9E, 0x37);

// ReleaseAndGetAddressOf drops whatever out held before CoCreateInstance writes into it, so a
// ComPtr can be filled more than once.
template <class T>
HRESULT Create(REFCLSID clsid, REFIID iid, ComPtr<T>* out) {
    return CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, iid,
                            reinterpret_cast<void**>(out->ReleaseAndGetAddressOf()));
}

}  // namespace

// Walks the pins one at a time; Next answering anything but S_OK ends the search with null.
ComPtr<IPin> FirstPin(IBaseFilter* filter, PIN_DIRECTION direction) {
    ComPtr<IEnumPins> pins;
    if (FAILED(filter->EnumPins(pins.ReleaseAndGetAddressOf()))) return nullptr;
    for (;;) {
        ComPtr<IPin> pin;
        if (pins->Next(1, pin.ReleaseAndGetAddressOf(), nullptr) != S_OK) return nullptr;
        PIN_DIRECTION found;
        if (SUCCEEDED(pin->QueryDirection(&found)) && found == direction) return pin;
    }
}

bool GrabberGraph::Create() {
    // ::Create names the helper in the anonymous namespace, not this member function.
    WINE_CHECK_HR(::Create(CLSID_FilterGraph, IID_IGraphBuilder, &m_graph));
    // The overlay filter as any host gets it: by class id, through the registry.
    WINE_CHECK_HR(::Create(CLSID_QxFilter, IID_IBaseFilter, &m_overlay));
    WINE_CHECK_HR(m_overlay.As(IID_IOverlayControl, &m_control));
    WINE_CHECK_HR(::Create(kClsidSampleGrabber, IID_IBaseFilter, &m_grabber));
    WINE_CHECK_HR(::Create(kClsidNullRenderer, IID_IBaseFilter, &m_renderer));

    ComPtr<ISampleGrabber> grabber;
    WINE_CHECK_HR(m_grabber.As(IID_ISampleGrabber, &grabber));
    // Only the major and sub type are set; the rest of the media type stays zeroed.
    AM_MEDIA_TYPE wanted{};
    wanted.majortype = MEDIATYPE_Video;
    wanted.subtype = MEDIASUBTYPE_YUY2;
    WINE_CHECK_HR(grabber->SetMediaType(&wanted));
    WINE_CHECK_HR(grabber->SetBufferSamples(FALSE));
    // Mode 0 selects SampleCB, and with buffering off the frames reach the test only through
    // m_frames.
    WINE_CHECK_HR(grabber->SetCallback(&m_frames, 0));

    WINE_CHECK_HR(m_graph->AddFilter(m_overlay.Get(), L"TORVEN QX Filter"));
    WINE_CHECK_HR(m_graph->AddFilter(m_grabber.Get(), L"Sample Grabber"));
    WINE_CHECK_HR(m_graph->AddFilter(m_renderer.Get(), L"Null Renderer"));
    return true;
}

bool GrabberGraph::ConnectFrom(IPin* upstream, bool throughGraphBuilder) {
    ComPtr<IPin> overlayIn = FirstPin(m_overlay.Get(), PINDIR_INPUT);
    ComPtr<IPin> overlayOut = FirstPin(m_overlay.Get(), PINDIR_OUTPUT);
    ComPtr<IPin> grabberIn = FirstPin(m_grabber.Get(), PINDIR_INPUT);
    ComPtr<IPin> grabberOut = FirstPin(m_grabber.Get(), PINDIR_OUTPUT);
    ComPtr<IPin> rendererIn = FirstPin(m_renderer.Get(), PINDIR_INPUT);
    // All five pins must be found before any connection is tried.
    WINE_CHECK(overlayIn && overlayOut && grabberIn && grabberOut && rendererIn);
    if (throughGraphBuilder) {
        // Connect may insert other filters between the two pins when they do not agree on a type
        // directly.
        WINE_CHECK_HR(m_graph->Connect(upstream, overlayIn.Get()));
        WINE_CHECK_HR(m_graph->Connect(overlayOut.Get(), grabberIn.Get()));
    } else {
        WINE_CHECK_HR(m_graph->ConnectDirect(upstream, overlayIn.Get(), nullptr));
        WINE_CHECK_HR(m_graph->ConnectDirect(overlayOut.Get(), grabberIn.Get(), nullptr));
    }
    // Grabber to renderer is always pin to pin, whatever the mode.
    WINE_CHECK_HR(m_graph->ConnectDirect(grabberOut.Get(), rendererIn.Get(), nullptr));
    return true;
}

bool GrabberGraph::RunToEnd(long timeoutMs) {
    // No clock: every frame goes through as fast as the filters take it.
    ComPtr<IMediaFilter> timing;
    WINE_CHECK_HR(m_graph.As(IID_IMediaFilter, &timing));
    WINE_CHECK_HR(timing->SetSyncSource(nullptr));

    ComPtr<IMediaControl> control;
    ComPtr<IMediaEvent> events;
    WINE_CHECK_HR(m_graph.As(IID_IMediaControl, &control));
    WINE_CHECK_HR(m_graph.As(IID_IMediaEvent, &events));
    WINE_CHECK_HR(control->Run());
    long code = 0;
    // waited is E_ABORT when timeoutMs passes before the stream ends.
    const HRESULT waited = events->WaitForCompletion(timeoutMs, &code);
    // Stopped on every outcome, so a false return does not leave the graph running.
    control->Stop();
    if (waited != S_OK || code != EC_COMPLETE) {
        std::fprintf(stderr, "graph did not complete: 0x%08lX, event %ld\n",
                     static_cast<unsigned long>(waited), code);
        return false;
    }
    return true;
}
