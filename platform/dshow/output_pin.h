// CBaseOutputPin: an output pin that delivers samples to a downstream IMemInputPin. At connection
// it agrees an allocator with the input pin: the input pin's own allocator first (its
// requirements, then DecideBufferSize, then NotifyAllocator), else a CMemAllocator of this pin's.
// Active commits the allocator and Inactive decommits it.
#pragma once

#include "platform/dshow/base_pin.h"

class CBaseOutputPin : public CBasePin {
  public:
    CBaseOutputPin(LPCTSTR pObjectName, CBaseFilter* pFilter, CCritSec* pLock, HRESULT* phr,
                   LPCWSTR pName);
    ~CBaseOutputPin() override;

    // Hooks.
    // May override (call this first). Besides the direction, the other pin must offer
    // IMemInputPin (VFW_E_NO_TRANSPORT otherwise), which the pin keeps while connected.
    HRESULT CheckConnect(IPin* pPin) override;
    // May override (call this). Agrees the allocator (DecideAllocator); its failure fails the
    // connection.
    HRESULT CompleteConnect(IPin* pReceivePin) override;
    // May override (call this). Decommits and releases the allocator and the input pin.
    HRESULT BreakConnect() override;
    // May override (call these). Commit / decommit the agreed allocator (VFW_E_NO_ALLOCATOR
    // without one).
    HRESULT Active() override;
    HRESULT Inactive() override;

    // Must override: set the buffer count and size on pAlloc (SetProperties) from pProp, which
    // holds the input pin's requirements (or zeros, with cbAlign 1); fail when what the allocator
    // grants is not enough.
    virtual HRESULT DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pProp) = 0;
    // May override: choose the allocator as described above; *ppAlloc receives it with a reference
    // the pin keeps.
    virtual HRESULT DecideAllocator(IMemInputPin* pPin, IMemAllocator** ppAlloc);
    // May override: this pin's own allocator, a new CMemAllocator with one reference (the
    // caller's).
    virtual HRESULT InitAllocator(IMemAllocator** ppAlloc);

    // Services for the filter's streaming thread.
    // An empty sample of the agreed allocator (the caller owns its reference); times and flags are
    // passed to GetBuffer. E_NOINTERFACE before an allocator was agreed.
    virtual HRESULT GetDeliveryBuffer(IMediaSample** ppSample, REFERENCE_TIME* pStartTime,
                                      REFERENCE_TIME* pEndTime, DWORD dwFlags);
    // The downstream pin's Receive result; VFW_E_NOT_CONNECTED when unconnected. The caller keeps
    // its reference to the sample.
    virtual HRESULT Deliver(IMediaSample* pSample);
    // These pass the call to the connected pin (VFW_E_NOT_CONNECTED when unconnected).
    virtual HRESULT DeliverEndOfStream();
    virtual HRESULT DeliverBeginFlush();
    virtual HRESULT DeliverEndFlush();
    virtual HRESULT DeliverNewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate);

    // IPin calls that only make sense on an input pin: E_UNEXPECTED.
    STDMETHODIMP EndOfStream() override;
    STDMETHODIMP BeginFlush() override;
    STDMETHODIMP EndFlush() override;

    // The agreed allocator and the connected input pin (no reference added; null when none).
    IMemAllocator* Allocator() const { return m_pAllocator.Get(); }
    IMemInputPin* InputPin() const { return m_pInputPin.Get(); }

  protected:
    ComPtr<IMemAllocator> m_pAllocator;
    ComPtr<IMemInputPin> m_pInputPin;
};
