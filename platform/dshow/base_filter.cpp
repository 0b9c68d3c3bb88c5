/*
 * Implements the filter half of a DirectShow-style filter: the interface lookup, the stop, pause
 * and run state machine, the clock, pin lookup and graph membership. Each state change takes the
 * filter lock, walks the pins through GetPinCount and GetPin, and calls Inactive, Active or Run
 * only on connected pins. Run goes through Pause when the filter is stopped, so every pin is made
 * active before any pin runs. JoinFilterGraph stores the graph and its event sink uncounted, and
 * NotifyEvent later sends events to that sink.
 */
#include "platform/dshow/base_filter.h"

#include <algorithm>
#include <cwchar>

#include "platform/com/task_mem.h"
#include "platform/dshow/base_pin.h"
#include "platform/dshow/enumerators.h"

CBaseFilter::CBaseFilter(LPCTSTR pName, LPUNKNOWN pUnk, CCritSec* pLock, REFCLSID clsid,
                         HRESULT* phr)
    : CUnknown(pName, pUnk, phr), m_clsid(clsid), m_pLock(pLock) {}

CBaseFilter::~CBaseFilter() = default;

// Each branch casts this to the requested interface, so the pointer handed out is the correct base
// subobject; any other IID goes to CUnknown.
STDMETHODIMP CBaseFilter::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (riid == IID_IBaseFilter) return GetInterface(static_cast<IBaseFilter*>(this), ppv);
    if (riid == IID_IMediaFilter) return GetInterface(static_cast<IMediaFilter*>(this), ppv);
    if (riid == IID_IPersist) return GetInterface(static_cast<IPersist*>(this), ppv);
    if (riid == IID_IAMovieSetup) return GetInterface(static_cast<IAMovieSetup*>(this), ppv);
    return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

// Stream time is clock time minus the start time given to Run. For example, a Run start of
// 10,000,000 and a clock reading of 15,000,000 give 5,000,000.
HRESULT CBaseFilter::StreamTime(REFERENCE_TIME& rtStream) {
    CAutoLock lock(m_pLock);
    if (!m_pClock) return VFW_E_NO_CLOCK;
    REFERENCE_TIME now = 0;
    const HRESULT hr = m_pClock->GetTime(&now);
    if (FAILED(hr)) return hr;
    rtStream = now - m_tStart;
    return S_OK;
}

STDMETHODIMP CBaseFilter::GetClassID(CLSID* pClsID) {
    if (!pClsID) return E_POINTER;
    *pClsID = m_clsid;
    return S_OK;
}

// Pins are made inactive only when leaving Paused or Running, so calling Stop twice does not call
// Inactive twice.
STDMETHODIMP CBaseFilter::Stop() {
    CAutoLock lock(m_pLock);
    HRESULT result = S_OK;
    if (m_State != State_Stopped) {
        for (int i = 0; i < GetPinCount(); ++i) {
            CBasePin* pin = GetPin(i);
            if (!pin || !pin->IsConnected()) continue;
            const HRESULT hr = pin->Inactive();
            // Only the first failure is kept; later pins are still made inactive so that all of
            // them are stopped.
            if (FAILED(hr) && SUCCEEDED(result)) result = hr;
        }
    }
    // The filter is marked stopped even when a pin failed, unlike Pause, which keeps the old state
    // on a failure.
    m_State = State_Stopped;
    return result;
}

// Pins are made active only on the Stopped to Paused step; pausing from Running just changes the
// state.
STDMETHODIMP CBaseFilter::Pause() {
    CAutoLock lock(m_pLock);
    if (m_State == State_Stopped) {
        for (int i = 0; i < GetPinCount(); ++i) {
            CBasePin* pin = GetPin(i);
            if (!pin || !pin->IsConnected()) continue;
            const HRESULT hr = pin->Active();
            // The first failure returns at once, so the pins already activated stay active while
            // the filter stays stopped.
            if (FAILED(hr)) return hr;
        }
    }
    m_State = State_Paused;
    return S_OK;
}

// The start time is stored before anything else, so StreamTime reflects the new start even when
// the filter is already running.
STDMETHODIMP CBaseFilter::Run(REFERENCE_TIME tStart) {
    CAutoLock lock(m_pLock);
    m_tStart = tStart;
    if (m_State == State_Stopped) {
        const HRESULT hr = Pause();
        if (FAILED(hr)) return hr;
    }
    // When the filter is already running, the pins' Run is not called again; only m_tStart
    // changes.
    if (m_State != State_Running) {
        for (int i = 0; i < GetPinCount(); ++i) {
            CBasePin* pin = GetPin(i);
            if (!pin || !pin->IsConnected()) continue;
            const HRESULT hr = pin->Run(tStart);
            if (FAILED(hr)) return hr;
        }
    }
    m_State = State_Running;
    return S_OK;
}

// The timeout is ignored because the state is read directly from the atomic field, with no wait
// for a transition.
STDMETHODIMP CBaseFilter::GetState(DWORD, FILTER_STATE* State) {
    if (!State) return E_POINTER;
    *State = m_State;
    return S_OK;
}

STDMETHODIMP CBaseFilter::SetSyncSource(IReferenceClock* pClock) {
    CAutoLock lock(m_pLock);
    m_pClock = ComPtr<IReferenceClock>(pClock);
    return S_OK;
}

STDMETHODIMP CBaseFilter::GetSyncSource(IReferenceClock** pClock) {
    if (!pClock) return E_POINTER;
    CAutoLock lock(m_pLock);
    // With no clock, CopyTo leaves a null pointer and the call still returns S_OK, as
    // GetSyncSource's declaration says.
    m_pClock.CopyTo(pClock);
    return S_OK;
}

STDMETHODIMP CBaseFilter::EnumPins(IEnumPins** ppEnum) {
    if (!ppEnum) return E_POINTER;
    *ppEnum = CEnumPins::Create(this);
    return *ppEnum ? S_OK : E_OUTOFMEMORY;
}

// The out pointer is nulled before Id is checked, so a caller sees null on every failure path.
STDMETHODIMP CBaseFilter::FindPin(LPCWSTR Id, IPin** ppPin) {
    if (!ppPin) return E_POINTER;
    *ppPin = nullptr;
    if (!Id) return E_POINTER;
    CAutoLock lock(m_pLock);
    for (int i = 0; i < GetPinCount(); ++i) {
        CBasePin* pin = GetPin(i);
        if (!pin) continue;
        LPWSTR pinId = nullptr;
        // A pin whose id cannot be read is skipped rather than ending the search.
        if (FAILED(pin->QueryId(&pinId)) || !pinId) continue;
        const bool match = std::wcscmp(pinId, Id) == 0;
        CoTaskMemFree(pinId);
        if (match) {
            *ppPin = pin;
            // The pin's AddRef counts on the filter, so the caller's reference keeps the whole
            // filter alive.
            pin->AddRef();
            return S_OK;
        }
    }
    return VFW_E_NOT_FOUND;
}

STDMETHODIMP CBaseFilter::QueryFilterInfo(FILTER_INFO* pInfo) {
    if (!pInfo) return E_POINTER;
    CAutoLock lock(m_pLock);
    // A name that does not fit is cut to MAX_FILTER_NAME - 1 characters, so the terminator written
    // next always stays inside achName.
    const size_t length = std::min<size_t>(m_name.size(), MAX_FILTER_NAME - 1);
    std::wmemcpy(pInfo->achName, m_name.c_str(), length);
    pInfo->achName[length] = 0;
    pInfo->pGraph = m_pGraph;
    if (m_pGraph) m_pGraph->AddRef();
    return S_OK;
}

STDMETHODIMP CBaseFilter::JoinFilterGraph(IFilterGraph* pGraph, LPCWSTR pName) {
    CAutoLock lock(m_pLock);
    m_pGraph = pGraph;
    // The sink is cleared first, so leaving the graph, or joining a graph without IMediaEventSink,
    // leaves NotifyEvent with no sink.
    m_pSink = nullptr;
    if (pGraph) {
        IMediaEventSink* sink = nullptr;
        if (SUCCEEDED(
                pGraph->QueryInterface(IID_IMediaEventSink, reinterpret_cast<void**>(&sink))) &&
            sink) {
            // Held without a reference: the graph outlives its membership.
            m_pSink = sink;
            sink->Release();
        }
        // A null name joins with an empty name rather than failing.
        m_name = pName ? pName : L"";
    } else {
        // Leaving the graph also clears the name, so QueryFilterInfo then reports an empty name
        // and a null graph.
        m_name.clear();
    }
    return S_OK;
}

STDMETHODIMP CBaseFilter::QueryVendorInfo(LPWSTR*) {
    return E_NOTIMPL;
}

STDMETHODIMP CBaseFilter::Register() {
    // E_NOTIMPL when a setup record exists; S_FALSE when there is none.
    return GetSetupData() ? E_NOTIMPL : S_FALSE;
}

STDMETHODIMP CBaseFilter::Unregister() {
    return GetSetupData() ? E_NOTIMPL : S_FALSE;
}

HRESULT CBaseFilter::NotifyEvent(LONG EventCode, LONG_PTR EventParam1, LONG_PTR EventParam2) {
    // The atomic sink is read once into a local, so the null check and the Notify call use the
    // same pointer even if JoinFilterGraph runs concurrently.
    IMediaEventSink* sink = m_pSink;
    if (!sink) return E_NOTIMPL;
    if (EventCode == EC_COMPLETE)
        EventParam2 = reinterpret_cast<LONG_PTR>(static_cast<IBaseFilter*>(this));
    return sink->Notify(EventCode, EventParam1, EventParam2);
}
