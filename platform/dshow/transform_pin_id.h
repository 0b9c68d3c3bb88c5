// A pin id handed out by IPin::QueryId: a CoTaskMemAlloc'd copy the caller frees.
#pragma once

#include <cstring>
#include <cwchar>

#include "platform/com/task_mem.h"
#include "platform/win32/hresult.h"

inline HRESULT CopyPinId(LPCWSTR id, LPWSTR* out) {
    if (out == nullptr) return E_POINTER;
    const size_t bytes = (std::wcslen(id) + 1) * sizeof(WCHAR);
    *out = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));
    if (*out == nullptr) return E_OUTOFMEMORY;
    std::memcpy(*out, id, bytes);
    return S_OK;
}
