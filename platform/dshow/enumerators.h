// CEnumPins and CEnumMediaTypes: enumerators over a filter's pins and a pin's preferred types.
// Each holds a reference to what it enumerates and notices (VFW_E_ENUM_OUT_OF_SYNC) when the pins
// or types changed since it was made or last reset.
#pragma once

#include "platform/com/com_ptr.h"
#include "platform/com/cunknown.h"
#include "platform/dshow/interfaces.h"

class CBaseFilter;
class CBasePin;

class CEnumPins : public CUnknown, public IEnumPins {
  public:
    // A new enumerator at the start (or a copy of pOther's position) with one reference owned by
    // the caller; null when out of memory.
    static CEnumPins* Create(CBaseFilter* pFilter, const CEnumPins* pOther = nullptr);

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    // Each pin handed out carries a reference the caller releases. S_FALSE when fewer than cPins
    // were left; pcFetched may be null only when cPins is 1.
    STDMETHODIMP Next(ULONG cPins, IPin** ppPins, ULONG* pcFetched) override;
    STDMETHODIMP Skip(ULONG cPins) override;
    STDMETHODIMP Reset() override;
    STDMETHODIMP Clone(IEnumPins** ppEnum) override;

  private:
    CEnumPins(CBaseFilter* pFilter, const CEnumPins* pOther);
    ~CEnumPins() override;
    bool OutOfSync() const;

    const ComPtr<CBaseFilter> m_pFilter;
    int m_position = 0;
    LONG m_version;
};

class CEnumMediaTypes : public CUnknown, public IEnumMediaTypes {
  public:
    // As CEnumPins::Create, over pPin's GetMediaType.
    static CEnumMediaTypes* Create(CBasePin* pPin, const CEnumMediaTypes* pOther = nullptr);

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    // Each type handed out is the caller's to free with DeleteMediaType.
    STDMETHODIMP Next(ULONG cMediaTypes, AM_MEDIA_TYPE** ppMediaTypes, ULONG* pcFetched) override;
    STDMETHODIMP Skip(ULONG cMediaTypes) override;
    STDMETHODIMP Reset() override;
    STDMETHODIMP Clone(IEnumMediaTypes** ppEnum) override;

  private:
    CEnumMediaTypes(CBasePin* pPin, const CEnumMediaTypes* pOther);
    ~CEnumMediaTypes() override;
    bool OutOfSync() const;

    const ComPtr<CBasePin> m_pPin;
    int m_position = 0;
    LONG m_version;
};
