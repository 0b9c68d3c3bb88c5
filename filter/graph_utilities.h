// Small queries over a filter graph that negotiation and format changes need: which filter owns a
// pin, which class it is, which filter sits upstream. None of them keeps or returns a reference:
// the pointers returned are valid as long as the graph holds the filters.
#pragma once

#include "platform/dshow/interfaces.h"

// The filter that owns `pin`; null when `pin` is null or QueryPinInfo fails.
IBaseFilter* GetPinFilter(IPin* pin);

// The filter's class identifier; GUID_NULL when `filter` is null or GetClassID fails.
CLSID GetFilterClassId(IBaseFilter* filter);
CLSID GetPinFilterClassId(IPin* pin);

// The filter owning the pin connected to `pin`, an input pin of `filter`. With `pin` null: to the
// first connected input pin of `filter` in its enumeration order. Null when there is none.
IBaseFilter* FindUpstreamFilter(IBaseFilter* filter, IPin* pin);

// The first pin of `filter` in its enumeration order with `direction`, connected or not; null when
// there is none or `filter` is null.
IPin* FindFirstPin(IBaseFilter* filter, PIN_DIRECTION direction);

// Walks upstream from `pin` (an input pin of `filter`), through each upstream filter's first input
// pin, looking for a filter of class `clsid`. Stops at the first filter seen twice, so a graph with
// a cycle cannot keep it walking.
bool IsFilterUpstream(IBaseFilter* filter, IPin* pin, REFCLSID clsid);
