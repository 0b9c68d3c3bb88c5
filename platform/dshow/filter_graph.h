// CFilterGraph: a small filter graph manager. It holds filters (AddFilter / RemoveFilter),
// connects pins directly (ConnectDirect, with or without a media type), disconnects and
// reconnects them, moves every filter through Stop / Pause / Run with downstream filters first,
// and queues the events filters send through IMediaEventSink for a host to read.
//
// No intelligent connect and no reference clock: filters run with no sync source.
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "platform/com/com_ptr.h"
#include "platform/com/critical_section.h"
#include "platform/com/cunknown.h"
#include "platform/dshow/interfaces.h"

// One event as a filter sent it.
struct GraphEvent {
    LONG code;
    LONG_PTR param1;
    LONG_PTR param2;
};

class CFilterGraph : public CUnknown, public IFilterGraph, public IMediaEventSink {
  public:
    // A new, empty graph with one reference owned by the caller; null when out of memory.
    static CFilterGraph* Create();

    DECLARE_IUNKNOWN
    // Answers IFilterGraph and IMediaEventSink besides IUnknown.
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    // IFilterGraph.
    // The graph takes a reference to the filter and calls its JoinFilterGraph. A null name becomes
    // "Filter N"; a name in use gets a numeric suffix (VFW_S_DUPLICATE_NAME).
    STDMETHODIMP AddFilter(IBaseFilter* pFilter, LPCWSTR pName) override;
    // Only while stopped: disconnects every pin of the filter at both ends, leaves the graph and
    // gives up the graph's reference. VFW_E_NOT_FOUND when the filter is not in this graph.
    STDMETHODIMP RemoveFilter(IBaseFilter* pFilter) override;
    // An enumerator over the filters at the time of the call (the caller owns its reference).
    STDMETHODIMP EnumFilters(IEnumFilters** ppEnum) override;
    // The filter with a reference added (the caller's); VFW_E_NOT_FOUND.
    STDMETHODIMP FindFilterByName(LPCWSTR pName, IBaseFilter** ppFilter) override;
    // Only while stopped: ppinOut->Connect(ppinIn, pmt). pmt may be null or partial.
    STDMETHODIMP ConnectDirect(IPin* ppinOut, IPin* ppinIn, const AM_MEDIA_TYPE* pmt) override;
    // Only while stopped: disconnects ppin and its peer and connects them again, negotiating anew.
    STDMETHODIMP Reconnect(IPin* ppin) override;
    // Breaks the connection at this pin only, as the interface defines; S_FALSE when unconnected.
    STDMETHODIMP Disconnect(IPin* ppin) override;
    // No clock is provided: S_OK and nothing changes.
    STDMETHODIMP SetDefaultSyncSource() override;

    // IMediaEventSink: queues the event (any thread).
    STDMETHODIMP Notify(LONG EventCode, LONG_PTR EventParam1, LONG_PTR EventParam2) override;

    // State changes, downstream filters first. Pause and Run stop at the first failing filter
    // and return its failure (the filters already changed keep their state); Stop stops every
    // filter and returns the first failure.
    HRESULT Stop();
    HRESULT Pause();
    HRESULT Run(REFERENCE_TIME tStart = 0);
    FILTER_STATE State();

    // Disconnects both ends of the connection at ppin (any direction).
    HRESULT DisconnectBoth(IPin* ppin);

    // The oldest queued event, waiting up to timeoutMs (INFINITE waits for ever); E_ABORT on
    // timeout.
    HRESULT GetEvent(GraphEvent* pEvent, DWORD timeoutMs);
    // Waits up to timeoutMs for an event with this code, dropping the events before it; E_ABORT on
    // timeout (the events read so far are dropped).
    HRESULT WaitForEvent(LONG code, GraphEvent* pEvent, DWORD timeoutMs);
    // A copy of the queued events, oldest first.
    std::vector<GraphEvent> PendingEvents();

    // Stops the graph, disconnects every pin and releases every filter. Also done on destruction.
    void ReleaseAll();

  private:
    CFilterGraph();
    ~CFilterGraph() override;

    struct Entry {
        ComPtr<IBaseFilter> filter;
        std::wstring name;
    };

    // The filters with every filter after all filters downstream of it (renderers first).
    std::vector<IBaseFilter*> DownstreamFirst();
    std::wstring UniqueName(LPCWSTR pName);
    bool NameInUse(const std::wstring& name) const;

    CCritSec m_csGraph;  // guards m_filters and m_state
    std::vector<Entry> m_filters;
    FILTER_STATE m_state = State_Stopped;
    int m_nextFilterNumber = 1;

    std::mutex m_eventLock;
    std::condition_variable m_eventArrived;
    std::deque<GraphEvent> m_events;
};

#ifndef INFINITE
#define INFINITE 0xFFFFFFFFu
#endif
