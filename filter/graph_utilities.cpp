/*
 * Walks a filter graph through pins. A private helper enumerates a filter's pins against a
 * predicate. On top of it sit lookups for a filter's upstream neighbour, the first pin of a
 * direction, class ids, and whether a filter of a class lies upstream. Returned filters and pins
 * carry no added reference.
 */
#include "filter/graph_utilities.h"

#include <vector>

#include "platform/com/com_ptr.h"

namespace {

// Calls `visit` for each pin of `filter` in enumeration order until it returns true; the pin passed
// to `visit` is released afterwards. Returns the pin that was accepted (no reference) or null.
template <typename Visit>
IPin* FindPin(IBaseFilter* filter, Visit visit) {
    if (filter == nullptr) return nullptr;
    ComPtr<IEnumPins> pins;
    if (FAILED(filter->EnumPins(pins.ReleaseAndGetAddressOf())) || !pins) return nullptr;
    ComPtr<IPin> pin;
    ULONG fetched = 0;
    // Each round, ReleaseAndGetAddressOf drops the previous pin before Next stores a new
    // reference.
    while (pins->Next(1, pin.ReleaseAndGetAddressOf(), &fetched) == S_OK && fetched == 1 && pin) {
        if (visit(pin.Get())) return pin.Get();  // the filter keeps the pin alive
    }
    return nullptr;
}

bool HasDirection(IPin* pin, PIN_DIRECTION direction) {
    PIN_DIRECTION actual;
    return SUCCEEDED(pin->QueryDirection(&actual)) && actual == direction;
}

}  // namespace

IBaseFilter* GetPinFilter(IPin* pin) {
    if (pin == nullptr) return nullptr;
    PIN_INFO info{};
    if (FAILED(pin->QueryPinInfo(&info))) return nullptr;
    // QueryPinInfo adds a reference to pFilter; releasing it here makes the returned pointer a
    // borrowed one.
    if (info.pFilter != nullptr) info.pFilter->Release();
    return info.pFilter;
}

CLSID GetFilterClassId(IBaseFilter* filter) {
    CLSID clsid = GUID_NULL;
    if (filter == nullptr || FAILED(filter->GetClassID(&clsid))) return GUID_NULL;
    return clsid;
}

CLSID GetPinFilterClassId(IPin* pin) {
    return GetFilterClassId(GetPinFilter(pin));
}

IBaseFilter* FindUpstreamFilter(IBaseFilter* filter, IPin* pin) {
    IBaseFilter* upstream = nullptr;
    FindPin(filter, [&](IPin* candidate) {
        // With a pin given, only that pin qualifies; with a null pin, the first connected input
        // pin does.
        if (pin != nullptr && candidate != pin) return false;
        if (!HasDirection(candidate, PINDIR_INPUT)) return false;
        ComPtr<IPin> peer;
        if (FAILED(candidate->ConnectedTo(peer.ReleaseAndGetAddressOf())) || !peer) return false;
        upstream = GetPinFilter(peer.Get());
        return true;
    });
    return upstream;
}

IPin* FindFirstPin(IBaseFilter* filter, PIN_DIRECTION direction) {
    return FindPin(filter, [&](IPin* candidate) { return HasDirection(candidate, direction); });
}

bool IsFilterUpstream(IBaseFilter* filter, IPin* pin, REFCLSID clsid) {
    // seen starts with the filter itself, so a cycle leading back to it also ends the search.
    std::vector<IBaseFilter*> seen{filter};
    IBaseFilter* current = filter;
    IPin* currentPin = pin;
    for (;;) {
        IBaseFilter* upstream = FindUpstreamFilter(current, currentPin);
        if (upstream == nullptr) return false;
        // The class test comes before the cycle test, so a matching filter counts even when
        // already seen.
        if (GetFilterClassId(upstream) == clsid) return true;
        for (IBaseFilter* f : seen) {
            if (f == upstream) return false;
        }
        seen.push_back(upstream);
        current = upstream;
        // Beyond the first hop, only each filter's first input pin is followed, so branches
        // through other input pins are not searched.
        currentPin = FindFirstPin(upstream, PINDIR_INPUT);
        if (currentPin == nullptr) return false;
    }
}
