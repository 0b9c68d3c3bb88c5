/*
 * Keeps a pool of media samples on an intrusive free list guarded by m_lock. GetBuffer pops a
 * sample, waiting on m_bufferFreed while the list is empty, and each sample handed out adds a
 * reference to the allocator. ReleaseBuffer pushes the sample back, wakes a waiter and drops that
 * reference. Decommit frees at once when every sample is home, else flags the free for the last
 * ReleaseBuffer. CMemAllocator supplies Alloc and Free with one aligned heap block per sample.
 */
#include "platform/dshow/allocator.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <new>

#include "platform/os/aligned_memory.h"

CBaseAllocator::CBaseAllocator(LPCTSTR pName, LPUNKNOWN pUnk, HRESULT* phr)
    : CUnknown(pName, pUnk, phr) {}

CBaseAllocator::~CBaseAllocator() = default;

// Anything other than IID_IMemAllocator falls through to CUnknown, which answers IID_IUnknown.
STDMETHODIMP CBaseAllocator::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (riid == IID_IMemAllocator) return GetInterface(static_cast<IMemAllocator*>(this), ppv);
    return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

STDMETHODIMP CBaseAllocator::SetProperties(ALLOCATOR_PROPERTIES* pRequest,
                                           ALLOCATOR_PROPERTIES* pActual) {
    if (!pRequest || !pActual) return E_POINTER;
    std::lock_guard guard(m_lock);
    if (m_bCommitted) return VFW_E_ALREADY_COMMITTED;
    if (m_lAllocated != m_lFree) return VFW_E_BUFFERS_OUTSTANDING;
    // Checks run on a copy, so nothing stored changes when the request is refused.
    ALLOCATOR_PROPERTIES granted = *pRequest;
    if (granted.cBuffers < 0 || granted.cbBuffer < 0 || granted.cbPrefix < 0 || granted.cbAlign < 0)
        return E_INVALIDARG;
    // Also keeps the divisions below from dividing by zero.
    if (granted.cbAlign == 0) granted.cbAlign = 1;
    // x & (x - 1) is 0 only for powers of two: 8 & 7 is 0, but 6 & 5 is 4.
    if ((granted.cbAlign & (granted.cbAlign - 1)) != 0) return VFW_E_BADALIGN;
    // Prefix and data, with the prefix padded to the alignment, must fit a LONG.
    const int64_t padded =
        (int64_t{granted.cbPrefix} + granted.cbAlign - 1) / granted.cbAlign * granted.cbAlign;
    // The sum is in 64 bits so it cannot overflow. With prefix 5 and alignment 8, padded is (5 +
    // 7) / 8 * 8 = 8.
    if (padded + granted.cbBuffer > std::numeric_limits<LONG>::max()) return E_INVALIDARG;

    // Sticky: it stays true until a successful Alloc in Commit clears it, even if the properties
    // are later set back.
    m_bChanged = m_bChanged || granted.cBuffers != m_lCount || granted.cbBuffer != m_lSize ||
                 granted.cbAlign != m_lAlignment || granted.cbPrefix != m_lPrefix;
    m_lCount = granted.cBuffers;
    m_lSize = granted.cbBuffer;
    m_lAlignment = granted.cbAlign;
    m_lPrefix = granted.cbPrefix;
    *pActual = granted;
    return S_OK;
}

STDMETHODIMP CBaseAllocator::GetProperties(ALLOCATOR_PROPERTIES* pProps) {
    if (!pProps) return E_POINTER;
    std::lock_guard guard(m_lock);
    pProps->cBuffers = m_lCount;
    pProps->cbBuffer = m_lSize;
    pProps->cbAlign = m_lAlignment;
    pProps->cbPrefix = m_lPrefix;
    return S_OK;
}

STDMETHODIMP CBaseAllocator::Commit() {
    std::lock_guard guard(m_lock);
    if (m_bCommitted) return S_OK;
    if (m_lCount <= 0 || m_lSize <= 0) return VFW_E_SIZENOTSET;
    if (m_bDecommitInProgress) {
        // The buffers were never freed: take them up again.
        m_bDecommitInProgress = false;
        m_bCommitted = true;
        return S_OK;
    }
    // Alloc runs under m_lock; m_bChanged and m_bCommitted change only when it succeeds.
    const HRESULT hr = Alloc();
    if (FAILED(hr)) return hr;
    m_bChanged = false;
    m_bCommitted = true;
    return S_OK;
}

STDMETHODIMP CBaseAllocator::Decommit() {
    {
        std::lock_guard guard(m_lock);
        if (!m_bCommitted) return S_OK;
        // Cleared first, so waiters in GetBuffer see it when they wake.
        m_bCommitted = false;
        if (m_lAllocated == m_lFree)
            Free();
        else
            m_bDecommitInProgress = true;
    }
    // Notifies after the lock is dropped; every waiter wakes and returns VFW_E_NOT_COMMITTED.
    m_bufferFreed.notify_all();
    return S_OK;
}

STDMETHODIMP CBaseAllocator::GetBuffer(IMediaSample** ppBuffer, REFERENCE_TIME*, REFERENCE_TIME*,
                                       DWORD dwFlags) {
    if (!ppBuffer) return E_POINTER;
    *ppBuffer = nullptr;
    CMediaSample* sample = nullptr;
    {
        std::unique_lock guard(m_lock);
        // Commit and the free list are re-checked after every wake, spurious wakes included.
        for (;;) {
            if (!m_bCommitted) return VFW_E_NOT_COMMITTED;
            if (m_pFreeList) break;
            if (dwFlags & AM_GBF_NOWAIT) return VFW_E_TIMEOUT;
            m_bufferFreed.wait(guard);
        }
        sample = m_pFreeList;
        m_pFreeList = sample->Next();
        sample->SetNext(nullptr);
        --m_lFree;
        // The sample's reference to this allocator, given up in ReleaseBuffer.
        NonDelegatingAddRef();
    }
    // The caller's reference, taken after m_lock is released.
    sample->AddRef();
    *ppBuffer = sample;
    return S_OK;
}

STDMETHODIMP CBaseAllocator::ReleaseBuffer(IMediaSample* pBuffer) {
    if (!pBuffer) return E_POINTER;
    // Precondition: pBuffer is a CMediaSample of this allocator.
    auto* sample = static_cast<CMediaSample*>(pBuffer);
    {
        std::lock_guard guard(m_lock);
        sample->SetNext(m_pFreeList);
        m_pFreeList = sample;
        ++m_lFree;
        // The free that Decommit deferred, done by the last buffer to come home.
        if (m_bDecommitInProgress && m_lFree == m_lAllocated) {
            m_bDecommitInProgress = false;
            Free();
        }
    }
    // One buffer came back, so one waiter is enough.
    m_bufferFreed.notify_one();
    // May delete this allocator, and with it the sample.
    NonDelegatingRelease();
    return S_OK;
}

LONG CBaseAllocator::OutstandingBuffers() {
    std::lock_guard guard(m_lock);
    return m_lAllocated - m_lFree;
}

void CBaseAllocator::AddFreeSample(CMediaSample* sample) {
    sample->SetNext(m_pFreeList);
    m_pFreeList = sample;
    ++m_lFree;
    ++m_lAllocated;
}

// Leaves m_lAllocated at 0 when no buffer is out, as Free requires.
std::vector<CMediaSample*> CBaseAllocator::TakeFreeSamples() {
    std::vector<CMediaSample*> samples;
    while (m_pFreeList) {
        samples.push_back(m_pFreeList);
        m_pFreeList = m_pFreeList->Next();
    }
    m_lAllocated -= m_lFree;
    m_lFree = 0;
    return samples;
}

CMemAllocator::CMemAllocator(LPCTSTR pName, LPUNKNOWN pUnk, HRESULT* phr)
    : CBaseAllocator(pName ? pName : NAME("CMemAllocator"), pUnk, phr) {}

// Takes the lock because Free expects m_lock held.
CMemAllocator::~CMemAllocator() {
    std::lock_guard guard(m_lock);
    m_bCommitted = false;
    Free();
}

CMemAllocator* CMemAllocator::Create(HRESULT* phr) {
    HRESULT hr = S_OK;
    auto* allocator = new (std::nothrow) CMemAllocator(nullptr, nullptr, &hr);
    if (!allocator) hr = E_OUTOFMEMORY;
    if (FAILED(hr)) {
        delete allocator;
        allocator = nullptr;
    } else {
        // The count goes from 0 to 1; that reference is the caller's.
        allocator->NonDelegatingAddRef();
    }
    if (phr) *phr = hr;
    return allocator;
}

HRESULT CMemAllocator::Alloc() {
    // Keeps the current samples when the properties are unchanged and m_lAllocated already equals
    // m_lCount.
    if (!m_bChanged && m_lAllocated == m_lCount) return S_OK;
    Free();
    // Each block: the prefix padded to the alignment, then the data; the data is aligned.
    const size_t align = std::max<size_t>(m_lAlignment, alignof(std::max_align_t));
    const size_t padded = (size_t(m_lPrefix) + m_lAlignment - 1) / m_lAlignment * m_lAlignment;
    const size_t total = (padded + size_t(m_lSize) + align - 1) / align * align;
    for (LONG i = 0; i < m_lCount; ++i) {
        void* block = qx::AllocateAligned(align, total);
        CMediaSample* sample = nullptr;
        if (block) {
            HRESULT hr = S_OK;
            // The data starts padded bytes into the block. Both alignments are powers of two, so
            // align is a multiple of m_lAlignment, and the data is aligned to m_lAlignment.
            sample = new (std::nothrow) CMediaSample(NAME("sample"), this, &hr,
                                                     static_cast<BYTE*>(block) + padded, m_lSize);
        }
        // Gives up the whole set: this block here, and the earlier samples and blocks through
        // Free.
        if (!sample) {
            qx::FreeAligned(block);
            Free();
            return E_OUTOFMEMORY;
        }
        m_blocks.push_back(block);
        AddFreeSample(sample);
    }
    return S_OK;
}

void CMemAllocator::Free() {
    // Samples go before the blocks that hold their data.
    for (CMediaSample* sample : TakeFreeSamples()) delete sample;
    for (void* block : m_blocks) qx::FreeAligned(block);
    m_blocks.clear();
}
