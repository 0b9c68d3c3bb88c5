/*
 * Implements both pins. The input pin creates its own CFrameAllocator on first request. When the
 * connected upstream pin proposes a new type, it checks the type, resizes and recommits the
 * allocator, makes the type pending for the next buffer, and only then sets it. Both pins take
 * m_csFrame around base type checks, type writes and ConnectionMediaType reads, which serialises
 * them with the streaming thread.
 */
#include "filter/frame_transform_pins.h"

#include <memory>
#include <new>

#include "filter/frame_transform_filter.h"
#include "filter/video_format.h"

CFrameTransformInputPin::CFrameTransformInputPin(LPCTSTR pObjectName,
                                                 CFrameTransformFilter* pFilter, HRESULT* phr,
                                                 LPCWSTR pName)
    : CTransformInputPin(pObjectName, pFilter, phr, pName), m_pFrameFilter(pFilter) {}

CFrameTransformInputPin::~CFrameTransformInputPin() = default;

STDMETHODIMP CFrameTransformInputPin::GetAllocator(IMemAllocator** ppAllocator) {
    if (ppAllocator == nullptr) return E_POINTER;
    *ppAllocator = nullptr;
    // m_pLock serialises creation, so two callers cannot each make an allocator.
    CAutoLock lock(m_pLock);
    if (m_pFrameAllocator == nullptr) {
        HRESULT hr = S_OK;
        std::unique_ptr<CFrameAllocator> allocator(new (std::nothrow) CFrameAllocator(&hr));
        if (allocator == nullptr) return E_OUTOFMEMORY;
        if (FAILED(hr)) return hr;
        // The count starts at 0, so this reference is the pin's own; Attach adopts it without
        // adding another, and the AddRef below is the caller's.
        allocator->NonDelegatingAddRef();  // the pin's reference
        m_pFrameAllocator.Attach(allocator.release());
    }
    *ppAllocator = m_pFrameAllocator.Get();
    (*ppAllocator)->AddRef();
    return S_OK;
}

STDMETHODIMP CFrameTransformInputPin::ReceiveConnection(IPin* pConnector,
                                                        const AM_MEDIA_TYPE* pmt) {
    CAutoLock lock(m_pLock);
    if (!IsConnected()) return CTransformInputPin::ReceiveConnection(pConnector, pmt);
    if (pConnector == nullptr || pmt == nullptr) return E_POINTER;
    if (pConnector != GetConnected()) return VFW_E_ALREADY_CONNECTED;

    const CMediaType type(*pmt);
    if (CheckMediaType(&type) != S_OK) return VFW_E_TYPE_NOT_ACCEPTED;
    // The allocator is handled first: if resizing fails, SetMediaType is never reached and the pin
    // keeps its old type.
    if (FAILED(PrepareAllocatorFor(type))) return E_FAIL;
    return SetMediaType(&type) == S_OK ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT CFrameTransformInputPin::CheckMediaType(const CMediaType* pmt) {
    // Reads the output pin's type, which an output size change rewrites.
    CAutoLock frameLock(&m_pFrameFilter->m_csFrame);
    return CTransformInputPin::CheckMediaType(pmt);
}

HRESULT CFrameTransformInputPin::SetMediaType(const CMediaType* pmt) {
    CAutoLock frameLock(&m_pFrameFilter->m_csFrame);
    return CTransformInputPin::SetMediaType(pmt);
}

STDMETHODIMP CFrameTransformInputPin::ConnectionMediaType(AM_MEDIA_TYPE* pmt) {
    CAutoLock filterLock(m_pLock);
    CAutoLock frameLock(&m_pFrameFilter->m_csFrame);
    return CTransformInputPin::ConnectionMediaType(pmt);
}

HRESULT CFrameTransformInputPin::PrepareAllocatorFor(const CMediaType& type) {
    ComPtr<IMemAllocator> allocator;
    HRESULT hr = GetAllocator(allocator.ReleaseAndGetAddressOf());
    if (FAILED(hr)) return hr;

    ALLOCATOR_PROPERTIES request{};
    ALLOCATOR_PROPERTIES actual{};
    // Read before Decommit, so a later failure can restore the committed state the upstream filter
    // was using.
    const bool wasCommitted = m_pFrameAllocator->IsCommitted();
    hr = allocator->Decommit();
    if (SUCCEEDED(hr)) hr = allocator->GetProperties(&request);
    if (SUCCEEDED(hr)) {
        // Count, alignment and prefix stay; only the buffer size follows the new picture.
        BITMAPINFOHEADER header;
        // Example: a new biSizeImage of 829440 replaces cbBuffer, while a header whose biSizeImage
        // is 0 keeps the old buffer size.
        if (GetBitmapInfoHeader(&type, &header) && header.biSizeImage != 0) {
            request.cbBuffer = static_cast<LONG>(header.biSizeImage);
        }
        hr = allocator->SetProperties(&request, &actual);
    }
    if (SUCCEEDED(hr)) hr = allocator->Commit();
    // A granted size other than the requested one would lend buffers that do not match the new
    // picture, so it counts as failure.
    if (SUCCEEDED(hr) && actual.cbBuffer != request.cbBuffer) hr = E_FAIL;
    // The type becomes pending only once buffers of the new size exist, so it rides on the first
    // of them.
    if (SUCCEEDED(hr)) hr = m_pFrameAllocator->SetPendingType(type);
    // The old type stays on failure, so the upstream filter must go on getting buffers for it.
    if (FAILED(hr) && wasCommitted) allocator->Commit();
    return hr;
}

CFrameTransformOutputPin::CFrameTransformOutputPin(LPCTSTR pObjectName,
                                                   CFrameTransformFilter* pFilter, HRESULT* phr,
                                                   LPCWSTR pName)
    : CTransformOutputPin(pObjectName, pFilter, phr, pName), m_pFrameFilter(pFilter) {}

CFrameTransformOutputPin::~CFrameTransformOutputPin() = default;

HRESULT CFrameTransformOutputPin::CheckMediaType(const CMediaType* pmt) {
    if (pmt == nullptr) return E_POINTER;
    // Reads the input pin's type, which a type attached to a sample replaces.
    CAutoLock frameLock(&m_pFrameFilter->m_csFrame);
    if (IsConnected()) {
        // The height rule for a live connection is checked first, and its failure is returned
        // unchanged.
        const HRESULT hr = m_pFrameFilter->CheckOutputReconnect(pmt);
        if (FAILED(hr)) return hr;
    }
    const HRESULT hr = CTransformOutputPin::CheckMediaType(pmt);
    // The base check can return S_FALSE; only S_OK goes on to the header test.
    if (hr != S_OK) return hr;
    return HasVideoInfoBlock(pmt) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT CFrameTransformOutputPin::SetMediaType(const CMediaType* pmt) {
    CAutoLock frameLock(&m_pFrameFilter->m_csFrame);
    return CTransformOutputPin::SetMediaType(pmt);
}

STDMETHODIMP CFrameTransformOutputPin::ConnectionMediaType(AM_MEDIA_TYPE* pmt) {
    CAutoLock filterLock(m_pLock);
    CAutoLock frameLock(&m_pFrameFilter->m_csFrame);
    return CTransformOutputPin::ConnectionMediaType(pmt);
}

void CFrameTransformOutputPin::RestoreMediaType(const CMediaType& type) {
    CAutoLock frameLock(&m_pFrameFilter->m_csFrame);
    // CBasePin's SetMediaType bypasses CTransformOutputPin's, so the filter's SetMediaType and its
    // geometry records are not touched; only the plan's output stride is refreshed.
    CBasePin::SetMediaType(&type);
    m_pFrameFilter->PlanOutputType(&CurrentMediaType());
}
