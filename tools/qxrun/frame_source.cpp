/*
 * Implements the push source. CFrameSourcePin offers the filter's fixed media type and buffer
 * count and, on its streaming thread, asks the NextSample callback for frames 0, 1, 2 and so on,
 * delivering each one downstream. A null sample ends the stream with end-of-stream.
 */
#include "tools/qxrun/frame_source.h"

#include <new>

CFrameSourcePin::CFrameSourcePin(CFrameSource* pFilter, CCritSec* pLock, HRESULT* phr)
    : CPushSourcePin(NAME("CFrameSourcePin"), pFilter, pLock, phr), m_pSource(pFilter) {}

CFrameSourcePin::~CFrameSourcePin() {
    // The streaming thread stops while the pin and source still exist, so Stream never reads a
    // destroyed m_pSource.
    StopThread();
}

CMediaType CFrameSourcePin::OfferedType() {
    return m_pSource->m_type;
}

LONG CFrameSourcePin::BufferCount() {
    return m_pSource->m_buffers;
}

void CFrameSourcePin::Stream() {
    for (int index = 0; !StopRequested(); ++index) {
        IMediaSample* sample = m_pSource->m_next(index);
        if (sample == nullptr) {
            DeliverEndOfStream();
            return;
        }
        const HRESULT hr = Deliver(sample);
        // The reference from m_next is released whatever Deliver returned, since downstream holds
        // its own.
        sample->Release();
        // Any other success code, such as S_FALSE, ends the loop without sending end-of-stream.
        if (hr == S_OK) continue;
        // Failures caused by stopping the graph are not reported; any other failure raises
        // EC_ERRORABORT with its HRESULT.
        if (FAILED(hr) && !IsStopping(hr)) m_pSource->NotifyEvent(EC_ERRORABORT, hr, 0);
        return;
    }
}

CFrameSource* CFrameSource::Create(const CMediaType& type, LONG buffers, NextSample next) {
    HRESULT hr = S_OK;
    auto* source = new (std::nothrow) CFrameSource(type, buffers, std::move(next), &hr);
    if (!source) return nullptr;
    if (FAILED(hr)) {
        // No reference exists yet, so a failed construction is deleted directly.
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
    m_pPin.reset(new (std::nothrow) CFrameSourcePin(this, &m_csFilter, phr));
    // A null phr is tolerated here, though the base filter receives the same pointer.
    if (!m_pPin && phr) *phr = E_OUTOFMEMORY;
}

CFrameSource::~CFrameSource() {
    m_pPin.reset();  // before the filter lock it uses
}

HRESULT CFrameSource::GetBuffer(IMediaSample** sample) {
    return m_pPin->GetDeliveryBuffer(sample, nullptr, nullptr, 0);
}
