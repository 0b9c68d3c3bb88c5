// qxrun's source filter: a push source with one output pin whose delivery buffers are filled by
// another thread (the reader), straight from the input, so no frame is copied on its way into the
// graph. Its own streaming thread takes the filled samples in order and delivers them; the
// allocator's few buffers are the frames in flight, so a reader that runs ahead waits for one.
#pragma once

#include <atomic>
#include <functional>
#include <thread>

#include "platform/dshow/base_filter.h"
#include "platform/dshow/cmedia_type.h"
#include "platform/dshow/output_pin.h"

// {8C41D2E6-1F3A-4B7E-9D25-6A0B3C4D5E71}
QX_DEFINE_GUID(CLSID_QxrunFrameSource, 0x8C41D2E6, 0x1F3A, 0x4B7E, 0x9D, 0x25, 0x6A, 0x0B, 0x3C,
               0x4D, 0x5E, 0x71);

class CFrameSource;

// The next filled sample for frame `index` (a reference the streaming thread releases), or null
// at the end of the stream.
using NextSample = std::function<IMediaSample*(int index)>;

class CFrameSourcePin : public CBaseOutputPin {
  public:
    CFrameSourcePin(CFrameSource* pFilter, CCritSec* pLock, HRESULT* phr);
    ~CFrameSourcePin() override;
    HRESULT CheckMediaType(const CMediaType* pmt) override;
    HRESULT GetMediaType(int iPosition, CMediaType* pMediaType) override;
    HRESULT DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pProp) override;
    // Commit, then start the streaming thread.
    HRESULT Active() override;
    // Decommit (a reader waiting for a buffer gives up), then end and join the streaming thread.
    HRESULT Inactive() override;
    STDMETHODIMP Notify(IBaseFilter*, Quality) override { return S_OK; }

  private:
    void Stream();
    void StopThread();

    CFrameSource* m_pSource;
    std::thread m_thread;
    std::atomic<bool> m_stopRequested{false};
};

class CFrameSource : public CBaseFilter {
  public:
    // A source of `type` with `buffers` delivery buffers; one reference owned by the caller.
    static CFrameSource* Create(const CMediaType& type, LONG buffers, NextSample next);

    // An empty delivery buffer for the reader to fill (a reference the caller releases); fails
    // when the graph is not running.
    HRESULT GetBuffer(IMediaSample** sample);
    CFrameSourcePin* OutputPin() { return m_pPin; }

    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int n) override { return n == 0 ? m_pPin : nullptr; }

  private:
    friend class CFrameSourcePin;
    CFrameSource(const CMediaType& type, LONG buffers, NextSample next, HRESULT* phr);
    ~CFrameSource() override;

    CCritSec m_csFilter;
    CFrameSourcePin* m_pPin = nullptr;
    const CMediaType m_type;
    const LONG m_buffers;
    const NextSample m_next;
};
