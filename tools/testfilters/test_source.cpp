/*
 * Implements the test push source, whose filter holds the media type, the frame generator and the
 * counters that its pin reads from the streaming thread. Stream asks the generator for each frame
 * in turn and applies any type change, either by reconnecting the downstream pin before taking a
 * buffer or by attaching the type to the sample. It then copies, stamps and delivers the sample.
 * The type has its own mutex, so the streaming thread never needs the filter lock.
 */
#include "tools/testfilters/test_source.h"

#include <algorithm>
#include <cstring>
#include <new>

CTestSourcePin::CTestSourcePin(CTestSource* pFilter, CCritSec* pLock, HRESULT* phr)
    : CPushSourcePin(NAME("CTestSourcePin"), pFilter, pLock, phr), m_pSource(pFilter) {}

CTestSourcePin::~CTestSourcePin() {
    // Ends the streaming thread before the pin goes away, since Stream uses this pin and the
    // source.
    StopThread();
}

CMediaType CTestSourcePin::OfferedType() {
    return m_pSource->Type();
}

LONG CTestSourcePin::BufferCount() {
    return m_pSource->m_bufferCount;
}

LONG CTestSourcePin::BufferBytes() {
    // Example: a 640x480 YUY2 type gives 614400 bytes; after SetFrames with a 700000-byte frame,
    // buffers are 700000 bytes, so that frame is not cut.
    return std::max(CPushSourcePin::BufferBytes(), m_pSource->m_largestFrame);
}

void CTestSourcePin::OnStreamStart() {
    // Reset on each run, so StreamResult reports only the latest run's failure.
    m_pSource->m_streamResult = S_OK;
}

void CTestSourcePin::Stream() {
    const auto fail = [&](HRESULT hr) {
        // Failures caused by the graph stopping (downstream first) are the normal way to end.
        if (IsStopping(hr)) return;
        m_pSource->m_streamResult = hr;
        m_pSource->NotifyEvent(EC_ERRORABORT, hr, 0);
    };
    // The index restarts at 0 on each run, so a frame list replays from its first frame.
    for (int index = 0; !StopRequested(); ++index) {
        SourceFrame frame;
        // With no generator, or when the generator returns false, the run ends; an end of stream
        // is sent only if enabled.
        if (!m_pSource->m_generator || !m_pSource->m_generator(index, frame)) {
            if (m_pSource->m_sendEndOfStream) DeliverEndOfStream();
            return;
        }
        // The reconnect comes before getting a buffer; with no peer, or when the peer refuses, the
        // run ends through fail and the source keeps its old type.
        if (frame.newType && frame.newTypeThroughReconnect) {
            IPin* peer = GetConnected();
            const HRESULT hr = peer ? peer->ReceiveConnection(this, frame.newType.get()) : E_FAIL;
            if (FAILED(hr)) return fail(hr);
            m_pSource->AdoptType(*frame.newType);
            SetMediaType(frame.newType.get());
        }

        ComPtr<IMediaSample> sample;
        HRESULT hr = GetDeliveryBuffer(sample.ReleaseAndGetAddressOf(), nullptr, nullptr, 0);
        if (FAILED(hr)) return fail(hr);
        BYTE* buffer = nullptr;
        sample->GetPointer(&buffer);
        // Longer data is cut: a 1000-byte frame into a 600-byte buffer sends 600 bytes.
        const LONG length = std::min<LONG>(sample->GetSize(), static_cast<LONG>(frame.data.size()));
        if (length > 0) std::memcpy(buffer, frame.data.data(), static_cast<size_t>(length));
        sample->SetActualDataLength(length);
        if (frame.times) {
            REFERENCE_TIME start = frame.times->first, stop = frame.times->second;
            sample->SetTime(&start, &stop);
        }
        sample->SetSyncPoint(frame.syncPoint);
        sample->SetDiscontinuity(frame.discontinuity);
        sample->SetPreroll(frame.preroll);
        // The type travels on this sample and becomes the source's type for later frames.
        if (frame.newType && !frame.newTypeThroughReconnect) {
            sample->SetMediaType(frame.newType.get());
            m_pSource->AdoptType(*frame.newType);
            SetMediaType(frame.newType.get());
        }
        hr = Deliver(sample.Get());
        // Drops this reference right after delivery, so the buffer can go back to the allocator.
        sample = nullptr;
        // A success code other than S_OK, such as S_FALSE, ends the run quietly and the frame is
        // not counted.
        if (hr != S_OK) {
            if (FAILED(hr)) fail(hr);
            return;
        }
        ++m_pSource->m_delivered;
    }
}

CTestSource* CTestSource::Create(const CMediaType& type, REFCLSID clsid) {
    HRESULT hr = S_OK;
    // With nothrow, an allocation failure returns null instead of throwing; a failure reported
    // through hr also deletes the object and returns null.
    auto* source = new (std::nothrow) CTestSource(clsid, &hr);
    if (!source) return nullptr;
    if (FAILED(hr)) {
        delete source;
        return nullptr;
    }
    source->AdoptType(type);
    // The single reference that is handed to the caller.
    source->NonDelegatingAddRef();
    return source;
}

CTestSource::CTestSource(REFCLSID clsid, HRESULT* phr)
    : CBaseFilter(NAME("CTestSource"), nullptr, &m_csFilter, clsid, phr) {
    m_pPin.reset(new (std::nothrow) CTestSourcePin(this, &m_csFilter, phr));
    if (!m_pPin && phr) *phr = E_OUTOFMEMORY;
}

CTestSource::~CTestSource() {
    m_pPin.reset();  // before the filter lock it uses
}

void CTestSource::SetMediaType(const CMediaType& type) {
    AdoptType(type);
}

void CTestSource::AdoptType(const CMediaType& type) {
    std::lock_guard guard(m_typeLock);
    m_type = type;
}

CMediaType CTestSource::Type() {
    std::lock_guard guard(m_typeLock);
    return m_type;
}

void CTestSource::SetFrames(std::vector<SourceFrame> frames) {
    // Recomputed from scratch, so BufferBytes can size buffers to hold the largest listed frame.
    m_largestFrame = 0;
    for (const SourceFrame& frame : frames)
        m_largestFrame = std::max(m_largestFrame, static_cast<LONG>(frame.data.size()));
    // Copies of the generator share one list, and each call copies one frame out by index.
    auto shared = std::make_shared<std::vector<SourceFrame>>(std::move(frames));
    m_generator = [shared](int index, SourceFrame& frame) {
        if (index >= static_cast<int>(shared->size())) return false;
        frame = (*shared)[static_cast<size_t>(index)];
        return true;
    };
}

void CTestSource::SetGenerator(FrameGenerator generator) {
    m_generator = std::move(generator);
}
