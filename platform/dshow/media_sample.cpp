/*
 * Implements a media sample that describes a data area it does not own and goes back to its
 * allocator, not to delete, when its reference count drops to zero. Times, flags, stream id and an
 * optional media type live in members that the individual IMediaSample getters and setters read
 * and write. IMediaSample2's GetProperties and SetProperties move the same members in one block.
 * SetProperties reads the current values through GetProperties first, so a short block changes
 * only the fields it covers. Allocators use SetPointer and ResetProperties to reuse a sample
 * between buffers.
 */
#include "platform/dshow/media_sample.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "platform/dshow/allocator.h"
#include "platform/dshow/cmedia_type.h"

CMediaSample::CMediaSample(LPCTSTR pName, CBaseAllocator* pAllocator, HRESULT* phr, BYTE* pBuffer,
                           LONG length)
    : m_pName(pName),
      m_pAllocator(pAllocator),
      m_pBuffer(pBuffer),
      m_cbBuffer(length),
      m_lActual(length) {
    // Only a missing allocator fails; a null buffer and zero length are accepted, for an allocator
    // to supply later through SetPointer.
    if (!pAllocator && phr) *phr = E_POINTER;
}

CMediaSample::~CMediaSample() {
    // The attached type is the sample's own copy, made by SetMediaType, so it is freed here and
    // never by the caller.
    DeleteMediaType(m_pMediaType);
}

STDMETHODIMP CMediaSample::QueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IMediaSample || riid == IID_IMediaSample2) {
        *ppv = static_cast<IMediaSample2*>(this);
        AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) CMediaSample::AddRef() {
    // The count starts at 0, so the sample is counted only from the first AddRef made on it.
    return static_cast<ULONG>(++m_cRef);
}

STDMETHODIMP_(ULONG) CMediaSample::Release() {
    const LONG remaining = --m_cRef;
    if (remaining == 0) {
        // Back to the allocator, which may delete this sample (and itself): touch nothing after.
        ResetProperties();
        m_pAllocator->ReleaseBuffer(this);
        return 0;
    }
    return static_cast<ULONG>(remaining);
}

void CMediaSample::SetPointer(BYTE* pBuffer, LONG length) {
    m_pBuffer = pBuffer;
    m_cbBuffer = length;
    m_lActual = length;
}

void CMediaSample::ResetProperties() {
    m_dwFlags = 0;
    m_dwTypeSpecificFlags = 0;
    m_dwStreamId = AM_STREAM_MEDIA;
    // Clearing m_dwFlags also drops kMediaTimeValid and the time bits, so GetTime and GetMediaTime
    // report unset even though m_Start and the other time values keep their old numbers.
    m_lActual = m_cbBuffer;
    DeleteMediaType(m_pMediaType);
    m_pMediaType = nullptr;
}

STDMETHODIMP CMediaSample::GetPointer(BYTE** ppBuffer) {
    if (!ppBuffer) return E_POINTER;
    *ppBuffer = m_pBuffer;
    return S_OK;
}

STDMETHODIMP_(LONG) CMediaSample::GetSize() {
    return m_cbBuffer;
}

STDMETHODIMP CMediaSample::GetTime(REFERENCE_TIME* pTimeStart, REFERENCE_TIME* pTimeEnd) {
    if (!pTimeStart || !pTimeEnd) return E_POINTER;
    if (!(m_dwFlags & AM_SAMPLE_TIMEVALID)) return VFW_E_SAMPLE_TIME_NOT_SET;
    *pTimeStart = m_Start;
    if (!(m_dwFlags & AM_SAMPLE_STOPVALID)) {
        *pTimeEnd = m_Start + 1;
        return VFW_S_NO_STOP_TIME;
    }
    *pTimeEnd = m_End;
    return S_OK;
}

STDMETHODIMP CMediaSample::SetTime(REFERENCE_TIME* pTimeStart, REFERENCE_TIME* pTimeEnd) {
    if (!pTimeStart) {
        m_dwFlags &= ~(AM_SAMPLE_TIMEVALID | AM_SAMPLE_STOPVALID);
        return S_OK;
    }
    m_Start = *pTimeStart;
    m_dwFlags |= AM_SAMPLE_TIMEVALID;
    if (pTimeEnd) {
        m_End = *pTimeEnd;
        m_dwFlags |= AM_SAMPLE_STOPVALID;
    } else {
        m_dwFlags &= ~AM_SAMPLE_STOPVALID;
    }
    return S_OK;
}

namespace {

HRESULT FlagResult(DWORD flags, DWORD flag) {
    // A clear flag gives S_FALSE, a success code, so SUCCEEDED holds either way and callers must
    // compare with S_OK.
    return (flags & flag) ? S_OK : S_FALSE;
}

void SetFlag(DWORD& flags, DWORD flag, BOOL on) {
    if (on)
        flags |= flag;
    else
        flags &= ~flag;
}

}  // namespace

STDMETHODIMP CMediaSample::IsSyncPoint() {
    return FlagResult(m_dwFlags, AM_SAMPLE_SPLICEPOINT);
}

STDMETHODIMP CMediaSample::SetSyncPoint(BOOL bIsSyncPoint) {
    SetFlag(m_dwFlags, AM_SAMPLE_SPLICEPOINT, bIsSyncPoint);
    return S_OK;
}

STDMETHODIMP CMediaSample::IsPreroll() {
    return FlagResult(m_dwFlags, AM_SAMPLE_PREROLL);
}

STDMETHODIMP CMediaSample::SetPreroll(BOOL bIsPreroll) {
    SetFlag(m_dwFlags, AM_SAMPLE_PREROLL, bIsPreroll);
    return S_OK;
}

STDMETHODIMP CMediaSample::IsDiscontinuity() {
    return FlagResult(m_dwFlags, AM_SAMPLE_DATADISCONTINUITY);
}

STDMETHODIMP CMediaSample::SetDiscontinuity(BOOL bDiscontinuity) {
    SetFlag(m_dwFlags, AM_SAMPLE_DATADISCONTINUITY, bDiscontinuity);
    return S_OK;
}

STDMETHODIMP_(LONG) CMediaSample::GetActualDataLength() {
    return m_lActual;
}

STDMETHODIMP CMediaSample::SetActualDataLength(LONG length) {
    // For a 4096-byte buffer, 0 through 4096 are accepted and 4097 or -1 are refused, leaving the
    // old length.
    if (length < 0 || length > m_cbBuffer) return VFW_E_BUFFER_OVERFLOW;
    m_lActual = length;
    return S_OK;
}

STDMETHODIMP CMediaSample::GetMediaType(AM_MEDIA_TYPE** ppMediaType) {
    if (!ppMediaType) return E_POINTER;
    *ppMediaType = nullptr;
    if (!m_pMediaType) return S_FALSE;
    *ppMediaType = CreateMediaType(m_pMediaType);
    return *ppMediaType ? S_OK : E_OUTOFMEMORY;
}

STDMETHODIMP CMediaSample::SetMediaType(AM_MEDIA_TYPE* pMediaType) {
    // Passing the attached type back keeps it untouched, without a new copy and without changing
    // the type-changed flag.
    if (pMediaType == m_pMediaType && pMediaType) return S_OK;
    AM_MEDIA_TYPE* copy = nullptr;
    if (pMediaType) {
        // The copy is made before the old type is freed, so on E_OUTOFMEMORY the sample keeps its
        // previous type.
        copy = CreateMediaType(pMediaType);
        if (!copy) return E_OUTOFMEMORY;
    }
    DeleteMediaType(m_pMediaType);
    m_pMediaType = copy;
    // Detaching with null also clears the type-changed flag.
    SetFlag(m_dwFlags, AM_SAMPLE_TYPECHANGED, copy != nullptr);
    return S_OK;
}

STDMETHODIMP CMediaSample::GetMediaTime(LONGLONG* pTimeStart, LONGLONG* pTimeEnd) {
    if (!pTimeStart || !pTimeEnd) return E_POINTER;
    if (!(m_dwFlags & kMediaTimeValid)) return VFW_E_MEDIA_TIME_NOT_SET;
    *pTimeStart = m_MediaStart;
    *pTimeEnd = m_MediaEnd;
    return S_OK;
}

STDMETHODIMP CMediaSample::SetMediaTime(LONGLONG* pTimeStart, LONGLONG* pTimeEnd) {
    if (!pTimeStart) {
        m_dwFlags &= ~kMediaTimeValid;
        return S_OK;
    }
    // Unlike SetTime, a start without an end is refused rather than taken as start only.
    if (!pTimeEnd) return E_POINTER;
    m_MediaStart = *pTimeStart;
    m_MediaEnd = *pTimeEnd;
    m_dwFlags |= kMediaTimeValid;
    return S_OK;
}

STDMETHODIMP CMediaSample::GetProperties(DWORD cbProperties, BYTE* pbProperties) {
    if (cbProperties == 0) return S_OK;
    if (!pbProperties) return E_POINTER;
    AM_SAMPLE2_PROPERTIES props{};
    // Only a prefix is copied: a cbProperties of 8 fills cbData and dwTypeSpecificFlags alone, and
    // anything above sizeof(props) is cut to sizeof(props).
    props.cbData = std::min<DWORD>(cbProperties, sizeof(props));
    props.dwTypeSpecificFlags = m_dwTypeSpecificFlags;
    // The internal media-time bit is stripped, so callers see only AM_SAMPLE_* flags.
    props.dwSampleFlags = m_dwFlags & ~kMediaTimeValid;
    props.lActual = m_lActual;
    props.tStart = m_Start;
    props.tStop = m_End;
    props.dwStreamId = m_dwStreamId;
    props.pMediaType = m_pMediaType;
    props.pbBuffer = m_pBuffer;
    props.cbBuffer = m_cbBuffer;
    std::memcpy(pbProperties, &props, props.cbData);
    return S_OK;
}

STDMETHODIMP CMediaSample::SetProperties(DWORD cbProperties, const BYTE* pbProperties) {
    if (cbProperties == 0) return S_OK;
    if (!pbProperties) return E_POINTER;
    if (cbProperties > sizeof(AM_SAMPLE2_PROPERTIES)) return E_INVALIDARG;
    // Start from the current values so that fields the caller did not cover stay as they are.
    AM_SAMPLE2_PROPERTIES props{};
    // With a short block, for example 8 bytes, only cbData and dwTypeSpecificFlags are
    // overwritten. The buffer fields keep the sample's own values, so the checks below pass.
    GetProperties(sizeof(props), reinterpret_cast<BYTE*>(&props));
    std::memcpy(&props, pbProperties, cbProperties);
    // The data area cannot be changed this way; only SetPointer moves it.
    if (props.pbBuffer != m_pBuffer || props.cbBuffer != m_cbBuffer) return E_INVALIDARG;
    if (props.lActual < 0 || props.lActual > m_cbBuffer) return VFW_E_BUFFER_OVERFLOW;
    // A different pointer, including null, goes through SetMediaType, which copies it or detaches
    // the current type.
    if (props.pMediaType != m_pMediaType) {
        const HRESULT hr = SetMediaType(props.pMediaType);
        if (FAILED(hr)) return hr;
    }
    // The media-time bit is kept from the sample, not from the caller, because GetProperties never
    // reports it.
    const DWORD mediaTime = m_dwFlags & kMediaTimeValid;
    m_dwTypeSpecificFlags = props.dwTypeSpecificFlags;
    m_dwFlags = (props.dwSampleFlags & ~kMediaTimeValid) | mediaTime;
    // Any attached type forces the type-changed flag back on, even if the caller's flags cleared
    // it.
    if (m_pMediaType) m_dwFlags |= AM_SAMPLE_TYPECHANGED;
    m_lActual = props.lActual;
    m_Start = props.tStart;
    m_End = props.tStop;
    m_dwStreamId = props.dwStreamId;
    return S_OK;
}
