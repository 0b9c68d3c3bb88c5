/*
 * Implements the test sink. CTestSinkAllocator clamps requested properties to its limits and can
 * stamp one media type on the next buffer. CTestSinkPin reads the filter's settings to check
 * types, choose an allocator and take reconnections, and it records samples, ends of stream and
 * flushes into the filter under m_recordLock, waking WaitForSamples through m_sampleArrived. The
 * filter owns the pin and creates its allocator the first time the pin's GetAllocator runs. The
 * pin reads settings without locking; results are copied out under the lock.
 */
#include "tools/testfilters/test_sink.h"

#include <chrono>
#include <new>

#include "tools/testfilters/video_types.h"

CTestSinkAllocator::CTestSinkAllocator(HRESULT* phr)
    : CMemAllocator(NAME("CTestSinkAllocator"), nullptr, phr) {}

// The limits apply only to later SetProperties calls.
void CTestSinkAllocator::SetLimits(LONG maxBuffers, LONG maxBufferSize) {
    std::lock_guard guard(m_settingsLock);
    m_maxBuffers = maxBuffers;
    m_maxBufferSize = maxBufferSize;
}

void CTestSinkAllocator::AttachTypeToNextBuffer(const CMediaType& type) {
    std::lock_guard guard(m_settingsLock);
    // Only one type waits; a second call replaces a type not yet handed out.
    m_pendingType = type;
}

STDMETHODIMP CTestSinkAllocator::SetProperties(ALLOCATOR_PROPERTIES* pRequest,
                                               ALLOCATOR_PROPERTIES* pActual) {
    if (!pRequest) return E_POINTER;
    ALLOCATOR_PROPERTIES limited = *pRequest;
    {
        std::lock_guard guard(m_settingsLock);
        // For example, a limit of 2 turns a request for 4 buffers into 2, while a request for 1
        // stays 1. The caller sees the reduced actual values and can fail on them.
        if (m_maxBuffers > 0 && limited.cBuffers > m_maxBuffers) limited.cBuffers = m_maxBuffers;
        if (m_maxBufferSize > 0 && limited.cbBuffer > m_maxBufferSize)
            limited.cbBuffer = m_maxBufferSize;
    }
    return CMemAllocator::SetProperties(&limited, pActual);
}

STDMETHODIMP CTestSinkAllocator::GetBuffer(IMediaSample** ppBuffer, REFERENCE_TIME* pStartTime,
                                           REFERENCE_TIME* pEndTime, DWORD dwFlags) {
    const HRESULT hr = CMemAllocator::GetBuffer(ppBuffer, pStartTime, pEndTime, dwFlags);
    // On failure the pending type stays for the next successful GetBuffer.
    if (FAILED(hr)) return hr;
    std::lock_guard guard(m_settingsLock);
    if (m_pendingType) {
        (*ppBuffer)->SetMediaType(&*m_pendingType);
        // Reset so that only one buffer carries the type.
        m_pendingType.reset();
    }
    return hr;
}

CTestSinkPin::CTestSinkPin(CTestSink* pFilter, CCritSec* pLock, HRESULT* phr)
    : CBaseInputPin(NAME("CTestSinkPin"), pFilter, pLock, phr, L"Input"), m_pSink(pFilter) {}

HRESULT CTestSinkPin::CheckMediaType(const CMediaType* pmt) {
    if (!pmt) return E_POINTER;
    // A predicate, when set, replaces the default YUY2 check entirely.
    const bool accepted = m_pSink->m_accept ? m_pSink->m_accept(*pmt) : IsYuy2Video(*pmt);
    return accepted ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT CTestSinkPin::GetMediaType(int iPosition, CMediaType* pMediaType) {
    if (iPosition < 0) return E_INVALIDARG;
    // An empty list proposes nothing: position 0 already ends the enumeration.
    if (static_cast<size_t>(iPosition) >= m_pSink->m_proposed.size()) return VFW_S_NO_MORE_ITEMS;
    *pMediaType = m_pSink->m_proposed[static_cast<size_t>(iPosition)];
    return S_OK;
}

STDMETHODIMP CTestSinkPin::ReceiveConnection(IPin* pConnector, const AM_MEDIA_TYPE* pmt) {
    if (!pConnector || !pmt) return E_POINTER;
    CAutoLock lock(m_pLock);
    // Only the peer the pin is already connected to takes the reconnection path below; a first
    // connection or another pin goes through the normal path.
    if (!m_Connected || m_Connected != pConnector)
        return CBaseInputPin::ReceiveConnection(pConnector, pmt);

    const CMediaType type(*pmt);
    if (!m_pSink->m_acceptReconnect || CheckMediaType(&type) != S_OK)
        return VFW_E_TYPE_NOT_ACCEPTED;
    // Grow the buffers when the new type needs more than they hold.
    const LONG needed = SampleBytesFor(type);
    ALLOCATOR_PROPERTIES props{};
    // The buffers only grow. For example, with cbBuffer 614400 and 1843200 needed, SetProperties
    // is asked for 1843200 at the same count. If GetProperties fails, the size stays as it is.
    if (m_pAllocator && SUCCEEDED(m_pAllocator->GetProperties(&props)) && needed > props.cbBuffer) {
        // The allocator is decommitted so SetProperties can change the size, and recommitted only
        // when the filter is not stopped. A commit failure is reported only if the resize itself
        // succeeded.
        const bool wasCommitted = !IsStopped();
        m_pAllocator->Decommit();
        props.cbBuffer = needed;
        ALLOCATOR_PROPERTIES actual{};
        HRESULT hr = m_pAllocator->SetProperties(&props, &actual);
        if (SUCCEEDED(hr) && actual.cbBuffer < needed) hr = E_FAIL;
        if (wasCommitted) {
            const HRESULT committed = m_pAllocator->Commit();
            if (SUCCEEDED(hr)) hr = committed;
        }
        // On failure the connection keeps its old type and nothing is recorded.
        if (FAILED(hr)) return hr;
    }
    SetMediaType(&type);
    std::lock_guard guard(m_pSink->m_recordLock);
    m_pSink->m_reconnections.push_back(type);
    return S_OK;
}

STDMETHODIMP CTestSinkPin::GetAllocator(IMemAllocator** ppAllocator) {
    if (!ppAllocator) return E_POINTER;
    *ppAllocator = nullptr;
    CAutoLock lock(m_pLock);
    // The allocator is created once and kept by the filter. It takes the limits set so far, and
    // later SetAllocatorLimits calls reach it directly.
    if (!m_pSink->m_pAllocator) {
        HRESULT hr = S_OK;
        auto* allocator = new (std::nothrow) CTestSinkAllocator(&hr);
        if (!allocator) return E_OUTOFMEMORY;
        allocator->NonDelegatingAddRef();
        allocator->SetLimits(m_pSink->m_maxBuffers, m_pSink->m_maxBufferSize);
        m_pSink->m_pAllocator.Attach(allocator);
    }
    *ppAllocator = m_pSink->m_pAllocator.Get();
    (*ppAllocator)->AddRef();
    return S_OK;
}

STDMETHODIMP CTestSinkPin::NotifyAllocator(IMemAllocator* pAllocator, BOOL bReadOnly) {
    if (!pAllocator) return E_POINTER;
    // While insisting, an upstream allocator is refused even before the sink's own exists, since a
    // null m_pAllocator matches no allocator.
    if (m_pSink->m_insistOnOwnAllocator &&
        pAllocator != static_cast<IMemAllocator*>(m_pSink->m_pAllocator.Get()))
        return E_FAIL;
    return CBaseInputPin::NotifyAllocator(pAllocator, bReadOnly);
}

STDMETHODIMP CTestSinkPin::GetAllocatorRequirements(ALLOCATOR_PROPERTIES* pProps) {
    if (!pProps) return E_POINTER;
    // E_NOTIMPL tells the output pin there are no requirements.
    if (!m_pSink->m_requirements) return E_NOTIMPL;
    *pProps = *m_pSink->m_requirements;
    return S_OK;
}

STDMETHODIMP CTestSinkPin::Receive(IMediaSample* pSample) {
    HRESULT hr = CBaseInputPin::Receive(pSample);
    // Anything but S_OK, S_FALSE included, returns without recording or counting the sample.
    if (hr != S_OK) return hr;
    const AM_SAMPLE2_PROPERTIES& props = *SampleProps();
    // A type attached to the sample becomes the connection's type, as a renderer adopts it.
    if ((props.dwSampleFlags & AM_SAMPLE_TYPECHANGED) && props.pMediaType) {
        const CMediaType type(*props.pMediaType);
        SetMediaType(&type);
    }
    // With a callback, the attached type is still adopted, but the sample is not recorded and no
    // waiter is woken.
    if (m_pSink->m_callback) return m_pSink->m_callback(pSample, props);

    ReceivedSample record;
    record.size = pSample->GetSize();
    record.actual = pSample->GetActualDataLength();
    record.flags = props.dwSampleFlags;
    record.streamId = props.dwStreamId;
    record.start = props.tStart;
    record.stop = props.tStop;
    BYTE* data = nullptr;
    // Bytes are copied only when the pointer is valid and the length is positive; otherwise data
    // stays empty.
    if (SUCCEEDED(pSample->GetPointer(&data)) && data && record.actual > 0)
        record.data.assign(data, data + record.actual);
    if ((props.dwSampleFlags & AM_SAMPLE_TYPECHANGED) && props.pMediaType)
        record.type.emplace(*props.pMediaType);
    {
        std::lock_guard guard(m_pSink->m_recordLock);
        m_pSink->m_samples.push_back(std::move(record));
    }
    // Waiters are notified after the lock is released.
    m_pSink->m_sampleArrived.notify_all();
    return S_OK;
}

STDMETHODIMP CTestSinkPin::EndOfStream() {
    {
        std::lock_guard guard(m_pSink->m_recordLock);
        ++m_pSink->m_endOfStreams;
    }
    // Waking waiters lets WaitForSamples recheck its count after the stream ends. EC_COMPLETE goes
    // out on every call.
    m_pSink->m_sampleArrived.notify_all();
    m_pSink->NotifyEvent(EC_COMPLETE, S_OK, 0);
    return S_OK;
}

STDMETHODIMP CTestSinkPin::BeginFlush() {
    {
        std::lock_guard guard(m_pSink->m_recordLock);
        ++m_pSink->m_flushes;
    }
    return CBaseInputPin::BeginFlush();
}

CTestSink* CTestSink::Create(REFCLSID clsid) {
    HRESULT hr = S_OK;
    auto* sink = new (std::nothrow) CTestSink(clsid, &hr);
    if (!sink) return nullptr;
    // A constructor failure reported through hr deletes the half-built sink.
    if (FAILED(hr)) {
        delete sink;
        return nullptr;
    }
    // This reference is the caller's.
    sink->NonDelegatingAddRef();
    return sink;
}

CTestSink::CTestSink(REFCLSID clsid, HRESULT* phr)
    : CBaseFilter(NAME("CTestSink"), nullptr, &m_csFilter, clsid, phr) {
    m_pPin.reset(new (std::nothrow) CTestSinkPin(this, &m_csFilter, phr));
    // A failed pin allocation is reported through phr, so Create deletes the sink.
    if (!m_pPin && phr) *phr = E_OUTOFMEMORY;
}

CTestSink::~CTestSink() {
    m_pPin.reset();  // before the allocator and the filter lock it uses
}

void CTestSink::SetAcceptType(std::function<bool(const CMediaType&)> accept) {
    m_accept = std::move(accept);
}

void CTestSink::SetProposedTypes(std::vector<CMediaType> types) {
    m_proposed = std::move(types);
    m_pPin->IncrementTypeVersion();
}

void CTestSink::SetAllocatorLimits(LONG maxBuffers, LONG maxBufferSize) {
    m_maxBuffers = maxBuffers;
    m_maxBufferSize = maxBufferSize;
    // An allocator that already exists picks up the new limits at its next SetProperties.
    if (m_pAllocator) m_pAllocator->SetLimits(maxBuffers, maxBufferSize);
}

void CTestSink::AttachTypeToNextBuffer(const CMediaType& type) {
    // The type is passed on only when the pin was notified of the sink's own allocator; otherwise
    // it is dropped.
    IMemAllocator* notified = m_pPin->Allocator();
    if (m_pAllocator && notified == static_cast<IMemAllocator*>(m_pAllocator.Get()))
        m_pAllocator->AttachTypeToNextBuffer(type);
}

std::vector<ReceivedSample> CTestSink::Samples() {
    std::lock_guard guard(m_recordLock);
    return m_samples;
}

size_t CTestSink::SampleCount() {
    std::lock_guard guard(m_recordLock);
    return m_samples.size();
}

bool CTestSink::WaitForSamples(size_t count, int timeoutMs) {
    std::unique_lock guard(m_recordLock);
    // Returns true at once when `count` samples have already arrived, so a count of 0 is always
    // met.
    return m_sampleArrived.wait_for(guard, std::chrono::milliseconds(timeoutMs),
                                    [&] { return m_samples.size() >= count; });
}

int CTestSink::EndOfStreamCount() {
    std::lock_guard guard(m_recordLock);
    return m_endOfStreams;
}

int CTestSink::FlushCount() {
    std::lock_guard guard(m_recordLock);
    return m_flushes;
}

std::vector<CMediaType> CTestSink::Reconnections() {
    std::lock_guard guard(m_recordLock);
    return m_reconnections;
}

void CTestSink::ClearRecord() {
    std::lock_guard guard(m_recordLock);
    // Only the record is cleared: settings, the allocator and any pending type stay.
    m_samples.clear();
    m_reconnections.clear();
    m_endOfStreams = 0;
    m_flushes = 0;
}
