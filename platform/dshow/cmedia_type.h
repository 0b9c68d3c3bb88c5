// CMediaType and the helpers that copy and free AM_MEDIA_TYPE structures. Every format block here
// is allocated with CoTaskMemAlloc, so types can be handed between objects and freed by either.
//
// Types from peers are outside input: a copy never reads more than cbFormat bytes of a format
// block, and a null pbFormat with a non-zero cbFormat is taken as no block at all.
#pragma once

#include "platform/dshow/media_type.h"
#include "platform/win32/guid.h"
#include "platform/win32/hresult.h"

// Deep copy of source into target (whose previous contents are overwritten, not freed): the format
// block is duplicated and pUnk gains a reference. E_OUTOFMEMORY leaves target without a block.
HRESULT CopyMediaType(AM_MEDIA_TYPE* pmtTarget, const AM_MEDIA_TYPE* pmtSource);
// Frees the format block and releases pUnk; the structure itself stays (its block fields zeroed).
void FreeMediaType(AM_MEDIA_TYPE& mt);
// FreeMediaType, then frees the structure itself (allocated with CoTaskMemAlloc). Accepts null.
void DeleteMediaType(AM_MEDIA_TYPE* pmt);
// A CoTaskMemAlloc'd deep copy the caller frees with DeleteMediaType; null when out of memory or
// pSrc is null.
AM_MEDIA_TYPE* CreateMediaType(const AM_MEDIA_TYPE* pSrc);

class CMediaType : public AM_MEDIA_TYPE {
  public:
    // All zero, except bFixedSizeSamples TRUE and lSampleSize 1.
    CMediaType();
    explicit CMediaType(const GUID* majortype);
    // Deep copies; phr (when not null) receives E_OUTOFMEMORY if the format block could not be
    // copied, else is left untouched.
    CMediaType(const AM_MEDIA_TYPE& rt, HRESULT* phr = nullptr);
    CMediaType(const CMediaType& rt);
    ~CMediaType();

    CMediaType& operator=(const AM_MEDIA_TYPE& rt);
    CMediaType& operator=(const CMediaType& rt);
    // Same major type, subtype, format type and format block bytes.
    bool operator==(const CMediaType& rt) const;
    bool operator!=(const CMediaType& rt) const { return !(*this == rt); }

    // Replace this type with a deep copy of rt.
    HRESULT Set(const AM_MEDIA_TYPE& rt);

    // A major type has been set.
    BOOL IsValid() const { return majortype != GUID_NULL; }

    const GUID* Type() const { return &majortype; }
    void SetType(const GUID* type) { majortype = *type; }
    const GUID* Subtype() const { return &subtype; }
    void SetSubtype(const GUID* type) { subtype = *type; }
    const GUID* FormatType() const { return &formattype; }
    void SetFormatType(const GUID* type) { formattype = *type; }

    BOOL IsFixedSize() const { return bFixedSizeSamples; }
    BOOL IsTemporalCompressed() const { return bTemporalCompression; }
    ULONG GetSampleSize() const { return IsFixedSize() ? lSampleSize : 0; }
    void SetSampleSize(ULONG size);
    void SetVariableSize() { bFixedSizeSamples = FALSE; }
    void SetTemporalCompression(BOOL compressed) { bTemporalCompression = compressed; }

    // The format block and its length; null and 0 when there is none (or pbFormat was null).
    BYTE* Format() const { return pbFormat && cbFormat ? pbFormat : nullptr; }
    ULONG FormatLength() const { return pbFormat ? cbFormat : 0; }

    // A zeroed block of `length` bytes, or the current block unchanged when it already has exactly
    // that length. Null when out of memory (the old block is then gone).
    BYTE* AllocFormatBuffer(ULONG length);
    // Resize keeping the leading bytes; new bytes are zero. Null when out of memory (old block
    // kept).
    BYTE* ReallocFormatBuffer(ULONG length);
    // Copy `length` bytes from pFormat as the format block (length 0 frees it).
    BOOL SetFormat(const BYTE* pFormat, ULONG length);
    void ResetFormatBuffer();

    // Back to the default state of the constructor, freeing the format block.
    void InitMediaType();

    // True when every field the partial type specifies (non-null GUIDs, a format block when it has
    // a format type) matches this type.
    BOOL MatchesPartial(const CMediaType* ppartial) const;
    // True when the major type, subtype or format type is GUID_NULL.
    BOOL IsPartiallySpecified() const;
};
