// CTransformFilter: a filter with one input pin and one output pin that turns each input sample
// into an output sample. The pins (CTransformInputPin, CTransformOutputPin) route their type
// checks, media types, buffer sizing, connection hooks, samples and stream notifications to the
// filter's virtuals below; a subclass supplies the type checks, the proposed types, the buffer
// sizes and the transform itself.
//
// Locks: m_csFilter is the filter lock and the pins' lock (state changes, connections);
// m_csReceive is held by the input pin around each received sample and by Pause/Stop around
// StartStreaming/StopStreaming, so streaming never starts or stops in the middle of a sample.
// Order: m_csFilter before m_csReceive.
#pragma once

#include <memory>

#include "platform/com/critical_section.h"
#include "platform/dshow/base_filter.h"
#include "platform/dshow/cmedia_type.h"
#include "platform/dshow/interfaces.h"

class CTransformInputPin;
class CTransformOutputPin;

class CTransformFilter : public CBaseFilter {
  public:
    CTransformFilter(LPCTSTR pName, LPUNKNOWN pUnk, REFCLSID clsid);
    // The pins go first (input, then output), while the filter's locks still exist.
    ~CTransformFilter() override;

    // May override. 2.
    int GetPinCount() override;
    // May override. 0 the input pin, 1 the output pin, anything else null; no reference added.
    // Creates the default pins on first use when a subclass has not made its own.
    CBasePin* GetPin(int n) override;

    // Virtuals in slot order after CBaseFilter's.

    // May override: fill pOut from pIn. The default is E_UNEXPECTED (a subclass that replaces
    // Receive never needs it). S_FALSE skips the sample (nothing is delivered).
    virtual HRESULT Transform(IMediaSample* pIn, IMediaSample* pOut);
    // Must override: S_OK when the input pin may carry mtIn.
    virtual HRESULT CheckInputType(const CMediaType* mtIn) = 0;
    // Must override: S_OK when mtOut may be produced from mtIn.
    virtual HRESULT CheckTransform(const CMediaType* mtIn, const CMediaType* mtOut) = 0;
    // Must override: size the downstream allocator's buffers (pAlloc->SetProperties) for the
    // output pin's type; pProp holds the downstream pin's requirements.
    virtual HRESULT DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pProp) = 0;
    // Must override: the output pin's proposed types (S_OK, VFW_S_NO_MORE_ITEMS past the last,
    // E_INVALIDARG below 0). Called only while the input pin is connected.
    virtual HRESULT GetMediaType(int iPosition, CMediaType* pMediaType) = 0;
    // May override. Called by Pause from stopped (both pins connected) and by Stop (after both
    // pins were made inactive), holding m_csFilter and m_csReceive. Defaults: S_OK.
    virtual HRESULT StartStreaming();
    virtual HRESULT StopStreaming();
    // May override: a quality message from downstream. S_FALSE (the default) passes it upstream.
    virtual HRESULT AlterQuality(Quality q);
    // May override (call this). A pin's media type was set; default S_OK.
    virtual HRESULT SetMediaType(PIN_DIRECTION direction, const CMediaType* pmt);
    // May override. Connection hooks of the pin of `direction`, called before the pin's own;
    // pPin/pReceivePin is the other pin (not counted). Defaults: S_OK.
    virtual HRESULT CheckConnect(PIN_DIRECTION direction, IPin* pPin);
    virtual HRESULT BreakConnect(PIN_DIRECTION direction);
    virtual HRESULT CompleteConnect(PIN_DIRECTION direction, IPin* pReceivePin);
    // May override. One sample that passed the input pin's checks, with m_csReceive held. The
    // default obtains an output buffer, copies the sample's times and flags, calls Transform and
    // delivers the result; samples of other streams than media go downstream unchanged.
    virtual HRESULT Receive(IMediaSample* pSample);
    // May override. Defaults pass the call on through the output pin.
    virtual HRESULT EndOfStream();
    virtual HRESULT BeginFlush();
    virtual HRESULT EndFlush();
    virtual HRESULT NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate);

    // IMediaFilter. Stop makes the input pin inactive first (a waiting upstream GetBuffer fails),
    // then waits for a sample in progress (m_csReceive) before the output goes inactive and
    // StopStreaming runs. Pause from stopped calls StartStreaming first.
    STDMETHODIMP Stop() override;
    STDMETHODIMP Pause() override;

  protected:
    friend class CTransformInputPin;
    friend class CTransformOutputPin;

    CCritSec m_csFilter;
    CCritSec m_csReceive;
    // Owned; created by the subclass's constructor or by GetPin on first use. A pin's reference
    // count is the filter's, so the filter, not a Release, ends it.
    std::unique_ptr<CTransformInputPin> m_pInput;
    std::unique_ptr<CTransformOutputPin> m_pOutput;
    // End of stream already sent downstream for an input that is not connected.
    bool m_bEOSDelivered = false;
};
