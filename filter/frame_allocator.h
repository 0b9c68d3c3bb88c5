// CFrameAllocator: the input pin's allocator. Besides lending buffers as CMemAllocator does, it
// can attach a media type to the next buffer it hands out, so that an upstream filter learns of
// an in-stream type change together with the first buffer of the new size.
#pragma once

#include "platform/com/critical_section.h"
#include "platform/dshow/allocator.h"
#include "platform/dshow/cmedia_type.h"

class CFrameAllocator : public CMemAllocator {
  public:
    // No name, no outer object; *phr (when not null) is S_OK afterwards. The reference count
    // starts at 0: the creator takes the first reference.
    explicit CFrameAllocator(HRESULT* phr);
    ~CFrameAllocator() override;

    // VFW_E_NOT_COMMITTED unless committed; otherwise the base allocator's buffer, which carries
    // the pending type if there is one (that type then stops being pending). A failure of the
    // base allocator leaves the pending type in place.
    STDMETHODIMP GetBuffer(IMediaSample** ppBuffer, REFERENCE_TIME* pStartTime,
                           REFERENCE_TIME* pEndTime, DWORD dwFlags) override;

    // Makes `type` the type the next buffer handed out carries (replacing one still pending).
    // Any thread: the hand-over is serialised with GetBuffer.
    HRESULT SetPendingType(const CMediaType& type);
    // Whether a type is waiting for the next buffer.
    bool HasPendingType();
    // Whether buffers are being lent (Commit without a later Decommit).
    bool IsCommitted() const { return m_bCommitted; }

  private:
    CCritSec m_csPending;    // guards m_mtPending between the input pin and GetBuffer's caller
    CMediaType m_mtPending;  // a majortype of GUID_NULL means no type is pending
};
