// CBasePin: one pin of a CBaseFilter, with the connection protocol. Connect (on the output side)
// agrees a media type with the receiving pin: a complete type is tried as given; otherwise the
// receiving pin's types are tried first, then this pin's own, each filtered by a partial type when
// one was given. Hooks let a subclass check and complete a connection.
//
// A pin's reference count is its filter's: holding a pin keeps the filter alive, and the filter
// deletes its pins.
#pragma once

#include <atomic>
#include <string>

#include "platform/com/com_ptr.h"
#include "platform/com/critical_section.h"
#include "platform/com/cunknown.h"
#include "platform/dshow/cmedia_type.h"
#include "platform/dshow/interfaces.h"

class CBaseFilter;

class CBasePin : public CUnknown, public IPin, public IQualityControl {
  public:
    // pFilter: the owning filter (not counted). pLock: the lock held while connecting (normally the
    // filter lock; not owned). pName: the pin name, copied.
    CBasePin(LPCTSTR pObjectName, CBaseFilter* pFilter, CCritSec* pLock, HRESULT* phr,
             LPCWSTR pName, PIN_DIRECTION dir);
    ~CBasePin() override;

    DECLARE_IUNKNOWN
    // May override to add interfaces. Answers IPin and IQualityControl besides IUnknown.
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    // Count on the filter.
    STDMETHODIMP_(ULONG) NonDelegatingAddRef() override;
    STDMETHODIMP_(ULONG) NonDelegatingRelease() override;

    // IPin.
    // Called on an output pin. pmt: null, partial (GUID_NULL fields match anything) or complete.
    // VFW_E_ALREADY_CONNECTED, VFW_E_NOT_STOPPED, or the reason the last type failed
    // (VFW_E_NO_ACCEPTABLE_TYPES when no type was acceptable to both sides).
    STDMETHODIMP Connect(IPin* pReceivePin, const AM_MEDIA_TYPE* pmt) override;
    // May override (call this). Called on an input pin by the connecting pin: CheckConnect,
    // CheckMediaType (VFW_E_TYPE_NOT_ACCEPTED unless S_OK), SetMediaType, CompleteConnect; on a
    // failure the connection is broken again (BreakConnect). pConnector gains a reference that the
    // pin keeps while connected.
    STDMETHODIMP ReceiveConnection(IPin* pConnector, const AM_MEDIA_TYPE* pmt) override;
    // Breaks this end only (BreakConnect, then the connected pin's reference is released). S_FALSE
    // when not connected; VFW_E_NOT_STOPPED unless the filter is stopped.
    STDMETHODIMP Disconnect() override;
    // The connected pin with a reference added (owned by the caller); VFW_E_NOT_CONNECTED.
    STDMETHODIMP ConnectedTo(IPin** pPin) override;
    // A copy of the connection type (the caller frees its format block); VFW_E_NOT_CONNECTED.
    STDMETHODIMP ConnectionMediaType(AM_MEDIA_TYPE* pmt) override;
    // pInfo->pFilter gains a reference the caller releases.
    STDMETHODIMP QueryPinInfo(PIN_INFO* pInfo) override;
    STDMETHODIMP QueryDirection(PIN_DIRECTION* pPinDir) override;
    // May override. The default id is the pin name; the caller frees it with CoTaskMemFree.
    STDMETHODIMP QueryId(LPWSTR* Id) override;
    // S_OK when CheckMediaType accepts the type, S_FALSE otherwise.
    STDMETHODIMP QueryAccept(const AM_MEDIA_TYPE* pmt) override;
    // An enumerator over GetMediaType (the caller owns its reference).
    STDMETHODIMP EnumMediaTypes(IEnumMediaTypes** ppEnum) override;
    STDMETHODIMP QueryInternalConnections(IPin** apPin, ULONG* nPin) override;
    // May override. Default S_OK (nothing to pass on).
    STDMETHODIMP EndOfStream() override;
    // Must override: flushing is pin specific.
    STDMETHODIMP BeginFlush() override = 0;
    STDMETHODIMP EndFlush() override = 0;
    // May override (call this). Records the segment; S_OK.
    STDMETHODIMP NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate) override;

    // IQualityControl. May override Notify; the default is E_NOTIMPL. SetSink records the sink
    // (not counted).
    STDMETHODIMP Notify(IBaseFilter* pSelf, Quality q) override;
    STDMETHODIMP SetSink(IQualityControl* piqc) override;

    // Hooks and services, called under the pin lock unless said otherwise.

    // Must override: S_OK when the type is acceptable on this pin, a failure otherwise.
    virtual HRESULT CheckMediaType(const CMediaType* pmt) = 0;
    // May override (call this to store the type). Stores pmt as the connection type; S_OK.
    virtual HRESULT SetMediaType(const CMediaType* pmt);
    // May override (call this first). Called at the start of a connection attempt with the other
    // pin (not counted); the default refuses a pin of the same direction
    // (VFW_E_INVALID_DIRECTION).
    virtual HRESULT CheckConnect(IPin* pPin);
    // May override. Called when a connection attempt fails or the pin disconnects, to undo what
    // CheckConnect and CompleteConnect set up; default S_OK.
    virtual HRESULT BreakConnect();
    // May override. Called after both ends agreed on a type, with the other pin (not counted);
    // a failure undoes the connection. Default S_OK.
    virtual HRESULT CompleteConnect(IPin* pReceivePin);
    // May override: the pin's preferred types. S_OK with the type at iPosition,
    // VFW_S_NO_MORE_ITEMS past the last, E_INVALIDARG below 0. The default offers none.
    virtual HRESULT GetMediaType(int iPosition, CMediaType* pMediaType);
    // May override. Bumped when the pin's preferred types change so enumerators notice.
    virtual LONG GetMediaTypeVersion() { return m_TypeVersion; }
    void IncrementTypeVersion() { ++m_TypeVersion; }

    // May override. Called by the filter (under the filter lock) when it leaves the stopped state
    // (Active) and when it stops (Inactive), only while connected. Defaults: S_OK.
    virtual HRESULT Active() { return S_OK; }
    virtual HRESULT Inactive();
    // May override. Called by the filter's Run on each connected pin; default S_OK.
    virtual HRESULT Run(REFERENCE_TIME tStart);
    // May override: whether connections may change while the filter runs; default false.
    virtual bool CanReconnectWhenActive() { return false; }

    BOOL IsConnected() const { return m_Connected != nullptr; }
    // The connected pin, no reference added; null when not connected.
    IPin* GetConnected() const { return m_Connected.Get(); }
    const CMediaType& CurrentMediaType() const { return m_mt; }
    LPCWSTR Name() const { return m_name.c_str(); }
    PIN_DIRECTION Direction() const { return m_dir; }
    BOOL IsStopped() const;
    CBaseFilter* Filter() const { return m_pFilter; }
    REFERENCE_TIME CurrentStartTime() const { return m_tStart; }
    REFERENCE_TIME CurrentStopTime() const { return m_tStop; }
    double CurrentRate() const { return m_dRate; }

  protected:
    // Connection steps, overridable for unusual pins. AgreeMediaType tries types as described
    // above.
    virtual HRESULT AgreeMediaType(IPin* pReceivePin, const CMediaType* pmt);
    // One type: CheckConnect, CheckMediaType, SetMediaType, the receiver's ReceiveConnection,
    // CompleteConnect. S_OK or the failure (the pin is left unconnected).
    virtual HRESULT AttemptConnection(IPin* pReceivePin, const CMediaType* pmt);
    HRESULT TryMediaTypes(IPin* pReceivePin, const CMediaType* pmt, IEnumMediaTypes* pEnum);
    // Breaks this end without checking the state; S_FALSE when not connected.
    HRESULT DisconnectInternal();

    CBaseFilter* const m_pFilter;
    CCritSec* const m_pLock;
    std::wstring m_name;
    const PIN_DIRECTION m_dir;
    ComPtr<IPin> m_Connected;
    CMediaType m_mt;  // the connection type
    IQualityControl* m_pQSink = nullptr;
    std::atomic<bool> m_bRunTimeError{false};
    REFERENCE_TIME m_tStart = 0;
    REFERENCE_TIME m_tStop = 0x7FFFFFFFFFFFFFFFLL;
    double m_dRate = 1.0;
    std::atomic<LONG> m_TypeVersion{1};
};
