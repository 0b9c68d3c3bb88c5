#include "tools/qxrun/frame_source.h"

#include <algorithm>
#include <new>

#include "tools/testfilters/video_types.h"

CFrameSourcePin::CFrameSourcePin(CFrameSource* pFilter, CCritSec* pLock, HRESULT* phr)
    : CBaseOutputPin(NAME("CFrameSourcePin"), pFilter, pLock, phr, L"Output"), m_pSource(pFilter) {}

CFrameSourcePin::~CFrameSourcePin() {
    StopThread();
}

HRESULT CFrameSourcePin::CheckMediaType(const CMediaType* pmt) {
    return pmt && *pmt == m_pSource->m_type ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT CFrameSourcePin::GetMediaType(int iPosition, CMediaType* pMediaType) {
    if (iPosition < 0) return E_INVALIDARG;
    if (iPosition > 0) return VFW_S_NO_MORE_ITEMS;
    *pMediaType = m_pSource->m_type;
    return S_OK;
}

HRESULT CFrameSourcePin::DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pProp) {
    ALLOCATOR_PROPERTIES request = *pProp;
    request.cBuffers = std::max(request.cBuffers, m_pSource->m_buffers);
    request.cbBuffer = std::max({request.cbBuffer, SampleBytesFor(m_mt), LONG{1}});
    ALLOCATOR_PROPERTIES actual{};
    const HRESULT hr = pAlloc->SetProperties(&request, &actual);
    if (FAILED(hr)) return hr;
    *pProp = actual;
    return actual.cBuffers < request.cBuffers || actual.cbBuffer < request.cbBuffer ? E_FAIL : S_OK;
}

HRESULT CFrameSourcePin::Active() {
    const HRESULT hr = CBaseOutputPin::Active();
    if (FAILED(hr)) return hr;
    StopThread();
    m_stopRequested = false;
    m_thread = std::thread([this] { Stream(); });
    return S_OK;
}

HRESULT CFrameSourcePin::Inactive() {
    m_stopRequested = true;
    const HRESULT hr = CBaseOutputPin::Inactive();
    StopThread();
    return hr;
}

void CFrameSourcePin::StopThread() {
    m_stopRequested = true;
    if (m_thread.joinable()) m_thread.join();
}

void CFrameSourcePin::Stream() {
    for (int index = 0; !m_stopRequested; ++index) {
        IMediaSample* sample = m_pSource->m_next(index);
        if (sample == nullptr) {
            DeliverEndOfStream();
            return;
        }
        const HRESULT hr = Deliver(sample);
        sample->Release();
        if (hr == S_OK) continue;
        // Failures caused by the graph stopping (downstream first) are the normal way to end.
        if (FAILED(hr) && !m_stopRequested && hr != VFW_E_WRONG_STATE &&
            hr != VFW_E_NOT_COMMITTED) {
            m_pSource->NotifyEvent(EC_ERRORABORT, hr, 0);
        }
        return;
    }
}

CFrameSource* CFrameSource::Create(const CMediaType& type, LONG buffers, NextSample next) {
    HRESULT hr = S_OK;
    auto* source = new (std::nothrow) CFrameSource(type, buffers, std::move(next), &hr);
    if (!source) return nullptr;
    if (FAILED(hr)) {
        delete source;
        return nullptr;
    }
    source->NonDelegatingAddRef();
    return source;
}

CFrameSource::CFrameSource(const CMediaType& type, LONG buffers, NextSample next, HRESULT* phr)
    : CBaseFilter(NAME("CFrameSource"), nullptr, &m_csFilter, CLSID_QxrunFrameSource, phr),
      m_type(type),
      m_buffers(buffers),
      m_next(std::move(next)) {
    m_pPin = new (std::nothrow) CFrameSourcePin(this, &m_csFilter, phr);
    if (!m_pPin && phr) *phr = E_OUTOFMEMORY;
}

CFrameSource::~CFrameSource() {
    delete m_pPin;
}

HRESULT CFrameSource::GetBuffer(IMediaSample** sample) {
    return m_pPin->GetDeliveryBuffer(sample, nullptr, nullptr, 0);
}
