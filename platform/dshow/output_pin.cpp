/*
 * Implements the output pin's two phases. At connection, CheckConnect keeps the peer's
 * IMemInputPin in m_pInputPin, and CompleteConnect passes it to DecideAllocator, which fills
 * m_pAllocator; BreakConnect decommits and drops both. While streaming, Active commits
 * m_pAllocator, GetDeliveryBuffer draws samples from it and Deliver hands them to m_pInputPin. End
 * of stream, flushes and segments go instead to m_Connected, the connected IPin. So CheckConnect
 * must come before CompleteConnect, and CompleteConnect must succeed before Active or
 * GetDeliveryBuffer can.
 */
#include "platform/dshow/output_pin.h"

#include "platform/dshow/allocator.h"

CBaseOutputPin::CBaseOutputPin(LPCTSTR pObjectName, CBaseFilter* pFilter, CCritSec* pLock,
                               HRESULT* phr, LPCWSTR pName)
    : CBasePin(pObjectName, pFilter, pLock, phr, pName, PINDIR_OUTPUT) {}

CBaseOutputPin::~CBaseOutputPin() = default;

HRESULT CBaseOutputPin::CheckConnect(IPin* pPin) {
    HRESULT hr = CBasePin::CheckConnect(pPin);
    if (FAILED(hr)) return hr;
    ComPtr<IMemInputPin> input;
    hr = pPin->QueryInterface(IID_IMemInputPin,
                              reinterpret_cast<void**>(input.ReleaseAndGetAddressOf()));
    // A QueryInterface that succeeds but yields null is also treated as no transport.
    if (FAILED(hr) || !input) return VFW_E_NO_TRANSPORT;
    m_pInputPin = std::move(input);
    return S_OK;
}

HRESULT CBaseOutputPin::CompleteConnect(IPin*) {
    if (!m_pInputPin) return E_UNEXPECTED;
    // ReleaseAndGetAddressOf drops any allocator from an earlier connection and passes an empty
    // slot, so DecideAllocator's release branch is never reached from here.
    return DecideAllocator(m_pInputPin.Get(), m_pAllocator.ReleaseAndGetAddressOf());
}

HRESULT CBaseOutputPin::BreakConnect() {
    // Decommit's result is ignored, so the connection is torn down whatever it returns.
    if (m_pAllocator) m_pAllocator->Decommit();
    m_pAllocator = nullptr;
    m_pInputPin = nullptr;
    return CBasePin::BreakConnect();
}

HRESULT CBaseOutputPin::DecideAllocator(IMemInputPin* pPin, IMemAllocator** ppAlloc) {
    if (!pPin || !ppAlloc) return E_POINTER;
    if (*ppAlloc) {
        (*ppAlloc)->Release();  // the caller's old allocator, as the contract says
        *ppAlloc = nullptr;
    }
    ALLOCATOR_PROPERTIES requirements{};
    pPin->GetAllocatorRequirements(&requirements);
    if (requirements.cbAlign == 0) requirements.cbAlign = 1;

    // Sized and announced to the input pin; handed to the caller when both succeed.
    const auto agree = [&](ComPtr<IMemAllocator>& allocator) {
        // Each attempt starts from a fresh copy of the requirements. Changes that DecideBufferSize
        // made for the input pin's allocator therefore do not carry over into the attempt with
        // this pin's own.
        ALLOCATOR_PROPERTIES props = requirements;
        HRESULT hr = DecideBufferSize(allocator.Get(), &props);
        if (SUCCEEDED(hr)) hr = pPin->NotifyAllocator(allocator.Get(), FALSE);
        // Detach passes the reference on without an AddRef. On failure the reference stays in the
        // ComPtr and is released later.
        if (SUCCEEDED(hr)) *ppAlloc = allocator.Detach();
        return hr;
    };

    // The input pin's allocator first, then one of our own.
    ComPtr<IMemAllocator> allocator;
    if (SUCCEEDED(pPin->GetAllocator(allocator.ReleaseAndGetAddressOf())) && allocator &&
        SUCCEEDED(agree(allocator))) {
        return S_OK;
    }
    // Reached when GetAllocator fails, yields null, or its allocator is rejected;
    // ReleaseAndGetAddressOf releases that rejected allocator first. Only the second attempt's
    // result is returned.
    const HRESULT own = InitAllocator(allocator.ReleaseAndGetAddressOf());
    if (FAILED(own)) return own;
    return agree(allocator);
}

HRESULT CBaseOutputPin::InitAllocator(IMemAllocator** ppAlloc) {
    if (!ppAlloc) return E_POINTER;
    // Starts at S_OK, so a null result with hr left untouched maps to E_OUTOFMEMORY.
    HRESULT hr = S_OK;
    *ppAlloc = CMemAllocator::Create(&hr);
    return *ppAlloc ? S_OK : (FAILED(hr) ? hr : E_OUTOFMEMORY);
}

HRESULT CBaseOutputPin::Active() {
    if (!m_pAllocator) return VFW_E_NO_ALLOCATOR;
    return m_pAllocator->Commit();
}

HRESULT CBaseOutputPin::Inactive() {
    // Cleared before the allocator check, so even a pin without an allocator resets the flag.
    m_bRunTimeError = false;
    if (!m_pAllocator) return VFW_E_NO_ALLOCATOR;
    return m_pAllocator->Decommit();
}

HRESULT CBaseOutputPin::GetDeliveryBuffer(IMediaSample** ppSample, REFERENCE_TIME* pStartTime,
                                          REFERENCE_TIME* pEndTime, DWORD dwFlags) {
    if (!ppSample) return E_POINTER;
    *ppSample = nullptr;
    if (!m_pAllocator) return E_NOINTERFACE;
    return m_pAllocator->GetBuffer(ppSample, pStartTime, pEndTime, dwFlags);
}

HRESULT CBaseOutputPin::Deliver(IMediaSample* pSample) {
    if (!m_pInputPin) return VFW_E_NOT_CONNECTED;
    // Samples go through the IMemInputPin, while the calls below go through the IPin in
    // m_Connected.
    return m_pInputPin->Receive(pSample);
}

HRESULT CBaseOutputPin::DeliverEndOfStream() {
    if (!m_Connected) return VFW_E_NOT_CONNECTED;
    return m_Connected->EndOfStream();
}

HRESULT CBaseOutputPin::DeliverBeginFlush() {
    if (!m_Connected) return VFW_E_NOT_CONNECTED;
    return m_Connected->BeginFlush();
}

HRESULT CBaseOutputPin::DeliverEndFlush() {
    if (!m_Connected) return VFW_E_NOT_CONNECTED;
    return m_Connected->EndFlush();
}

HRESULT CBaseOutputPin::DeliverNewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop,
                                          double dRate) {
    if (!m_Connected) return VFW_E_NOT_CONNECTED;
    return m_Connected->NewSegment(tStart, tStop, dRate);
}

STDMETHODIMP CBaseOutputPin::EndOfStream() {
    return E_UNEXPECTED;
}

STDMETHODIMP CBaseOutputPin::BeginFlush() {
    return E_UNEXPECTED;
}

STDMETHODIMP CBaseOutputPin::EndFlush() {
    return E_UNEXPECTED;
}
