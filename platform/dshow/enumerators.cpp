/*
 * Implements the two enumerators. Each records its owner's version when it is created, reset or
 * cloned, and Next, Skip and Clone first compare it with the owner's current version, failing with
 * VFW_E_ENUM_OUT_OF_SYNC when they differ. CEnumPins walks the filter's pin indices from 0 up to
 * GetPinCount. CEnumMediaTypes asks the pin for types by index until GetMediaType stops returning
 * S_OK. Clone passes itself to Create, so the copy continues from the same position and version.
 */
#include "platform/dshow/enumerators.h"

#include <new>

#include "platform/dshow/base_filter.h"
#include "platform/dshow/base_pin.h"

// The nothrow allocation makes out-of-memory return null instead of throwing; the one reference
// added here belongs to the caller.
CEnumPins* CEnumPins::Create(CBaseFilter* pFilter, const CEnumPins* pOther) {
    auto* enumerator = new (std::nothrow) CEnumPins(pFilter, pOther);
    if (enumerator) enumerator->NonDelegatingAddRef();
    return enumerator;
}

CEnumPins::CEnumPins(CBaseFilter* pFilter, const CEnumPins* pOther)
    : CUnknown(NAME("CEnumPins"), nullptr),
      m_pFilter(pFilter),  // a reference of its own
      m_version(pFilter->GetPinVersion()) {
    // Taking the source's version as well as its position keeps a clone in step with its source
    // rather than with the filter's latest pin set.
    if (pOther) {
        m_position = pOther->m_position;
        m_version = pOther->m_version;
    }
}

CEnumPins::~CEnumPins() = default;

STDMETHODIMP CEnumPins::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (riid == IID_IEnumPins) return GetInterface(static_cast<IEnumPins*>(this), ppv);
    return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

bool CEnumPins::OutOfSync() const {
    return m_version != m_pFilter->GetPinVersion();
}

// When pcFetched is null, only one pin may be requested, because the caller could not otherwise
// learn how many came back. Example: with 3 pins at position 2, Next(2) hands out pin 2, moves to
// position 3 and returns S_FALSE with fetched 1.
STDMETHODIMP CEnumPins::Next(ULONG cPins, IPin** ppPins, ULONG* pcFetched) {
    if (!ppPins) return E_POINTER;
    if (!pcFetched && cPins != 1) return E_INVALIDARG;
    if (pcFetched) *pcFetched = 0;
    if (OutOfSync()) return VFW_E_ENUM_OUT_OF_SYNC;
    ULONG fetched = 0;
    const int count = m_pFilter->GetPinCount();
    while (fetched < cPins && m_position < count) {
        // The position advances even when GetPin returns null, so a missing pin is skipped rather
        // than retried.
        CBasePin* pin = m_pFilter->GetPin(m_position++);
        if (!pin) continue;
        pin->AddRef();
        ppPins[fetched++] = pin;
    }
    if (pcFetched) *pcFetched = fetched;
    return fetched == cPins ? S_OK : S_FALSE;
}

STDMETHODIMP CEnumPins::Skip(ULONG cPins) {
    if (OutOfSync()) return VFW_E_ENUM_OUT_OF_SYNC;
    // Example: 4 pins at position 1, Skip(5): left is 3, the position becomes 4 and the result is
    // S_FALSE.
    const ULONG left = static_cast<ULONG>(m_pFilter->GetPinCount() - m_position);
    if (cPins > left) {
        m_position += static_cast<int>(left);
        return S_FALSE;
    }
    m_position += static_cast<int>(cPins);
    return S_OK;
}

// This is the way back from VFW_E_ENUM_OUT_OF_SYNC: it rewinds and adopts the owner's current
// version.
STDMETHODIMP CEnumPins::Reset() {
    m_position = 0;
    m_version = m_pFilter->GetPinVersion();
    return S_OK;
}

STDMETHODIMP CEnumPins::Clone(IEnumPins** ppEnum) {
    if (!ppEnum) return E_POINTER;
    if (OutOfSync()) {
        *ppEnum = nullptr;
        return VFW_E_ENUM_OUT_OF_SYNC;
    }
    *ppEnum = Create(m_pFilter.Get(), this);
    return *ppEnum ? S_OK : E_OUTOFMEMORY;
}

CEnumMediaTypes* CEnumMediaTypes::Create(CBasePin* pPin, const CEnumMediaTypes* pOther) {
    auto* enumerator = new (std::nothrow) CEnumMediaTypes(pPin, pOther);
    if (enumerator) enumerator->NonDelegatingAddRef();
    return enumerator;
}

CEnumMediaTypes::CEnumMediaTypes(CBasePin* pPin, const CEnumMediaTypes* pOther)
    : CUnknown(NAME("CEnumMediaTypes"), nullptr),
      m_pPin(pPin),
      m_version(pPin->GetMediaTypeVersion()) {
    if (pOther) {
        m_position = pOther->m_position;
        m_version = pOther->m_version;
    }
}

CEnumMediaTypes::~CEnumMediaTypes() = default;

STDMETHODIMP CEnumMediaTypes::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (riid == IID_IEnumMediaTypes) return GetInterface(static_cast<IEnumMediaTypes*>(this), ppv);
    return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

bool CEnumMediaTypes::OutOfSync() const {
    return m_version != m_pPin->GetMediaTypeVersion();
}

STDMETHODIMP CEnumMediaTypes::Next(ULONG cMediaTypes, AM_MEDIA_TYPE** ppMediaTypes,
                                   ULONG* pcFetched) {
    if (!ppMediaTypes) return E_POINTER;
    if (!pcFetched && cMediaTypes != 1) return E_INVALIDARG;
    if (pcFetched) *pcFetched = 0;
    if (OutOfSync()) return VFW_E_ENUM_OUT_OF_SYNC;
    ULONG fetched = 0;
    while (fetched < cMediaTypes) {
        CMediaType type;
        // Any result other than S_OK ends the enumeration at this index.
        if (m_pPin->GetMediaType(m_position, &type) != S_OK) break;
        AM_MEDIA_TYPE* copy = CreateMediaType(&type);
        if (!copy) break;
        ppMediaTypes[fetched++] = copy;
        // The position advances only after a copy succeeded, so an out-of-memory stop leaves the
        // same type to be fetched by the next call.
        ++m_position;
    }
    if (pcFetched) *pcFetched = fetched;
    return fetched == cMediaTypes ? S_OK : S_FALSE;
}

STDMETHODIMP CEnumMediaTypes::Skip(ULONG cMediaTypes) {
    if (OutOfSync()) return VFW_E_ENUM_OUT_OF_SYNC;
    // With no count to compare against, Skip probes each index through GetMediaType and discards
    // the type. It returns S_FALSE at the first index the pin does not supply, with the position
    // left there.
    for (ULONG i = 0; i < cMediaTypes; ++i) {
        CMediaType type;
        if (m_pPin->GetMediaType(m_position, &type) != S_OK) return S_FALSE;
        ++m_position;
    }
    return S_OK;
}

STDMETHODIMP CEnumMediaTypes::Reset() {
    m_position = 0;
    m_version = m_pPin->GetMediaTypeVersion();
    return S_OK;
}

STDMETHODIMP CEnumMediaTypes::Clone(IEnumMediaTypes** ppEnum) {
    if (!ppEnum) return E_POINTER;
    if (OutOfSync()) {
        *ppEnum = nullptr;
        return VFW_E_ENUM_OUT_OF_SYNC;
    }
    *ppEnum = Create(m_pPin.Get(), this);
    return *ppEnum ? S_OK : E_OUTOFMEMORY;
}
