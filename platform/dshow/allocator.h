// CBaseAllocator and CMemAllocator: a fixed set of media samples, handed out by GetBuffer and
// returned when their last reference goes. Each sample handed out holds a reference to its
// allocator until it comes back, so an allocator outlives every buffer it lent.
//
// States: properties are set while decommitted and no buffer is out; Commit allocates the
// buffers; Decommit makes GetBuffer fail (waiters wake with VFW_E_NOT_COMMITTED) and frees the
// memory once the last outstanding buffer is back.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "platform/com/cunknown.h"
#include "platform/dshow/interfaces.h"
#include "platform/dshow/media_sample.h"

class CBaseAllocator : public CUnknown, public IMemAllocator {
  public:
    CBaseAllocator(LPCTSTR pName, LPUNKNOWN pUnk, HRESULT* phr);
    ~CBaseAllocator() override;

    DECLARE_IUNKNOWN
    // Answers IMemAllocator besides IUnknown. May override to add interfaces.
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    // May override to adjust the request (call this to store it). The default refuses while
    // committed (VFW_E_ALREADY_COMMITTED) or with buffers out (VFW_E_BUFFERS_OUTSTANDING), refuses
    // negative values (E_INVALIDARG) and an alignment that is not a power of two (VFW_E_BADALIGN;
    // 0 counts as 1), and grants the request as made; pActual receives what was granted.
    STDMETHODIMP SetProperties(ALLOCATOR_PROPERTIES* pRequest,
                               ALLOCATOR_PROPERTIES* pActual) override;
    STDMETHODIMP GetProperties(ALLOCATOR_PROPERTIES* pProps) override;
    // VFW_E_SIZENOTSET before a count and a size were set; allocates the buffers through Alloc.
    STDMETHODIMP Commit() override;
    STDMETHODIMP Decommit() override;
    // May override (call this for the buffer). Waits for a free buffer unless dwFlags holds
    // AM_GBF_NOWAIT (then VFW_E_TIMEOUT); VFW_E_NOT_COMMITTED when decommitted, also for a caller
    // that was waiting. The sample comes with one reference, owned by the caller, no times, no
    // flags, no media type and an actual length equal to its size. Times and flags are not used.
    STDMETHODIMP GetBuffer(IMediaSample** ppBuffer, REFERENCE_TIME* pStartTime,
                           REFERENCE_TIME* pEndTime, DWORD dwFlags) override;
    // Called by a sample of this allocator when its last reference goes; not for other callers.
    STDMETHODIMP ReleaseBuffer(IMediaSample* pBuffer) override;

    // Buffers currently handed out.
    LONG OutstandingBuffers();

  protected:
    // Must override: create m_lCount samples of m_lSize bytes (honouring m_lAlignment and
    // m_lPrefix) and put them on the free list with AddFreeSample. Called under m_lock by Commit,
    // with no buffer out; m_bChanged tells whether the properties changed since the last call.
    virtual HRESULT Alloc() = 0;
    // Must override: delete every sample and its memory. Called under m_lock when no buffer is out
    // (from Decommit, from the release of the last outstanding buffer, and by the destructor of the
    // subclass). Must leave m_lAllocated at 0 and the free list empty.
    virtual void Free() = 0;

    // For Alloc: a new sample joins the free list.
    void AddFreeSample(CMediaSample* sample);
    // For Free: take every sample off the free list (the caller deletes them).
    std::vector<CMediaSample*> TakeFreeSamples();

    std::mutex m_lock;  // guards everything below
    std::condition_variable m_bufferFreed;
    CMediaSample* m_pFreeList = nullptr;
    LONG m_lFree = 0;       // samples on the free list
    LONG m_lAllocated = 0;  // samples in existence
    LONG m_lCount = 0;      // properties as granted
    LONG m_lSize = 0;
    LONG m_lAlignment = 1;
    LONG m_lPrefix = 0;
    bool m_bChanged = false;  // properties changed since the last Alloc
    std::atomic<bool> m_bCommitted{false};
    bool m_bDecommitInProgress = false;  // decommitted with buffers still out
};

// The standard allocator: each buffer is its own aligned block of prefix + size bytes.
class CMemAllocator : public CBaseAllocator {
  public:
    CMemAllocator(LPCTSTR pName, LPUNKNOWN pUnk, HRESULT* phr);
    ~CMemAllocator() override;

    // A new allocator with its first reference taken (owned by the caller); null on failure.
    static CMemAllocator* Create(HRESULT* phr = nullptr);

  protected:
    HRESULT Alloc() override;
    void Free() override;

  private:
    std::vector<void*> m_blocks;
};
