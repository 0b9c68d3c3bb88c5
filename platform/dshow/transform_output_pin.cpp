/*
 * Binds the output pin to its CTransformFilter. Connection hooks ask the filter first, so the
 * allocator is agreed only once the filter accepts the connection. Type checks and proposals are
 * always relative to the input pin's current type, so they need a connected input. Buffer sizing
 * is left to the filter. Quality messages go to the filter and, when it declines them, upstream.
 */
#include "platform/dshow/transform_output_pin.h"

#include "platform/dshow/transform_filter.h"
#include "platform/dshow/transform_input_pin.h"
#include "platform/dshow/transform_pin_id.h"

CTransformOutputPin::CTransformOutputPin(LPCTSTR pObjectName, CTransformFilter* pTransformFilter,
                                         HRESULT* phr, LPCWSTR pName)
    : CBaseOutputPin(pObjectName, pTransformFilter, &pTransformFilter->m_csFilter, phr, pName),
      m_pTransformFilter(pTransformFilter) {}

CTransformOutputPin::~CTransformOutputPin() = default;

STDMETHODIMP CTransformOutputPin::QueryId(LPWSTR* Id) {
    return CopyPinId(L"Out", Id);
}

HRESULT CTransformOutputPin::CheckConnect(IPin* pPin) {
    const HRESULT hr = m_pTransformFilter->CheckConnect(PINDIR_OUTPUT, pPin);
    if (FAILED(hr)) return hr;
    return CBaseOutputPin::CheckConnect(pPin);
}

HRESULT CTransformOutputPin::BreakConnect() {
    // The filter's result is ignored, so the base teardown always runs.
    m_pTransformFilter->BreakConnect(PINDIR_OUTPUT);
    return CBaseOutputPin::BreakConnect();
}

HRESULT CTransformOutputPin::CompleteConnect(IPin* pReceivePin) {
    const HRESULT hr = m_pTransformFilter->CompleteConnect(PINDIR_OUTPUT, pReceivePin);
    if (FAILED(hr)) return hr;
    return CBaseOutputPin::CompleteConnect(pReceivePin);
}

HRESULT CTransformOutputPin::CheckMediaType(const CMediaType* pmt) {
    if (pmt == nullptr) return E_POINTER;
    CTransformInputPin* input = m_pTransformFilter->m_pInput.get();
    // This is a failure, whereas GetMediaType with the input unconnected ends the list with a
    // success code.
    if (input == nullptr || !input->IsConnected()) return E_INVALIDARG;
    return m_pTransformFilter->CheckTransform(&input->CurrentMediaType(), pmt);
}

HRESULT CTransformOutputPin::SetMediaType(const CMediaType* pmt) {
    const HRESULT hr = CBaseOutputPin::SetMediaType(pmt);
    if (FAILED(hr)) return hr;
    return m_pTransformFilter->SetMediaType(PINDIR_OUTPUT, pmt);
}

HRESULT CTransformOutputPin::GetMediaType(int iPosition, CMediaType* pMediaType) {
    CTransformInputPin* input = m_pTransformFilter->m_pInput.get();
    if (input == nullptr || !input->IsConnected()) return VFW_S_NO_MORE_ITEMS;
    return m_pTransformFilter->GetMediaType(iPosition, pMediaType);
}

HRESULT CTransformOutputPin::DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pProp) {
    // Called from DecideAllocator once per allocator tried, each time with a fresh copy of the
    // requirements.
    return m_pTransformFilter->DecideBufferSize(pAlloc, pProp);
}

STDMETHODIMP CTransformOutputPin::Notify(IBaseFilter* pSender, Quality q) {
    const HRESULT hr = m_pTransformFilter->AlterQuality(q);
    // Any result other than S_FALSE, success or failure, ends the handling here.
    if (hr != S_FALSE) return hr;
    CTransformInputPin* input = m_pTransformFilter->m_pInput.get();
    if (input == nullptr) return VFW_E_NOT_FOUND;
    // The input pin's sink, reachable because this class is a friend, takes precedence over the
    // connected upstream pin.
    if (input->m_pQSink != nullptr) return input->m_pQSink->Notify(pSender, q);
    IPin* upstream = input->GetConnected();
    if (upstream == nullptr) return VFW_E_NOT_FOUND;
    ComPtr<IQualityControl> control;
    if (FAILED(upstream->QueryInterface(
            IID_IQualityControl, reinterpret_cast<void**>(control.ReleaseAndGetAddressOf()))) ||
        !control) {
        // An upstream pin without IQualityControl drops the message with VFW_E_NOT_FOUND.
        return VFW_E_NOT_FOUND;
    }
    return control->Notify(pSender, q);
}
