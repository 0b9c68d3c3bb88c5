/*
 * Implements the filter's default behaviour. GetPin creates both pins on first use, and the hook
 * virtuals default to accepting. Receive is the per-sample path: it reads the input pin's sample
 * properties, takes an output buffer, copies times and flags, calls Transform and delivers the
 * result. Stream notifications pass through the output pin. Stop and Pause change state, making
 * pins inactive or starting streaming, and take m_csReceive so streaming state never changes in
 * the middle of a sample.
 */
#include "platform/dshow/transform_filter.h"

#include <new>

#include "platform/com/com_ptr.h"
#include "platform/dshow/transform_input_pin.h"
#include "platform/dshow/transform_output_pin.h"

CTransformFilter::CTransformFilter(LPCTSTR pName, LPUNKNOWN pUnk, REFCLSID clsid)
    : CBaseFilter(pName, pUnk, &m_csFilter, clsid) {}

CTransformFilter::~CTransformFilter() {
    // The explicit resets fix the order. By member order alone, m_pOutput, which is declared
    // later, would be destroyed first.
    m_pInput.reset();
    m_pOutput.reset();
}

int CTransformFilter::GetPinCount() {
    return 2;
}

CBasePin* CTransformFilter::GetPin(int n) {
    // Both pins are made before either is returned. If the input is made but the output fails,
    // even GetPin(0) returns null; the input is kept, and the next call retries only the output.
    if (m_pInput == nullptr) {
        HRESULT hr = S_OK;
        std::unique_ptr<CTransformInputPin> pin(new (std::nothrow) CTransformInputPin(
            NAME("Transform input pin"), this, &hr, L"XForm In"));
        // nothrow new yields null instead of throwing. A pin whose constructor reported failure is
        // deleted when pin leaves scope.
        if (pin == nullptr || FAILED(hr)) return nullptr;
        m_pInput = std::move(pin);
    }
    if (m_pOutput == nullptr) {
        HRESULT hr = S_OK;
        std::unique_ptr<CTransformOutputPin> pin(new (std::nothrow) CTransformOutputPin(
            NAME("Transform output pin"), this, &hr, L"XForm Out"));
        if (pin == nullptr || FAILED(hr)) return nullptr;
        m_pOutput = std::move(pin);
    }
    if (n == 0) return m_pInput.get();
    if (n == 1) return m_pOutput.get();
    return nullptr;
}

HRESULT CTransformFilter::Transform(IMediaSample*, IMediaSample*) {
    return E_UNEXPECTED;
}
HRESULT CTransformFilter::StartStreaming() {
    return S_OK;
}
HRESULT CTransformFilter::StopStreaming() {
    return S_OK;
}
HRESULT CTransformFilter::AlterQuality(Quality) {
    return S_FALSE;
}
HRESULT CTransformFilter::SetMediaType(PIN_DIRECTION, const CMediaType*) {
    return S_OK;
}
HRESULT CTransformFilter::CheckConnect(PIN_DIRECTION, IPin*) {
    return S_OK;
}
HRESULT CTransformFilter::BreakConnect(PIN_DIRECTION) {
    return S_OK;
}
HRESULT CTransformFilter::CompleteConnect(PIN_DIRECTION, IPin*) {
    return S_OK;
}

HRESULT CTransformFilter::Receive(IMediaSample* pSample) {
    const AM_SAMPLE2_PROPERTIES* props = m_pInput->SampleProps();
    // The properties come from the input pin, not from pSample. Samples of a non-media stream are
    // delivered as they are, with no buffer taken and no Transform call.
    if (props->dwStreamId != AM_STREAM_MEDIA) return m_pOutput->Deliver(pSample);

    ComPtr<IMediaSample> out;
    HRESULT hr = m_pOutput->GetDeliveryBuffer(out.ReleaseAndGetAddressOf(), nullptr, nullptr, 0);
    if (FAILED(hr)) return hr;
    if (props->dwSampleFlags & AM_SAMPLE_TIMEVALID) {
        // Copied because SetTime takes non-const pointers and props is const. Without
        // AM_SAMPLE_STOPVALID, only the start time is set.
        REFERENCE_TIME start = props->tStart;
        REFERENCE_TIME stop = props->tStop;
        out->SetTime(&start, (props->dwSampleFlags & AM_SAMPLE_STOPVALID) ? &stop : nullptr);
    }
    // Each flag is set to true or false explicitly, so the output's value follows the input's in
    // both directions.
    out->SetSyncPoint((props->dwSampleFlags & AM_SAMPLE_SPLICEPOINT) != 0);
    out->SetDiscontinuity((props->dwSampleFlags & AM_SAMPLE_DATADISCONTINUITY) != 0);
    out->SetPreroll((props->dwSampleFlags & AM_SAMPLE_PREROLL) != 0);

    hr = Transform(pSample, out.Get());
    // Only S_OK delivers. S_FALSE becomes S_OK, and any other success code is returned without
    // delivering. Either way, out's reference is released at return.
    if (hr == S_OK) return m_pOutput->Deliver(out.Get());
    return hr == S_FALSE ? S_OK : hr;  // S_FALSE: skipped on purpose; the stream goes on
}

HRESULT CTransformFilter::EndOfStream() {
    return m_pOutput->DeliverEndOfStream();
}
HRESULT CTransformFilter::BeginFlush() {
    return m_pOutput->DeliverBeginFlush();
}
HRESULT CTransformFilter::EndFlush() {
    return m_pOutput->DeliverEndFlush();
}

HRESULT CTransformFilter::NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate) {
    return m_pOutput->DeliverNewSegment(tStart, tStop, dRate);
}

STDMETHODIMP CTransformFilter::Stop() {
    CAutoLock filterLock(&m_csFilter);
    if (m_State == State_Stopped) return S_OK;
    // With a pin missing or unconnected there is no streaming to end, so neither pin is made
    // inactive and StopStreaming is not called. Clearing m_bEOSDelivered lets a later Pause with
    // no input send end of stream again.
    if (m_pInput == nullptr || !m_pInput->IsConnected() || m_pOutput == nullptr ||
        !m_pOutput->IsConnected()) {
        m_State = State_Stopped;
        m_bEOSDelivered = false;
        return S_OK;
    }
    // Decommitting the input's allocator releases an upstream thread waiting for a buffer; then
    // the sample in progress, if any, finishes before streaming stops.
    m_pInput->Inactive();
    CAutoLock receiveLock(&m_csReceive);
    m_pOutput->Inactive();
    const HRESULT hr = StopStreaming();
    // If StopStreaming fails, the state is kept even though both pins are already inactive.
    if (SUCCEEDED(hr)) {
        m_State = State_Stopped;
        m_bEOSDelivered = false;
    }
    return hr;
}

STDMETHODIMP CTransformFilter::Pause() {
    CAutoLock filterLock(&m_csFilter);
    HRESULT hr = S_OK;
    if (m_State == State_Paused) {
        // nothing to do
    } else if (m_pInput == nullptr || !m_pInput->IsConnected()) {
        // No input will ever end the stream: tell downstream once that there is nothing coming.
        if (m_pOutput != nullptr && m_pOutput->IsConnected() && !m_bEOSDelivered) {
            m_pOutput->DeliverEndOfStream();
            m_bEOSDelivered = true;
        }
        // The state is set directly, without StartStreaming or CBaseFilter::Pause.
        m_State = State_Paused;
    } else if (m_pOutput == nullptr || !m_pOutput->IsConnected()) {
        m_State = State_Paused;
    } else {
        // Going from running to paused does not call StartStreaming again.
        if (m_State == State_Stopped) {
            CAutoLock receiveLock(&m_csReceive);
            hr = StartStreaming();
        }
        // Skipped when StartStreaming failed, which leaves the state as it was.
        if (SUCCEEDED(hr)) hr = CBaseFilter::Pause();
    }
    return hr;
}
