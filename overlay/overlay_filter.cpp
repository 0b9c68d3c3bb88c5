// COverlayFilter: creation, construction and destruction, the hooks of the filter base it
// replaces, and the allocation of the frame buffers.
#include "overlay/overlay_filter.h"

#include <new>

#include "platform/dshow/uuids.h"

namespace {

constexpr int kOutputBuffers = 3;
constexpr double kDefaultFrameRate = 25.0;
constexpr double kTimeUnitsPerSecond = 10'000'000.0;  // REFERENCE_TIME counts 100 ns

// Frames per second of a video type: from AvgTimePerFrame of a VIDEOINFOHEADER(2) block, else the
// default. A non-positive frame time says nothing usable about the rate.
double FrameRateOf(const AM_MEDIA_TYPE* pmt) {
    if (pmt == nullptr || pmt->pbFormat == nullptr) return kDefaultFrameRate;
    REFERENCE_TIME frameTime = 0;
    if (pmt->formattype == FORMAT_VideoInfo && pmt->cbFormat >= sizeof(VIDEOINFOHEADER)) {
        frameTime = reinterpret_cast<const VIDEOINFOHEADER*>(pmt->pbFormat)->AvgTimePerFrame;
    } else if (pmt->formattype == FORMAT_VideoInfo2 && pmt->cbFormat >= sizeof(VIDEOINFOHEADER2)) {
        frameTime = reinterpret_cast<const VIDEOINFOHEADER2*>(pmt->pbFormat)->AvgTimePerFrame;
    }
    if (frameTime <= 0) return kDefaultFrameRate;
    return kTimeUnitsPerSecond / static_cast<double>(frameTime);
}

}  // namespace

CUnknown* COverlayFilter::CreateInstance(LPUNKNOWN pUnkOuter, HRESULT* phr) {
    COverlayFilter* filter = new (std::nothrow) COverlayFilter(pUnkOuter, phr);
    if (filter == nullptr && phr != nullptr) *phr = E_OUTOFMEMORY;
    return filter;
}

COverlayFilter::COverlayFilter(LPUNKNOWN pUnk, HRESULT* phr)
    : CFrameTransformFilter(nullptr, pUnk, phr, CLSID_QxFilter, kOutputBuffers) {
    // The kernels are the process's table, chosen when the module loaded: a filter writes no state
    // it shares with other filters.
}

COverlayFilter::~COverlayFilter() = default;

STDMETHODIMP COverlayFilter::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (ppv == nullptr) return E_POINTER;
    if (riid == IID_IOverlayControl) {
        return GetInterface(static_cast<IOverlayControl*>(this), ppv);
    }
    if (riid == IID_ITickerPasses) {
        return GetInterface(static_cast<ITickerPasses*>(this), ppv);
    }
    if (riid == IID_ILayerPreparation) {
        return GetInterface(static_cast<ILayerPreparation*>(this), ppv);
    }
    return CFrameTransformFilter::NonDelegatingQueryInterface(riid, ppv);
}

int COverlayFilter::GetPinCount() {
    return CFrameTransformFilter::GetPinCount();
}

CBasePin* COverlayFilter::GetPin(int n) {
    if (n >= GetPinCount()) return nullptr;
    return CFrameTransformFilter::GetPin(n);
}

HRESULT COverlayFilter::StartStreaming() {
    AllocateFrameBuffers();
    return CFrameTransformFilter::StartStreaming();
}

HRESULT COverlayFilter::StopStreaming() {
    return CFrameTransformFilter::StopStreaming();
}

HRESULT COverlayFilter::SetMediaType(PIN_DIRECTION direction, const CMediaType* pmt) {
    // One hold of m_csFrame from the new geometry to the buffers of that size, so no frame runs
    // between them (the lock is re-entrant: Receive holds it when a sample carries a type).
    CAutoLock frameLock(&m_csFrame);
    const HRESULT hr = CFrameTransformFilter::SetMediaType(direction, pmt);
    if (FAILED(hr) || direction != PINDIR_INPUT) return hr;

    {
        CAutoLock settingsLock(&m_csSettings);
        m_frameRate = FrameRateOf(pmt);
    }
    AllocateFrameBuffers();
    return hr;
}

HRESULT COverlayFilter::CheckConnect(PIN_DIRECTION direction, IPin* pPin) {
    return CFrameTransformFilter::CheckConnect(direction, pPin);
}

HRESULT COverlayFilter::BreakConnect(PIN_DIRECTION direction) {
    if (direction == PINDIR_INPUT && m_pOutput->IsConnected()) {
        m_pOutput->GetConnected()->Disconnect();
        m_pOutput->Disconnect();
    }
    return CFrameTransformFilter::BreakConnect(direction);
}

HRESULT COverlayFilter::CompleteConnect(PIN_DIRECTION direction, IPin* pReceivePin) {
    if (direction == PINDIR_OUTPUT) {
        // A copy: the pin overwrites its own type with the argument.
        const CMediaType inputType(m_pInput->CurrentMediaType());
        m_pInput->SetMediaType(&inputType);
    }
    return CFrameTransformFilter::CompleteConnect(direction, pReceivePin);
}

HRESULT COverlayFilter::NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate) {
    return CFrameTransformFilter::NewSegment(tStart, tStop, dRate);
}

STDMETHODIMP COverlayFilter::QueryFilterInfo(FILTER_INFO* pInfo) {
    return CFrameTransformFilter::QueryFilterInfo(pInfo);
}

double COverlayFilter::FrameRate() {
    CAutoLock lock(&m_csSettings);
    return m_frameRate;
}

void COverlayFilter::AllocateFrameBuffers() {
    // m_csFrame keeps the WorkFrame away from a Transform; m_csSettings keeps the canvas away from
    // the drawing methods while it is replaced.
    CAutoLock frameLock(&m_csFrame);
    CAutoLock settingsLock(&m_csSettings);

    const FrameSize frame{m_outputGeometry.width, m_outputGeometry.height};
    // Once per picture size: connecting both pins and starting the stream each come here, and
    // only a new size (or a failed allocation) needs new memory.
    if (frame.width != m_workWidth || frame.height != m_workHeight || m_workFrame.Empty()) {
        // Negotiation keeps W x H x 4 within 32 bits; anything else gets no buffer.
        const bool sized = frame.width > 0 && frame.height > 0;
        // W x H x 4 bytes, room for a 32-bit picture of the frame's size, so the WorkFrame could
        // hold an input of 32 bits a pixel. The YUY2 picture takes the first W x H x 2 bytes and
        // nothing touches the rest; a fresh block this large gets its pages only when they are
        // first written, so that half costs address space rather than memory.
        PixelBuffer fresh;
        if (sized) {
            fresh.Allocate(static_cast<size_t>(frame.width) * static_cast<size_t>(frame.height) *
                           4);
        }
        m_workFrame = std::move(fresh);
        m_workWidth = m_workFrame.Empty() ? 0 : frame.width;
        m_workHeight = m_workFrame.Empty() ? 0 : frame.height;
        m_bandRows = FrameBandRows(frame.width);
        m_streamOutput = FrameOutputStreams(static_cast<size_t>(m_workWidth) * 2 *
                                            static_cast<size_t>(m_workHeight));
    }

    m_drawing.Resize(frame);
    m_layerFrame = frame;
    m_ticker.RestartPass(frame);

    // Shown layers are rendered again to fit the new size.
    if (m_ticker.IsShown()) m_ticker.Render(m_ticker.RenderedIndex(), true, frame);
    if (m_caption.IsShown()) m_caption.Render(kCaptionIndex, true, frame);
    for (CImageSlot& slot : m_imageSlots) {
        if (slot.IsShown()) slot.Render(true, frame);
    }
}
