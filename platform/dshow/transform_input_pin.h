// CTransformInputPin: the input pin of a CTransformFilter (id "In"). It asks the filter whether a
// type is acceptable (CheckInputType, and CheckTransform against the output type when the output
// is connected), tells it the type that was set, holds m_csReceive around each sample and passes
// samples, end of stream, flushes and segments to the filter.
#pragma once

#include "platform/dshow/input_pin.h"

class CTransformFilter;

class CTransformInputPin : public CBaseInputPin {
  public:
    CTransformInputPin(LPCTSTR pObjectName, CTransformFilter* pTransformFilter, HRESULT* phr,
                       LPCWSTR pName);
    ~CTransformInputPin() override;

    // "In".
    STDMETHODIMP QueryId(LPWSTR* Id) override;

    HRESULT CheckConnect(IPin* pPin) override;
    HRESULT BreakConnect() override;
    HRESULT CompleteConnect(IPin* pReceivePin) override;
    HRESULT CheckMediaType(const CMediaType* pmt) override;
    // Stores the type, then the filter's SetMediaType(PINDIR_INPUT); returns the filter's result.
    HRESULT SetMediaType(const CMediaType* pmt) override;

    // Holds m_csReceive; the base checks, then the filter's Receive.
    STDMETHODIMP Receive(IMediaSample* pSample) override;
    STDMETHODIMP EndOfStream() override;
    STDMETHODIMP BeginFlush() override;
    STDMETHODIMP EndFlush() override;
    STDMETHODIMP NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate) override;

  protected:
    friend class CTransformOutputPin;  // passes quality messages upstream through this pin

    // Also VFW_E_NOT_CONNECTED while the output pin is unconnected: there is nowhere to deliver.
    HRESULT CheckStreaming();

    CTransformFilter* const m_pTransformFilter;
};
