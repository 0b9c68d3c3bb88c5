// COverlayFilter: creation, construction and destruction, the hooks of the filter base it
// replaces, and the allocation of the frame buffers.
#include "overlay/overlay_filter.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>

#include "kernels/aligned_alloc.h"
#include "kernels/kernel_table.h"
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
    // The members start at their defaults (the settings record's are the filter's defaults).
    InitKernelTable();
    // The spray brush is the generator's only user.
    std::srand(static_cast<unsigned>(std::time(nullptr)));
}

COverlayFilter::~COverlayFilter() {
    m_settings.captionShown = 0;
    m_settings.tickerShown = 0;
    m_settings.imageShown[0] = 0;
    m_settings.imageShown[1] = 0;
    m_settings.drawingShown = 0;
    AlignedFree(m_pDrawing);
    m_pDrawing = nullptr;
    AlignedFree(m_pWorkFrame);
    m_pWorkFrame = nullptr;
    m_settings.tickerText.clear();
    m_settings.captionText.clear();
    // m_csSettings goes with the members; the base destructor then deletes the pins.
}

STDMETHODIMP COverlayFilter::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (ppv == nullptr) return E_POINTER;
    if (riid == IID_IOverlayControl) {
        return GetInterface(static_cast<IOverlayControl*>(this), ppv);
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
        m_settings.frameRate = FrameRateOf(pmt);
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
    return m_settings.frameRate;
}

void COverlayFilter::AllocateFrameBuffers() {
    // m_csFrame keeps the WorkFrame away from a Transform; m_csSettings keeps the canvas away from
    // the drawing methods while it is replaced.
    CAutoLock frameLock(&m_csFrame);
    CAutoLock settingsLock(&m_csSettings);

    const LONG W = m_outputGeometry.width;
    const LONG H = m_outputGeometry.height;
    // Negotiation keeps W x H x 4 within 32 bits; anything else gets no buffers.
    const bool sized = W > 0 && H > 0;
    const size_t bytes = sized ? static_cast<size_t>(W) * static_cast<size_t>(H) * 4 : 0;

    AlignedFree(m_pWorkFrame);
    m_pWorkFrame = sized ? static_cast<BYTE*>(AlignedAlloc(bytes)) : nullptr;
    m_workWidth = m_pWorkFrame != nullptr ? W : 0;
    m_workHeight = m_pWorkFrame != nullptr ? H : 0;

    BYTE* canvas = sized ? static_cast<BYTE*>(AlignedAlloc(bytes)) : nullptr;
    if (canvas != nullptr) {
        if (m_pDrawing != nullptr) {
            // Byte for byte, so an unchanged size keeps the drawing exactly.
            const size_t oldBytes = static_cast<size_t>(m_canvasWidth) * m_canvasHeight * 4;
            const size_t kept = std::min(oldBytes, bytes);
            std::memcpy(canvas, m_pDrawing, kept);
            std::memset(canvas + kept, 0, bytes - kept);
        } else {
            std::memset(canvas, 0, bytes);
        }
    }
    AlignedFree(m_pDrawing);
    m_pDrawing = canvas;
    m_canvasWidth = canvas != nullptr ? W : 0;
    m_canvasHeight = canvas != nullptr ? H : 0;

    // The stamp kernels clip against these: a missing canvas has no pixels to write.
    for (Pen* pen : {&m_settings.drawPen, &m_settings.erasePen}) {
        pen->brush.canvasWidth = m_canvasWidth;
        pen->brush.canvasHeight = m_canvasHeight;
    }

    // The ticker starts again from the far edge.
    m_settings.tickerPos = m_settings.tickerDirection != 0 ? H : W;

    // Shown layers are rendered again to fit the new size; the render calls take m_csSettings
    // again on this thread.
    if (m_settings.tickerShown) RenderText(m_settings.tickerDirection, true);
    if (m_settings.captionShown) RenderText(kCaptionIndex, true);
    if (m_settings.imageShown[0]) RenderImage(0, true);
    if (m_settings.imageShown[1]) RenderImage(1, true);
}
