// CBaseFilter: the IBaseFilter, IMediaFilter, IPersist and IAMovieSetup of a filter whose pins are
// CBasePin objects it owns. State changes walk the pins; events go to the graph's event sink.
#pragma once

#include <atomic>
#include <string>

#include "platform/com/com_ptr.h"
#include "platform/com/critical_section.h"
#include "platform/com/cunknown.h"
#include "platform/dshow/interfaces.h"

class CBasePin;

class CBaseFilter : public CUnknown, public IBaseFilter, public IAMovieSetup {
  public:
    // pLock: the filter lock (not owned), held by every state change and by the pins while they
    // connect; it must outlive the filter. clsid: what GetClassID reports.
    CBaseFilter(LPCTSTR pName, LPUNKNOWN pUnk, CCritSec* pLock, REFCLSID clsid,
                HRESULT* phr = nullptr);
    ~CBaseFilter() override;

    DECLARE_IUNKNOWN
    // May override to add interfaces (call this for the rest). Answers IBaseFilter, IMediaFilter,
    // IPersist and IAMovieSetup besides IUnknown.
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    // Slots after the destructor, in this order.

    // May override. The time since Run's start time on the filter's clock; VFW_E_NO_CLOCK without
    // a clock.
    virtual HRESULT StreamTime(REFERENCE_TIME& rtStream);
    // May override. Changes when the set of pins changes, so pin enumerators can notice.
    virtual LONG GetPinVersion() { return m_PinVersion; }
    // Must override: the number of pins.
    virtual int GetPinCount() = 0;
    // Must override: pin n (0-based) or null for any other n; no reference added.
    virtual CBasePin* GetPin(int n) = 0;
    // May override: the registration record Register writes; the default has none.
    virtual const AMOVIESETUP_FILTER* GetSetupData() { return nullptr; }

    // IPersist.
    STDMETHODIMP GetClassID(CLSID* pClsID) override;

    // IMediaFilter. May override (call these). Stop makes every connected pin Inactive; Pause from
    // stopped makes every connected pin Active (the first failure is returned and the state stays);
    // Run pauses first when stopped and then calls each connected pin's Run.
    STDMETHODIMP Stop() override;
    STDMETHODIMP Pause() override;
    STDMETHODIMP Run(REFERENCE_TIME tStart) override;
    STDMETHODIMP GetState(DWORD dwMilliSecsTimeout, FILTER_STATE* State) override;
    // The filter holds a reference to the clock until another one (or null) is set.
    STDMETHODIMP SetSyncSource(IReferenceClock* pClock) override;
    // The clock with a reference added (owned by the caller), or null.
    STDMETHODIMP GetSyncSource(IReferenceClock** pClock) override;

    // IBaseFilter.
    STDMETHODIMP EnumPins(IEnumPins** ppEnum) override;
    // The pin whose QueryId equals Id, with a reference added; VFW_E_NOT_FOUND and null otherwise.
    STDMETHODIMP FindPin(LPCWSTR Id, IPin** ppPin) override;
    // The name given at JoinFilterGraph and the graph with a reference added.
    STDMETHODIMP QueryFilterInfo(FILTER_INFO* pInfo) override;
    // May override (call this). The graph is not reference counted (it owns the filter); its event
    // sink is looked up here and is not counted either. A null graph leaves the graph.
    STDMETHODIMP JoinFilterGraph(IFilterGraph* pGraph, LPCWSTR pName) override;
    STDMETHODIMP QueryVendorInfo(LPWSTR* pVendorInfo) override;

    // IAMovieSetup: S_FALSE and nothing written when GetSetupData gives no record. Registration of
    // a record goes through the module's registration entry points, not through a filter instance,
    // so a record here gives E_NOTIMPL.
    STDMETHODIMP Register() override;
    STDMETHODIMP Unregister() override;

    // Sends an event to the graph's event sink; E_NOTIMPL when the filter is in no graph. For
    // EC_COMPLETE the second parameter becomes this filter's IBaseFilter, as graphs expect.
    HRESULT NotifyEvent(LONG EventCode, LONG_PTR EventParam1, LONG_PTR EventParam2);

    BOOL IsActive() const { return m_State != State_Stopped; }
    BOOL IsStopped() const { return m_State == State_Stopped; }
    FILTER_STATE State() const { return m_State; }
    IFilterGraph* GetFilterGraph() const { return m_pGraph; }
    LPCWSTR GetFilterName() const { return m_name.c_str(); }
    CCritSec* FilterLock() const { return m_pLock; }

  protected:
    void IncrementPinVersion() { ++m_PinVersion; }

    std::atomic<FILTER_STATE> m_State{State_Stopped};  // written under m_pLock
    ComPtr<IReferenceClock> m_pClock;
    REFERENCE_TIME m_tStart = 0;  // start time given to Run
    CLSID m_clsid;
    CCritSec* m_pLock;
    std::wstring m_name;
    IFilterGraph* m_pGraph = nullptr;                // not counted
    std::atomic<IMediaEventSink*> m_pSink{nullptr};  // not counted; read by streaming threads
    std::atomic<LONG> m_PinVersion{1};
};
