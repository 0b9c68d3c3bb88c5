// CTransformOutputPin: the output pin of a CTransformFilter (id "Out"). It proposes the filter's
// types while the input is connected, checks types with CheckTransform against the input type,
// lets the filter size the downstream buffers and passes quality messages to AlterQuality.
#pragma once

#include "platform/dshow/output_pin.h"

class CTransformFilter;

class CTransformOutputPin : public CBaseOutputPin {
  public:
    CTransformOutputPin(LPCTSTR pObjectName, CTransformFilter* pTransformFilter, HRESULT* phr,
                        LPCWSTR pName);
    ~CTransformOutputPin() override;

    // "Out".
    STDMETHODIMP QueryId(LPWSTR* Id) override;

    HRESULT CheckConnect(IPin* pPin) override;
    HRESULT BreakConnect() override;
    // The filter's CompleteConnect first, then the allocator is agreed.
    HRESULT CompleteConnect(IPin* pReceivePin) override;
    // E_INVALIDARG while the input pin is unconnected; otherwise the filter's CheckTransform.
    HRESULT CheckMediaType(const CMediaType* pmt) override;
    // Stores the type, then the filter's SetMediaType(PINDIR_OUTPUT); returns the filter's result.
    HRESULT SetMediaType(const CMediaType* pmt) override;
    // The filter's types while the input pin is connected, else none (VFW_S_NO_MORE_ITEMS).
    HRESULT GetMediaType(int iPosition, CMediaType* pMediaType) override;
    HRESULT DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pProp) override;

    // IQualityControl: the filter's AlterQuality; on S_FALSE the message goes upstream (to the
    // input pin's quality sink, else to the pin connected to the input).
    STDMETHODIMP Notify(IBaseFilter* pSender, Quality q) override;

  protected:
    CTransformFilter* const m_pTransformFilter;
};
