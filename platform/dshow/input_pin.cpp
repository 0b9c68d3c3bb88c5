/*
 * The input side of a pin. It supplies or accepts the allocator for samples, checks each received
 * sample against the streaming state and records the sample's properties in m_SampleProps. Receive
 * returns S_OK only when the sample may be processed. A rejected in-band type change sets
 * m_bRunTimeError and sends EC_ERRORABORT, so later samples get VFW_E_RUNTIME_ERROR until EndFlush
 * or Inactive clears it. BreakConnect and Inactive decommit the allocator.
 */
#include "platform/dshow/input_pin.h"

#include "platform/dshow/allocator.h"
#include "platform/dshow/base_filter.h"

CBaseInputPin::CBaseInputPin(LPCTSTR pObjectName, CBaseFilter* pFilter, CCritSec* pLock,
                             HRESULT* phr, LPCWSTR pName)
    : CBasePin(pObjectName, pFilter, pLock, phr, pName, PINDIR_INPUT) {}

CBaseInputPin::~CBaseInputPin() = default;

STDMETHODIMP CBaseInputPin::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (riid == IID_IMemInputPin) return GetInterface(static_cast<IMemInputPin*>(this), ppv);
    return CBasePin::NonDelegatingQueryInterface(riid, ppv);
}

STDMETHODIMP CBaseInputPin::GetAllocator(IMemAllocator** ppAllocator) {
    if (!ppAllocator) return E_POINTER;
    *ppAllocator = nullptr;
    CAutoLock lock(m_pLock);
    // The allocator is made on the first request and reused until NotifyAllocator replaces it or
    // BreakConnect drops it.
    if (!m_pAllocator) {
        HRESULT hr = S_OK;
        m_pAllocator.Attach(CMemAllocator::Create(&hr));  // made with one reference
        // A null result with a success code still reports E_OUTOFMEMORY.
        if (!m_pAllocator) return FAILED(hr) ? hr : E_OUTOFMEMORY;
    }
    m_pAllocator.CopyTo(ppAllocator);
    return S_OK;
}

STDMETHODIMP CBaseInputPin::NotifyAllocator(IMemAllocator* pAllocator, BOOL bReadOnly) {
    if (!pAllocator) return E_POINTER;
    CAutoLock lock(m_pLock);
    // The previous allocator's reference is released; the pin keeps a reference of its own to the
    // new one.
    m_pAllocator = ComPtr<IMemAllocator>(pAllocator);
    m_bReadOnly = bReadOnly;
    return S_OK;
}

STDMETHODIMP CBaseInputPin::GetAllocatorRequirements(ALLOCATOR_PROPERTIES*) {
    return E_NOTIMPL;
}

HRESULT CBaseInputPin::CheckStreaming() {
    // Order matters: stopped comes before flushing, and flushing before a runtime error. A flush
    // gives S_FALSE, not a failure.
    if (IsStopped()) return VFW_E_WRONG_STATE;
    if (m_bFlushing) return S_FALSE;
    if (m_bRunTimeError) return VFW_E_RUNTIME_ERROR;
    return S_OK;
}

STDMETHODIMP CBaseInputPin::Receive(IMediaSample* pSample) {
    if (!pSample) return E_POINTER;
    HRESULT hr = CheckStreaming();
    // Any result but S_OK, S_FALSE included, returns before any property is read.
    if (hr != S_OK) return hr;

    ComPtr<IMediaSample2> sample2;
    if (SUCCEEDED(pSample->QueryInterface(
            IID_IMediaSample2, reinterpret_cast<void**>(sample2.ReleaseAndGetAddressOf()))) &&
        sample2) {
        hr = sample2->GetProperties(sizeof(m_SampleProps), reinterpret_cast<BYTE*>(&m_SampleProps));
        if (FAILED(hr)) return hr;
    } else {
        // Only IMediaSample: gather the same properties one call at a time.
        m_SampleProps = AM_SAMPLE2_PROPERTIES{};
        m_SampleProps.cbData = sizeof(m_SampleProps);
        m_SampleProps.dwStreamId = AM_STREAM_MEDIA;
        // GetTime gives S_OK when both times are set and another success code when only the start
        // is valid. That is what separates TIMEVALID from STOPVALID.
        const HRESULT times = pSample->GetTime(&m_SampleProps.tStart, &m_SampleProps.tStop);
        if (SUCCEEDED(times)) {
            m_SampleProps.dwSampleFlags |= AM_SAMPLE_TIMEVALID;
            if (times == S_OK) m_SampleProps.dwSampleFlags |= AM_SAMPLE_STOPVALID;
        }
        if (pSample->IsSyncPoint() == S_OK) m_SampleProps.dwSampleFlags |= AM_SAMPLE_SPLICEPOINT;
        if (pSample->IsPreroll() == S_OK) m_SampleProps.dwSampleFlags |= AM_SAMPLE_PREROLL;
        if (pSample->IsDiscontinuity() == S_OK)
            m_SampleProps.dwSampleFlags |= AM_SAMPLE_DATADISCONTINUITY;
        AM_MEDIA_TYPE* type = nullptr;
        if (pSample->GetMediaType(&type) == S_OK && type) {
            m_SampleProps.dwSampleFlags |= AM_SAMPLE_TYPECHANGED;
            // Kept only for the type check below; SampleProps() of such a sample has no type.
            const CMediaType attached(*type);
            DeleteMediaType(type);
            if (CheckMediaType(&attached) != S_OK) {
                m_bRunTimeError = true;
                m_pFilter->NotifyEvent(EC_ERRORABORT, VFW_E_TYPE_NOT_ACCEPTED, 0);
                return VFW_E_INVALIDMEDIATYPE;
            }
        }
        m_SampleProps.lActual = pSample->GetActualDataLength();
        m_SampleProps.cbBuffer = pSample->GetSize();
        pSample->GetPointer(&m_SampleProps.pbBuffer);
        // This path returns here because its type check was already done above.
        return S_OK;
    }

    if ((m_SampleProps.dwSampleFlags & AM_SAMPLE_TYPECHANGED) && m_SampleProps.pMediaType) {
        const CMediaType attached(*m_SampleProps.pMediaType);
        if (CheckMediaType(&attached) != S_OK) {
            m_bRunTimeError = true;
            m_pFilter->NotifyEvent(EC_ERRORABORT, VFW_E_TYPE_NOT_ACCEPTED, 0);
            return VFW_E_INVALIDMEDIATYPE;
        }
    }
    return S_OK;
}

STDMETHODIMP CBaseInputPin::ReceiveMultiple(IMediaSample** pSamples, LONG nSamples,
                                            LONG* nSamplesProcessed) {
    if (!pSamples || !nSamplesProcessed) return E_POINTER;
    *nSamplesProcessed = 0;
    HRESULT hr = S_OK;
    // The loop stops at the first sample not accepted with S_OK and returns that result.
    // *nSamplesProcessed counts the accepted ones. With nSamples zero or negative, nothing is
    // received and S_OK is returned.
    while (*nSamplesProcessed < nSamples) {
        hr = Receive(pSamples[*nSamplesProcessed]);
        if (hr != S_OK) break;
        ++*nSamplesProcessed;
    }
    return hr;
}

STDMETHODIMP CBaseInputPin::ReceiveCanBlock() {
    // Tells the sender that Receive may block.
    return S_OK;
}

STDMETHODIMP CBaseInputPin::BeginFlush() {
    m_bFlushing = true;
    return S_OK;
}

STDMETHODIMP CBaseInputPin::EndFlush() {
    m_bFlushing = false;
    // Clearing the runtime error here lets the pin accept samples again after a flush.
    m_bRunTimeError = false;
    return S_OK;
}

HRESULT CBaseInputPin::BreakConnect() {
    // The allocator is decommitted and dropped before the base class breaks the connection.
    if (m_pAllocator) m_pAllocator->Decommit();
    m_pAllocator = nullptr;
    return CBasePin::BreakConnect();
}

HRESULT CBaseInputPin::Inactive() {
    // Going inactive also clears a runtime error, so the next streaming run starts clean.
    m_bRunTimeError = false;
    if (m_pAllocator) return m_pAllocator->Decommit();
    return S_OK;
}
