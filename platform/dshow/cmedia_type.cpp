/*
 * Manages media type descriptions whose format block and pUnk are owned by the value. The free
 * functions copy, free, allocate and delete raw AM_MEDIA_TYPE records with the COM task allocator.
 * CMediaType builds on them: every constructor starts from the same defaults, copies deep-copy the
 * format block and add a reference to pUnk, and the destructor frees both. It also offers format
 * buffer editing and the partial matching that pins use when agreeing on a connection type.
 */
#include "platform/dshow/cmedia_type.h"

#include <cstring>

#include "platform/com/task_mem.h"

HRESULT CopyMediaType(AM_MEDIA_TYPE* pmtTarget, const AM_MEDIA_TYPE* pmtSource) {
    if (!pmtTarget || !pmtSource) return E_POINTER;
    // Copying onto itself returns at once, because the struct copy below would otherwise lose
    // nothing but the format reset would drop the only pointer to the block.
    if (pmtTarget == pmtSource) return S_OK;
    *pmtTarget = *pmtSource;
    pmtTarget->cbFormat = 0;
    pmtTarget->pbFormat = nullptr;
    if (pmtSource->cbFormat != 0 && pmtSource->pbFormat) {
        auto* block = static_cast<BYTE*>(CoTaskMemAlloc(pmtSource->cbFormat));
        if (!block) {
            // On allocation failure pUnk is cleared, so the target holds no pUnk that lacks its
            // own reference.
            pmtTarget->pUnk = nullptr;
            return E_OUTOFMEMORY;
        }
        std::memcpy(block, pmtSource->pbFormat, pmtSource->cbFormat);
        pmtTarget->pbFormat = block;
        pmtTarget->cbFormat = pmtSource->cbFormat;
    }
    if (pmtTarget->pUnk) pmtTarget->pUnk->AddRef();
    return S_OK;
}

void FreeMediaType(AM_MEDIA_TYPE& mt) {
    // The format block and the pUnk reference are released; the struct itself stays allocated for
    // reuse.
    CoTaskMemFree(mt.pbFormat);
    mt.pbFormat = nullptr;
    mt.cbFormat = 0;
    if (mt.pUnk) {
        mt.pUnk->Release();
        mt.pUnk = nullptr;
    }
}

void DeleteMediaType(AM_MEDIA_TYPE* pmt) {
    if (!pmt) return;
    FreeMediaType(*pmt);
    // DeleteMediaType frees types allocated with CoTaskMemAlloc as whole structs, such as those
    // from CreateMediaType or from an enumerator's Next.
    CoTaskMemFree(pmt);
}

AM_MEDIA_TYPE* CreateMediaType(const AM_MEDIA_TYPE* pSrc) {
    if (!pSrc) return nullptr;
    auto* pmt = static_cast<AM_MEDIA_TYPE*>(CoTaskMemAlloc(sizeof(AM_MEDIA_TYPE)));
    if (!pmt) return nullptr;
    // When the deep copy fails, only the struct is freed, since CopyMediaType left no block or
    // reference in it.
    if (FAILED(CopyMediaType(pmt, pSrc))) {
        CoTaskMemFree(pmt);
        return nullptr;
    }
    return pmt;
}

namespace {

void SetDefaults(AM_MEDIA_TYPE& mt) {
    // The defaults are all zero except fixed-size samples with a sample size of 1.
    std::memset(&mt, 0, sizeof(mt));
    mt.bFixedSizeSamples = TRUE;
    mt.lSampleSize = 1;
}

}  // namespace

CMediaType::CMediaType() : AM_MEDIA_TYPE() {
    SetDefaults(*this);
}

CMediaType::CMediaType(const GUID* type) : CMediaType() {
    if (type) majortype = *type;
}

CMediaType::CMediaType(const AM_MEDIA_TYPE& rt, HRESULT* phr) : CMediaType() {
    const HRESULT hr = CopyMediaType(this, &rt);
    // A failed copy is reported only through phr when it is given; the object is still valid, with
    // null format and pUnk.
    if (FAILED(hr) && phr) *phr = hr;
}

// Copying goes through the AM_MEDIA_TYPE constructor, so the format block and pUnk are duplicated,
// not shared.
CMediaType::CMediaType(const CMediaType& rt) : CMediaType(static_cast<const AM_MEDIA_TYPE&>(rt)) {}

CMediaType::~CMediaType() {
    FreeMediaType(*this);
}

CMediaType& CMediaType::operator=(const AM_MEDIA_TYPE& rt) {
    Set(rt);
    return *this;
}

CMediaType& CMediaType::operator=(const CMediaType& rt) {
    Set(rt);
    return *this;
}

HRESULT CMediaType::Set(const AM_MEDIA_TYPE& rt) {
    // Without this self check, FreeMediaType would free the source's own block before copying it.
    if (&rt == this) return S_OK;
    FreeMediaType(*this);
    return CopyMediaType(this, &rt);
}

bool CMediaType::operator==(const CMediaType& rt) const {
    // Equality compares the three GUIDs and the format bytes only; sample size and the other
    // fields are ignored.
    if (majortype != rt.majortype || subtype != rt.subtype || formattype != rt.formattype)
        return false;
    const ULONG length = FormatLength();
    if (length != rt.FormatLength()) return false;
    return length == 0 || std::memcmp(pbFormat, rt.pbFormat, length) == 0;
}

void CMediaType::SetSampleSize(ULONG size) {
    // A size of 0 means variable-size samples rather than a fixed size of 0.
    if (size == 0) {
        SetVariableSize();
    } else {
        bFixedSizeSamples = TRUE;
        lSampleSize = size;
    }
}

BYTE* CMediaType::AllocFormatBuffer(ULONG length) {
    // A block of the same nonzero size is reused without zeroing, so its old bytes remain; any
    // other size gets a new zeroed block.
    if (length != 0 && pbFormat && cbFormat == length) return pbFormat;
    ResetFormatBuffer();
    if (length == 0) return nullptr;
    auto* block = static_cast<BYTE*>(CoTaskMemAlloc(length));
    if (!block) return nullptr;
    std::memset(block, 0, length);
    pbFormat = block;
    cbFormat = length;
    return block;
}

BYTE* CMediaType::ReallocFormatBuffer(ULONG length) {
    if (length == 0) {
        ResetFormatBuffer();
        return nullptr;
    }
    auto* block = static_cast<BYTE*>(CoTaskMemAlloc(length));
    // If the allocation fails, the old block is left in place and null is returned.
    if (!block) return nullptr;
    // The old bytes are kept up to the smaller size and the rest is zeroed. Growing from 8 to 12
    // bytes keeps 8 and zeroes 4; shrinking to 4 keeps 4.
    const ULONG kept = FormatLength() < length ? FormatLength() : length;
    if (kept) std::memcpy(block, pbFormat, kept);
    std::memset(block + kept, 0, length - kept);
    CoTaskMemFree(pbFormat);
    pbFormat = block;
    cbFormat = length;
    return block;
}

BOOL CMediaType::SetFormat(const BYTE* pFormat, ULONG length) {
    if (length == 0 || !pFormat) {
        ResetFormatBuffer();
        return TRUE;
    }
    if (pbFormat && cbFormat == length) {
        // memmove, not memcpy, because pFormat may overlap the current block of the same size.
        std::memmove(pbFormat, pFormat, length);
        return TRUE;
    }
    // pFormat may point into the current block, so copy before freeing it.
    auto* block = static_cast<BYTE*>(CoTaskMemAlloc(length));
    if (!block) return FALSE;
    std::memcpy(block, pFormat, length);
    CoTaskMemFree(pbFormat);
    pbFormat = block;
    cbFormat = length;
    return TRUE;
}

void CMediaType::ResetFormatBuffer() {
    CoTaskMemFree(pbFormat);
    pbFormat = nullptr;
    cbFormat = 0;
}

void CMediaType::InitMediaType() {
    FreeMediaType(*this);
    SetDefaults(*this);
}

BOOL CMediaType::MatchesPartial(const CMediaType* ppartial) const {
    // GUID_NULL in the partial type matches anything. For example, majortype set with subtype
    // GUID_NULL accepts any subtype of that majortype.
    if (ppartial->majortype != GUID_NULL && majortype != ppartial->majortype) return FALSE;
    if (ppartial->subtype != GUID_NULL && subtype != ppartial->subtype) return FALSE;
    // Once a formattype is named, the format block must match byte for byte with the same length.
    if (ppartial->formattype != GUID_NULL) {
        if (formattype != ppartial->formattype) return FALSE;
        const ULONG length = ppartial->FormatLength();
        if (length != FormatLength()) return FALSE;
        if (length && std::memcmp(pbFormat, ppartial->pbFormat, length) != 0) return FALSE;
    }
    return TRUE;
}

BOOL CMediaType::IsPartiallySpecified() const {
    // A type is partial if any of the three GUIDs is GUID_NULL; AgreeMediaType then enumerates
    // types instead of trying this one directly.
    return majortype == GUID_NULL || subtype == GUID_NULL || formattype == GUID_NULL;
}
