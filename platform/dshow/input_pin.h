// CBaseInputPin: an input pin with IMemInputPin. It offers a CMemAllocator of its own, records the
// allocator the upstream pin chose, checks each received sample against the pin's state and keeps
// the sample's properties for the subclass (SampleProps).
#pragma once

#include "platform/dshow/base_pin.h"

class CBaseInputPin : public CBasePin, public IMemInputPin {
  public:
    CBaseInputPin(LPCTSTR pObjectName, CBaseFilter* pFilter, CCritSec* pLock, HRESULT* phr,
                  LPCWSTR pName);
    ~CBaseInputPin() override;

    DECLARE_IUNKNOWN
    // May override to add interfaces; answers IMemInputPin besides CBasePin's.
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    // IMemInputPin.
    // May override. The allocator the upstream pin chose if it notified one, else a CMemAllocator
    // made on the first call; the caller owns the reference handed out.
    STDMETHODIMP GetAllocator(IMemAllocator** ppAllocator) override;
    // May override (call this to record it). The pin keeps a reference to pAllocator (the caller
    // keeps its own) until another is notified or the connection breaks.
    STDMETHODIMP NotifyAllocator(IMemAllocator* pAllocator, BOOL bReadOnly) override;
    // May override. Default E_NOTIMPL: no requirements.
    STDMETHODIMP GetAllocatorRequirements(ALLOCATOR_PROPERTIES* pProps) override;
    // Must be overridden to do the work, calling this first: it returns VFW_E_WRONG_STATE when the
    // filter is stopped, S_FALSE while flushing, VFW_E_RUNTIME_ERROR after a run-time error, and
    // VFW_E_INVALIDMEDIATYPE (with EC_ERRORABORT to the graph) for a sample whose attached type
    // CheckMediaType refuses; otherwise it fills SampleProps() and returns S_OK. The sample is
    // the caller's: AddRef it to keep it past the call.
    STDMETHODIMP Receive(IMediaSample* pSample) override;
    // Receive for each sample in turn, stopping at the first that is not S_OK.
    STDMETHODIMP ReceiveMultiple(IMediaSample** pSamples, LONG nSamples,
                                 LONG* nSamplesProcessed) override;
    // May override. Default S_OK: Receive may block.
    STDMETHODIMP ReceiveCanBlock() override;

    // IPin. Flushing: BeginFlush sets the flushing state (Receive refuses samples), EndFlush clears
    // it and any run-time error. Subclasses that pass the flush on override and call these.
    STDMETHODIMP BeginFlush() override;
    STDMETHODIMP EndFlush() override;

    // Hooks. BreakConnect releases the allocator; Inactive decommits it (so an upstream thread
    // waiting for a buffer wakes up) and clears the run-time error. Subclasses call these.
    HRESULT BreakConnect() override;
    HRESULT Inactive() override;

    // The properties of the sample being received (valid during Receive on the streaming thread).
    // pMediaType points at the sample's own type, valid while the sample is.
    AM_SAMPLE2_PROPERTIES* SampleProps() { return &m_SampleProps; }
    BOOL IsFlushing() const { return m_bFlushing; }
    BOOL IsReadOnly() const { return m_bReadOnly; }
    // The allocator in use (no reference added), null before one was chosen or made.
    IMemAllocator* Allocator() const { return m_pAllocator.Get(); }

  protected:
    // S_OK when samples may be received now; see Receive for the failures.
    HRESULT CheckStreaming();

    ComPtr<IMemAllocator> m_pAllocator;
    std::atomic<bool> m_bFlushing{false};
    BOOL m_bReadOnly = FALSE;
    AM_SAMPLE2_PROPERTIES m_SampleProps{};
};
