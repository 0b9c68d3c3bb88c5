#include "filter/frame_allocator.h"

CFrameAllocator::CFrameAllocator(HRESULT* phr) : CMemAllocator(nullptr, nullptr, phr) {
    if (phr != nullptr) *phr = S_OK;
}

// m_mtPending frees its format block; then the base allocator's destructor runs.
CFrameAllocator::~CFrameAllocator() = default;

STDMETHODIMP CFrameAllocator::GetBuffer(IMediaSample** ppBuffer, REFERENCE_TIME* pStartTime,
                                        REFERENCE_TIME* pEndTime, DWORD dwFlags) {
    if (!m_bCommitted) {
        if (ppBuffer != nullptr) *ppBuffer = nullptr;
        return VFW_E_NOT_COMMITTED;
    }
    const HRESULT hr = CMemAllocator::GetBuffer(ppBuffer, pStartTime, pEndTime, dwFlags);
    if (FAILED(hr)) return hr;
    CAutoLock lock(&m_csPending);
    if (m_mtPending.majortype != GUID_NULL) {
        (*ppBuffer)->SetMediaType(&m_mtPending);
        // Only the major type is cleared; the rest stays until replaced.
        m_mtPending.majortype = GUID_NULL;
    }
    return hr;
}

HRESULT CFrameAllocator::SetPendingType(const CMediaType& type) {
    CAutoLock lock(&m_csPending);
    return m_mtPending.Set(type);
}

bool CFrameAllocator::HasPendingType() {
    CAutoLock lock(&m_csPending);
    return m_mtPending.majortype != GUID_NULL;
}
