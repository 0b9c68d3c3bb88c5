/*
 * Base output pin for push sources. It offers and accepts one media type, sizes the allocator from
 * the subclass's buffer count and size, and runs Stream on its own std::thread between Active and
 * Inactive. The thread and the graph share m_stopRequested. It is set before decommit, so the
 * delivery failure that follows reads as a stop, and it is cleared only in Active, once any
 * earlier thread has been joined.
 */
#include "tools/testfilters/push_source_pin.h"

#include <algorithm>

#include "tools/testfilters/video_types.h"

CPushSourcePin::CPushSourcePin(LPCTSTR objectName, CBaseFilter* pFilter, CCritSec* pLock,
                               HRESULT* phr)
    : CBaseOutputPin(objectName, pFilter, pLock, phr, L"Output") {}

CPushSourcePin::~CPushSourcePin() {
    StopThread();
}

HRESULT CPushSourcePin::CheckMediaType(const CMediaType* pmt) {
    return pmt && *pmt == OfferedType() ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT CPushSourcePin::GetMediaType(int iPosition, CMediaType* pMediaType) {
    if (iPosition < 0) return E_INVALIDARG;
    if (iPosition > 0) return VFW_S_NO_MORE_ITEMS;
    *pMediaType = OfferedType();
    return S_OK;
}

LONG CPushSourcePin::BufferBytes() {
    return SampleBytesFor(m_mt);
}

HRESULT CPushSourcePin::DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pProp) {
    ALLOCATOR_PROPERTIES request = *pProp;
    request.cBuffers = std::max(request.cBuffers, BufferCount());
    // LONG{1} keeps at least one byte when the type gives a sample size of 0.
    request.cbBuffer = std::max({request.cbBuffer, BufferBytes(), LONG{1}});
    ALLOCATOR_PROPERTIES actual{};
    const HRESULT hr = pAlloc->SetProperties(&request, &actual);
    if (FAILED(hr)) return hr;
    *pProp = actual;
    // pProp gets what was granted even when that is less than requested and the call returns
    // E_FAIL.
    return actual.cBuffers < request.cBuffers || actual.cbBuffer < request.cbBuffer ? E_FAIL : S_OK;
}

HRESULT CPushSourcePin::Active() {
    const HRESULT hr = CBaseOutputPin::Active();
    if (FAILED(hr)) return hr;
    // The previous thread is joined before the flag is cleared, so an old thread never sees the
    // new run's false flag.
    StopThread();
    m_stopRequested = false;
    OnStreamStart();
    m_thread = std::thread([this] { Stream(); });
    return S_OK;
}

HRESULT CPushSourcePin::Inactive() {
    // The flag is set before the base decommits, so the streaming thread's failing delivery is
    // classed as stopping.
    m_stopRequested = true;
    const HRESULT hr = CBaseOutputPin::Inactive();
    StopThread();
    return hr;
}

void CPushSourcePin::StopThread() {
    m_stopRequested = true;
    if (m_thread.joinable()) m_thread.join();
}

bool CPushSourcePin::IsStopping(HRESULT hr) const {
    return m_stopRequested || hr == VFW_E_WRONG_STATE || hr == VFW_E_NOT_COMMITTED;
}
