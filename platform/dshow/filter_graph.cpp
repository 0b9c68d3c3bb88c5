/*
 * Keeps the graph's filters as entries of reference and unique name under m_csGraph, and connects,
 * disconnects and reconnects pins on request. State changes walk the filters in an order built
 * from the current pin connections, so each filter changes after the filters its outputs feed.
 * Events come in through Notify from any thread into a deque guarded by its own mutex and
 * condition variable. A host waiting in GetEvent therefore never holds m_csGraph. ReleaseAll,
 * which the destructor also runs, stops, disconnects and drops every filter.
 */
#include "platform/dshow/filter_graph.h"

#include <algorithm>
#include <chrono>
#include <new>
#include <set>

#include "platform/dshow/cmedia_type.h"

namespace {

// Snapshot enumerator of the graph's filters.
class CEnumGraphFilters : public CUnknown, public IEnumFilters {
  public:
    // The enumerator holds its own reference to each filter, so the snapshot stays usable after
    // filters leave the graph. The position lets Clone resume where its source stands.
    explicit CEnumGraphFilters(std::vector<ComPtr<IBaseFilter>> filters, size_t position = 0)
        : CUnknown(NAME("CEnumGraphFilters"), nullptr),
          m_filters(std::move(filters)),
          m_position(position) {}
    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override {
        if (riid == IID_IEnumFilters) return GetInterface(static_cast<IEnumFilters*>(this), ppv);
        return CUnknown::NonDelegatingQueryInterface(riid, ppv);
    }
    // There is no version check: the list is fixed when the enumerator is made. CopyTo hands out a
    // reference per filter that the caller releases.
    STDMETHODIMP Next(ULONG cFilters, IBaseFilter** ppFilter, ULONG* pcFetched) override {
        if (!ppFilter) return E_POINTER;
        if (!pcFetched && cFilters != 1) return E_INVALIDARG;
        ULONG fetched = 0;
        while (fetched < cFilters && m_position < m_filters.size()) {
            m_filters[m_position++].CopyTo(&ppFilter[fetched++]);
        }
        if (pcFetched) *pcFetched = fetched;
        return fetched == cFilters ? S_OK : S_FALSE;
    }
    STDMETHODIMP Skip(ULONG cFilters) override {
        // Example: 3 filters at position 2, Skip(4): left is 1, the position becomes 3 and the
        // result is S_FALSE.
        const size_t left = m_filters.size() - m_position;
        m_position += std::min<size_t>(left, cFilters);
        return cFilters <= left ? S_OK : S_FALSE;
    }
    STDMETHODIMP Reset() override {
        m_position = 0;
        return S_OK;
    }
    STDMETHODIMP Clone(IEnumFilters** ppEnum) override {
        if (!ppEnum) return E_POINTER;
        // Copying the vector adds a reference per filter for the clone.
        auto* clone = new (std::nothrow) CEnumGraphFilters(m_filters, m_position);
        if (!clone) return E_OUTOFMEMORY;
        clone->NonDelegatingAddRef();
        *ppEnum = clone;
        return S_OK;
    }

  private:
    std::vector<ComPtr<IBaseFilter>> m_filters;
    size_t m_position;
};

// Calls visit(pin) for each pin of the filter (the pin's reference is released afterwards).
template <typename Visit>
void ForEachPin(IBaseFilter* filter, Visit visit) {
    ComPtr<IEnumPins> pins;
    if (FAILED(filter->EnumPins(pins.ReleaseAndGetAddressOf())) || !pins) return;
    ComPtr<IPin> pin;
    ULONG fetched = 0;
    // ReleaseAndGetAddressOf releases the previous pin before each fetch. The loop ends at the
    // first S_FALSE, failure or empty fetch.
    while (pins->Next(1, pin.ReleaseAndGetAddressOf(), &fetched) == S_OK && fetched == 1 && pin) {
        visit(pin.Get());
    }
}

// The filter owning a pin; null when unknown.
ComPtr<IBaseFilter> OwnerOf(IPin* pin) {
    PIN_INFO info{};
    ComPtr<IBaseFilter> owner;
    // QueryPinInfo returns the owner in pFilter with a reference. Attach takes that reference
    // over, so it is released exactly once when owner goes. On failure, info stays zeroed and
    // owner stays null.
    if (SUCCEEDED(pin->QueryPinInfo(&info))) owner.Attach(info.pFilter);
    return owner;
}

}  // namespace

CFilterGraph* CFilterGraph::Create() {
    auto* graph = new (std::nothrow) CFilterGraph();
    if (graph) graph->NonDelegatingAddRef();
    return graph;
}

CFilterGraph::CFilterGraph() : CUnknown(NAME("CFilterGraph"), nullptr) {}

CFilterGraph::~CFilterGraph() {
    ReleaseAll();
}

STDMETHODIMP CFilterGraph::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (riid == IID_IFilterGraph) return GetInterface(static_cast<IFilterGraph*>(this), ppv);
    if (riid == IID_IMediaEventSink) return GetInterface(static_cast<IMediaEventSink*>(this), ppv);
    return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

bool CFilterGraph::NameInUse(const std::wstring& name) const {
    return std::any_of(m_filters.begin(), m_filters.end(),
                       [&](const Entry& entry) { return entry.name == name; });
}

std::wstring CFilterGraph::UniqueName(LPCWSTR pName) {
    // Unnamed filters get "Filter N" from a counter that only grows. Numbers whose name a caller
    // already took are skipped.
    if (!pName || !*pName) {
        std::wstring name;
        do {
            name = L"Filter " + std::to_wstring(m_nextFilterNumber++);
        } while (NameInUse(name));
        return name;
    }
    std::wstring name = pName;
    // At most one try per filter present finds a free suffix.
    for (size_t suffix = 1; NameInUse(name) && suffix <= m_filters.size() + 1; ++suffix)
        name = std::wstring(pName) + L" " + std::to_wstring(suffix);
    // Example: with "Src" and "Src 1" in the graph, the name "Src" becomes "Src 1" and then "Src
    // 2", which is returned.
    return name;
}

STDMETHODIMP CFilterGraph::AddFilter(IBaseFilter* pFilter, LPCWSTR pName) {
    if (!pFilter) return E_POINTER;
    CAutoLock lock(&m_csGraph);
    // The same filter object added twice is refused before a name is made, so the counter does not
    // move.
    for (const Entry& entry : m_filters)
        if (entry.filter == pFilter) return VFW_E_DUPLICATE_NAME;
    std::wstring name = UniqueName(pName);
    // Only a caller-supplied name can count as renamed; a generated name never reports
    // VFW_S_DUPLICATE_NAME.
    const bool renamed = pName && *pName && name != pName;
    // The filter joins before it is stored, so a filter that refuses is neither held nor named.
    const HRESULT hr = pFilter->JoinFilterGraph(this, name.c_str());
    if (FAILED(hr)) return hr;
    m_filters.push_back({ComPtr<IBaseFilter>(pFilter), std::move(name)});
    return renamed ? VFW_S_DUPLICATE_NAME : S_OK;
}

STDMETHODIMP CFilterGraph::RemoveFilter(IBaseFilter* pFilter) {
    if (!pFilter) return E_POINTER;
    CAutoLock lock(&m_csGraph);
    auto found = std::find_if(m_filters.begin(), m_filters.end(),
                              [&](const Entry& entry) { return entry.filter == pFilter; });
    if (found == m_filters.end()) return VFW_E_NOT_FOUND;
    // A filter that is not in the graph gets VFW_E_NOT_FOUND even while the graph runs, because
    // this check comes after the search.
    if (m_state != State_Stopped) return VFW_E_NOT_STOPPED;
    // Both ends of each connection are broken before the filter leaves, so no filter still in the
    // graph stays connected to it.
    ForEachPin(pFilter, [&](IPin* pin) { DisconnectBoth(pin); });
    pFilter->JoinFilterGraph(nullptr, nullptr);
    m_filters.erase(found);  // the graph's reference goes with the entry
    return S_OK;
}

STDMETHODIMP CFilterGraph::EnumFilters(IEnumFilters** ppEnum) {
    if (!ppEnum) return E_POINTER;
    // References are copied under the lock, and the enumerator is built outside it.
    std::vector<ComPtr<IBaseFilter>> filters;
    {
        CAutoLock lock(&m_csGraph);
        for (const Entry& entry : m_filters) filters.push_back(entry.filter);
    }
    auto* enumerator = new (std::nothrow) CEnumGraphFilters(std::move(filters));
    if (!enumerator) return E_OUTOFMEMORY;
    enumerator->NonDelegatingAddRef();
    *ppEnum = enumerator;
    return S_OK;
}

STDMETHODIMP CFilterGraph::FindFilterByName(LPCWSTR pName, IBaseFilter** ppFilter) {
    if (!pName || !ppFilter) return E_POINTER;
    *ppFilter = nullptr;
    CAutoLock lock(&m_csGraph);
    for (const Entry& entry : m_filters) {
        if (entry.name == pName) {
            entry.filter.CopyTo(ppFilter);
            return S_OK;
        }
    }
    return VFW_E_NOT_FOUND;
}

STDMETHODIMP CFilterGraph::ConnectDirect(IPin* ppinOut, IPin* ppinIn, const AM_MEDIA_TYPE* pmt) {
    if (!ppinOut || !ppinIn) return E_POINTER;
    CAutoLock lock(&m_csGraph);
    if (m_state != State_Stopped) return VFW_E_NOT_STOPPED;
    PIN_DIRECTION direction;
    // Only the output pin's direction is checked here.
    if (FAILED(ppinOut->QueryDirection(&direction)) || direction != PINDIR_OUTPUT)
        return VFW_E_INVALID_DIRECTION;
    return ppinOut->Connect(ppinIn, pmt);
}

STDMETHODIMP CFilterGraph::Reconnect(IPin* ppin) {
    if (!ppin) return E_POINTER;
    CAutoLock lock(&m_csGraph);
    if (m_state != State_Stopped) return VFW_E_NOT_STOPPED;
    ComPtr<IPin> peer;
    if (FAILED(ppin->ConnectedTo(peer.ReleaseAndGetAddressOf())) || !peer) {
        return VFW_E_NOT_CONNECTED;
    }
    PIN_DIRECTION direction;
    ppin->QueryDirection(&direction);
    IPin* output = direction == PINDIR_OUTPUT ? ppin : peer.Get();
    IPin* input = direction == PINDIR_OUTPUT ? peer.Get() : ppin;
    // Both ends are disconnected and then connected again with a null type, so the output pin
    // negotiates a type afresh.
    output->Disconnect();
    input->Disconnect();
    return output->Connect(input, nullptr);
}

STDMETHODIMP CFilterGraph::Disconnect(IPin* ppin) {
    if (!ppin) return E_POINTER;
    // This takes no lock and touches ppin only; the peer keeps its side of the connection.
    return ppin->Disconnect();
}

HRESULT CFilterGraph::DisconnectBoth(IPin* ppin) {
    if (!ppin) return E_POINTER;
    ComPtr<IPin> peer;
    // S_FALSE means ppin had no peer.
    if (FAILED(ppin->ConnectedTo(peer.ReleaseAndGetAddressOf())) || !peer) return S_FALSE;
    const HRESULT hr = ppin->Disconnect();
    const HRESULT peerResult = peer->Disconnect();
    // Both ends are always asked to disconnect. The first failure is returned, with ppin's failure
    // taking precedence over the peer's.
    return SUCCEEDED(hr) ? peerResult : hr;
}

STDMETHODIMP CFilterGraph::SetDefaultSyncSource() {
    return S_OK;
}

STDMETHODIMP CFilterGraph::Notify(LONG EventCode, LONG_PTR EventParam1, LONG_PTR EventParam2) {
    {
        // Notify never takes m_csGraph, so a filter can call it during a state change. Waiters are
        // woken after the lock is released.
        std::lock_guard guard(m_eventLock);
        m_events.push_back({EventCode, EventParam1, EventParam2});
    }
    m_eventArrived.notify_all();
    return S_OK;
}

// Example: A feeds B and B feeds C. Round one places only C, round two places B and round three
// places A, giving C, B, A.
std::vector<IBaseFilter*> CFilterGraph::DownstreamFirst() {
    // Edges: filter -> the filters its output pins feed.
    std::vector<std::pair<IBaseFilter*, std::vector<IBaseFilter*>>> feeds;
    for (const Entry& entry : m_filters) {
        std::vector<IBaseFilter*> downstream;
        ForEachPin(entry.filter.Get(), [&](IPin* pin) {
            PIN_DIRECTION direction;
            ComPtr<IPin> peer;
            if (FAILED(pin->QueryDirection(&direction)) || direction != PINDIR_OUTPUT) return;
            if (FAILED(pin->ConnectedTo(peer.ReleaseAndGetAddressOf())) || !peer) return;
            // Only compared, never called through: no reference is kept.
            if (const ComPtr<IBaseFilter> owner = OwnerOf(peer.Get())) {
                downstream.push_back(owner.Get());
            }
        });
        feeds.emplace_back(entry.filter.Get(), std::move(downstream));
    }
    std::vector<IBaseFilter*> order;
    std::set<IBaseFilter*> placed;
    // Each round places every filter whose downstream filters (inside the graph) are placed.
    while (order.size() < feeds.size()) {
        bool progress = false;
        for (auto& [filter, downstream] : feeds) {
            if (placed.count(filter)) continue;
            const bool ready =
                std::all_of(downstream.begin(), downstream.end(), [&](IBaseFilter* d) {
                    // A downstream filter that is absent from feeds is outside this graph and does
                    // not hold placement back.
                    return placed.count(d) || std::none_of(feeds.begin(), feeds.end(),
                                                           [&](auto& f) { return f.first == d; });
                });
            if (!ready) continue;
            order.push_back(filter);
            placed.insert(filter);
            progress = true;
        }
        if (!progress) {
            // A cycle (not a valid graph): take the rest in the order they were added.
            for (auto& item : feeds)
                if (!placed.count(item.first))
                    order.push_back(item.first), placed.insert(item.first);
        }
    }
    return order;
}

HRESULT CFilterGraph::Stop() {
    CAutoLock lock(&m_csGraph);
    HRESULT result = S_OK;
    // Failures do not stop the loop, so every filter is asked to stop, and the graph records
    // Stopped even if a filter refused.
    for (IBaseFilter* filter : DownstreamFirst()) {
        const HRESULT hr = filter->Stop();
        if (FAILED(hr) && SUCCEEDED(result)) result = hr;
    }
    m_state = State_Stopped;
    return result;
}

HRESULT CFilterGraph::Pause() {
    CAutoLock lock(&m_csGraph);
    for (IBaseFilter* filter : DownstreamFirst()) {
        const HRESULT hr = filter->Pause();
        // On failure m_state keeps its old value, though filters already paused stay paused.
        if (FAILED(hr)) return hr;
    }
    m_state = State_Paused;
    return S_OK;
}

HRESULT CFilterGraph::Run(REFERENCE_TIME tStart) {
    CAutoLock lock(&m_csGraph);
    if (m_state == State_Stopped) {
        // From Stopped, every filter is paused before any runs. A failed pause returns with
        // m_state still Stopped.
        const HRESULT hr = Pause();
        if (FAILED(hr)) return hr;
    }
    for (IBaseFilter* filter : DownstreamFirst()) {
        const HRESULT hr = filter->Run(tStart);
        if (FAILED(hr)) return hr;
    }
    m_state = State_Running;
    return S_OK;
}

FILTER_STATE CFilterGraph::State() {
    CAutoLock lock(&m_csGraph);
    return m_state;
}

HRESULT CFilterGraph::GetEvent(GraphEvent* pEvent, DWORD timeoutMs) {
    if (!pEvent) return E_POINTER;
    std::unique_lock guard(m_eventLock);
    const auto ready = [&] { return !m_events.empty(); };
    // The predicate forms recheck the queue, so spurious wakeups are absorbed and an event queued
    // before the wait is taken at once.
    if (timeoutMs == INFINITE)
        m_eventArrived.wait(guard, ready);
    else if (!m_eventArrived.wait_for(guard, std::chrono::milliseconds(timeoutMs), ready))
        return E_ABORT;
    *pEvent = m_events.front();
    m_events.pop_front();
    return S_OK;
}

HRESULT CFilterGraph::WaitForEvent(LONG code, GraphEvent* pEvent, DWORD timeoutMs) {
    // The deadline is fixed once, so events with other codes do not extend the total wait. Each
    // GetEvent gets only the time left, or 0 once it has passed.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        DWORD left = INFINITE;
        if (timeoutMs != INFINITE) {
            const auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            left = remaining.count() > 0 ? static_cast<DWORD>(remaining.count()) : 0;
        }
        GraphEvent event{};
        const HRESULT hr = GetEvent(&event, left);
        if (FAILED(hr)) return hr;
        // Events with other codes have already been popped and are lost.
        if (event.code == code) {
            if (pEvent) *pEvent = event;
            return S_OK;
        }
    }
}

std::vector<GraphEvent> CFilterGraph::PendingEvents() {
    std::lock_guard guard(m_eventLock);
    // The queue is copied under the lock and left unchanged.
    return {m_events.begin(), m_events.end()};
}

void CFilterGraph::ReleaseAll() {
    CAutoLock lock(&m_csGraph);
    // Stop runs first, then every connection is broken while all filters are still members.
    Stop();
    for (const Entry& entry : m_filters)
        ForEachPin(entry.filter.Get(), [&](IPin* pin) { DisconnectBoth(pin); });
    std::vector<Entry> filters;
    // Swapping empties m_filters before any JoinFilterGraph call, so during those calls the graph
    // lists no filters.
    filters.swap(m_filters);
    for (Entry& entry : filters) {
        entry.filter->JoinFilterGraph(nullptr, nullptr);
        entry.filter = nullptr;  // each filter leaves before the next is told
    }
}
