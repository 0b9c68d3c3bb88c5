// CMediaSample: one buffer of an allocator, handed out by GetBuffer and returned to its allocator
// when its last reference is released. It carries times, flags, a stream id and an optional media
// type besides the data.
#pragma once

#include <atomic>

#include "platform/dshow/interfaces.h"
#include "platform/win32/tchar.h"

class CBaseAllocator;

class CMediaSample : public IMediaSample2 {
  public:
    // pAllocator receives the sample back on its last Release (not reference counted: the allocator
    // owns its samples). pBuffer/length: the data area, which the sample does not own.
    CMediaSample(LPCTSTR pName, CBaseAllocator* pAllocator, HRESULT* phr, BYTE* pBuffer = nullptr,
                 LONG length = 0);
    CMediaSample(const CMediaSample&) = delete;
    CMediaSample& operator=(const CMediaSample&) = delete;
    // Frees an attached media type.
    virtual ~CMediaSample();

    // IUnknown: IMediaSample and IMediaSample2. Reference counts are the sample's own; at zero the
    // sample goes back to its allocator (ReleaseBuffer) instead of being deleted.
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;

    // IMediaSample.
    STDMETHODIMP GetPointer(BYTE** ppBuffer) override;
    STDMETHODIMP_(LONG) GetSize() override;
    // VFW_E_SAMPLE_TIME_NOT_SET without a start time; VFW_S_NO_STOP_TIME (end = start + 1) with a
    // start time only.
    STDMETHODIMP GetTime(REFERENCE_TIME* pTimeStart, REFERENCE_TIME* pTimeEnd) override;
    // A null start clears both times; a null end clears the end time.
    STDMETHODIMP SetTime(REFERENCE_TIME* pTimeStart, REFERENCE_TIME* pTimeEnd) override;
    STDMETHODIMP IsSyncPoint() override;
    STDMETHODIMP SetSyncPoint(BOOL bIsSyncPoint) override;
    STDMETHODIMP IsPreroll() override;
    STDMETHODIMP SetPreroll(BOOL bIsPreroll) override;
    STDMETHODIMP_(LONG) GetActualDataLength() override;
    // VFW_E_BUFFER_OVERFLOW for a length below 0 or above GetSize().
    STDMETHODIMP SetActualDataLength(LONG length) override;
    // S_OK with a copy the caller frees with DeleteMediaType; S_FALSE and null without a type.
    STDMETHODIMP GetMediaType(AM_MEDIA_TYPE** ppMediaType) override;
    // Attaches a copy (null detaches); the sample then reports a type change.
    STDMETHODIMP SetMediaType(AM_MEDIA_TYPE* pMediaType) override;
    STDMETHODIMP IsDiscontinuity() override;
    STDMETHODIMP SetDiscontinuity(BOOL bDiscontinuity) override;
    STDMETHODIMP GetMediaTime(LONGLONG* pTimeStart, LONGLONG* pTimeEnd) override;
    STDMETHODIMP SetMediaTime(LONGLONG* pTimeStart, LONGLONG* pTimeEnd) override;

    // IMediaSample2. GetProperties fills up to cbProperties bytes of an AM_SAMPLE2_PROPERTIES;
    // its pMediaType is the sample's own type (borrowed, not a copy; valid while the sample is
    // held).
    STDMETHODIMP GetProperties(DWORD cbProperties, BYTE* pbProperties) override;
    // Sets the fields covered by cbProperties; the buffer fields must match the sample's own.
    STDMETHODIMP SetProperties(DWORD cbProperties, const BYTE* pbProperties) override;

    // For allocators: the data area (not owned) and its size; the actual length becomes the size.
    void SetPointer(BYTE* pBuffer, LONG length);
    // For allocators: back to an empty sample (no times, flags, media type; actual length = size).
    void ResetProperties();

    CMediaSample* Next() const { return m_pNext; }
    void SetNext(CMediaSample* next) { m_pNext = next; }

  protected:
    // Internal bit beside the AM_SAMPLE_* flags.
    static constexpr DWORD kMediaTimeValid = 0x80000000u;

    LPCTSTR m_pName;
    CBaseAllocator* const m_pAllocator;
    CMediaSample* m_pNext = nullptr;  // free-list link, owned by the allocator
    BYTE* m_pBuffer;
    LONG m_cbBuffer;
    LONG m_lActual;
    DWORD m_dwFlags = 0;  // AM_SAMPLE_* flags
    DWORD m_dwTypeSpecificFlags = 0;
    DWORD m_dwStreamId = AM_STREAM_MEDIA;
    REFERENCE_TIME m_Start = 0;
    REFERENCE_TIME m_End = 0;
    LONGLONG m_MediaStart = 0;
    LONGLONG m_MediaEnd = 0;
    AM_MEDIA_TYPE* m_pMediaType = nullptr;
    std::atomic<LONG> m_cRef{0};
};
