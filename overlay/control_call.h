// The one shape of an IOverlayControl method: the layer the call is for (null when its index is
// refused: 1, nothing done), the settings lock, then the layer's own method, whose result is the
// call's (a method returning nothing gives 0). A new setting is one such line in the control
// files; what a value may be and how it is clamped stays with the layer.
#pragma once

#include <type_traits>
#include <utility>

#include "platform/com/critical_section.h"
#include "platform/win32/hresult.h"

template <class Layer, class Apply>
HRESULT ControlCall(CCritSec& settings, Layer* layer, Apply&& apply) {
    if (layer == nullptr) return S_FALSE;
    CAutoLock lock(&settings);
    if constexpr (std::is_void_v<std::invoke_result_t<Apply, Layer&>>) {
        std::forward<Apply>(apply)(*layer);
        return S_OK;
    } else {
        return std::forward<Apply>(apply)(*layer);
    }
}

// A getter: 1 without somewhere to write the value; else *out = read(layer) under the lock.
template <class Layer, class T, class Read>
HRESULT ControlGet(CCritSec& settings, Layer* layer, T* out, Read&& read) {
    if (out == nullptr) return S_FALSE;
    return ControlCall(settings, layer, [&](Layer& selected) { *out = read(selected); });
}
