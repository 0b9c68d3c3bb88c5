// CPushSourcePin: the output pin of a push source, with a streaming thread of its own. It offers
// one media type, asks the allocator for the buffers its source needs, starts the thread when the
// filter leaves the stopped state and ends it when the filter stops. Subclasses say what the type
// is, how many buffers of what size they need, and what the thread delivers.
#pragma once

#include <atomic>
#include <thread>

#include "platform/dshow/base_filter.h"
#include "platform/dshow/cmedia_type.h"
#include "platform/dshow/output_pin.h"

class CPushSourcePin : public CBaseOutputPin {
  public:
    // Only OfferedType().
    HRESULT CheckMediaType(const CMediaType* pmt) override;
    HRESULT GetMediaType(int iPosition, CMediaType* pMediaType) override;
    // At least BufferCount() buffers of BufferBytes(); E_FAIL when the allocator grants less.
    HRESULT DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pProp) override;
    // Commit, then start the streaming thread.
    HRESULT Active() override;
    // Decommit (a thread waiting for a buffer gives up), then end and join the streaming thread.
    HRESULT Inactive() override;
    // Quality messages from downstream are ignored.
    STDMETHODIMP Notify(IBaseFilter*, Quality) override { return S_OK; }

  protected:
    CPushSourcePin(LPCTSTR objectName, CBaseFilter* pFilter, CCritSec* pLock, HRESULT* phr);
    // The thread must be gone before the subclass whose Stream it runs: see StopThread.
    ~CPushSourcePin() override;

    // Must override: the one type the pin offers and takes. Called on the graph's threads and
    // the streaming thread.
    virtual CMediaType OfferedType() = 0;
    // Must override: the buffers the source needs in flight.
    virtual LONG BufferCount() = 0;
    // May override: the bytes a buffer needs; the default is the connected type's sample size.
    virtual LONG BufferBytes();
    // May override: runs on Active, before the thread starts (reset what a run counts).
    virtual void OnStreamStart() {}
    // Must override: runs on the streaming thread; delivers until the end of the stream,
    // StopRequested() or a failure, then returns.
    virtual void Stream() = 0;

    bool StopRequested() const { return m_stopRequested; }
    // True for a delivery failure that comes from the graph stopping (downstream first): the
    // normal way for a stream to end, nothing to report.
    bool IsStopping(HRESULT hr) const;
    // Ends and joins the streaming thread. A subclass's destructor must call it, since the
    // thread runs the subclass's Stream.
    void StopThread();

  private:
    std::thread m_thread;
    std::atomic<bool> m_stopRequested{false};
};
