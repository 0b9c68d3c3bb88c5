/*
 * Binds the input pin to its CTransformFilter. Each connection hook asks the filter first and runs
 * the base pin's hook only when the filter agrees. The type check combines CheckInputType with
 * CheckTransform against the connected output's type. Samples and end of stream run under
 * m_csReceive and need a connected output; flushes run under m_csFilter and need both pins
 * connected.
 */
#include "platform/dshow/transform_input_pin.h"

#include "platform/dshow/transform_filter.h"
#include "platform/dshow/transform_output_pin.h"
#include "platform/dshow/transform_pin_id.h"

CTransformInputPin::CTransformInputPin(LPCTSTR pObjectName, CTransformFilter* pTransformFilter,
                                       HRESULT* phr, LPCWSTR pName)
    : CBaseInputPin(pObjectName, pTransformFilter, &pTransformFilter->m_csFilter, phr, pName),
      m_pTransformFilter(pTransformFilter) {}

CTransformInputPin::~CTransformInputPin() = default;

STDMETHODIMP CTransformInputPin::QueryId(LPWSTR* Id) {
    return CopyPinId(L"In", Id);
}

HRESULT CTransformInputPin::CheckConnect(IPin* pPin) {
    const HRESULT hr = m_pTransformFilter->CheckConnect(PINDIR_INPUT, pPin);
    if (FAILED(hr)) return hr;
    return CBaseInputPin::CheckConnect(pPin);
}

HRESULT CTransformInputPin::BreakConnect() {
    // The filter's result is ignored, so the base teardown always runs.
    m_pTransformFilter->BreakConnect(PINDIR_INPUT);
    return CBaseInputPin::BreakConnect();
}

HRESULT CTransformInputPin::CompleteConnect(IPin* pReceivePin) {
    const HRESULT hr = m_pTransformFilter->CompleteConnect(PINDIR_INPUT, pReceivePin);
    if (FAILED(hr)) return hr;
    return CBaseInputPin::CompleteConnect(pReceivePin);
}

HRESULT CTransformInputPin::CheckMediaType(const CMediaType* pmt) {
    if (pmt == nullptr) return E_POINTER;
    HRESULT hr = m_pTransformFilter->CheckInputType(pmt);
    // Only S_OK passes; a success code such as S_FALSE becomes VFW_E_TYPE_NOT_ACCEPTED. When the
    // output is unconnected, this S_OK is the result.
    if (hr != S_OK) return FAILED(hr) ? hr : VFW_E_TYPE_NOT_ACCEPTED;
    CTransformOutputPin* output = m_pTransformFilter->m_pOutput.get();
    if (output != nullptr && output->IsConnected()) {
        // CheckTransform's result is returned as it is, including success codes other than S_OK.
        hr = m_pTransformFilter->CheckTransform(pmt, &output->CurrentMediaType());
    }
    return hr;
}

HRESULT CTransformInputPin::SetMediaType(const CMediaType* pmt) {
    const HRESULT hr = CBaseInputPin::SetMediaType(pmt);
    if (FAILED(hr)) return hr;
    return m_pTransformFilter->SetMediaType(PINDIR_INPUT, pmt);
}

HRESULT CTransformInputPin::CheckStreaming() {
    CTransformOutputPin* output = m_pTransformFilter->m_pOutput.get();
    if (output == nullptr || !output->IsConnected()) return VFW_E_NOT_CONNECTED;
    return CBaseInputPin::CheckStreaming();
}

STDMETHODIMP CTransformInputPin::Receive(IMediaSample* pSample) {
    // Held across the checks and the filter's Receive. Stop takes m_csReceive only after making
    // this pin inactive, so it waits for this sample to finish.
    CAutoLock receiveLock(&m_pTransformFilter->m_csReceive);
    HRESULT hr = CheckStreaming();
    // Any code other than S_OK, including a success code, drops the sample and is returned.
    if (hr != S_OK) return hr;
    hr = CBaseInputPin::Receive(pSample);
    if (hr != S_OK) return hr;
    return m_pTransformFilter->Receive(pSample);
}

STDMETHODIMP CTransformInputPin::EndOfStream() {
    CAutoLock receiveLock(&m_pTransformFilter->m_csReceive);
    const HRESULT hr = CheckStreaming();
    if (hr != S_OK) return hr;
    return m_pTransformFilter->EndOfStream();
}

STDMETHODIMP CTransformInputPin::BeginFlush() {
    // Flushes take m_csFilter rather than m_csReceive, so they never wait on a sample in progress.
    CAutoLock filterLock(&m_pTransformFilter->m_csFilter);
    CTransformOutputPin* output = m_pTransformFilter->m_pOutput.get();
    if (!IsConnected() || output == nullptr || !output->IsConnected()) return VFW_E_NOT_CONNECTED;
    const HRESULT hr = CBaseInputPin::BeginFlush();
    if (FAILED(hr)) return hr;
    return m_pTransformFilter->BeginFlush();
}

STDMETHODIMP CTransformInputPin::EndFlush() {
    CAutoLock filterLock(&m_pTransformFilter->m_csFilter);
    CTransformOutputPin* output = m_pTransformFilter->m_pOutput.get();
    if (!IsConnected() || output == nullptr || !output->IsConnected()) return VFW_E_NOT_CONNECTED;
    // This reverses BeginFlush's order: downstream ends its flush before the base pin ends this
    // one.
    const HRESULT hr = m_pTransformFilter->EndFlush();
    if (FAILED(hr)) return hr;
    return CBaseInputPin::EndFlush();
}

STDMETHODIMP CTransformInputPin::NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop,
                                            double dRate) {
    // The base's result is ignored; the filter's result is returned.
    CBaseInputPin::NewSegment(tStart, tStop, dRate);
    return m_pTransformFilter->NewSegment(tStart, tStop, dRate);
}
