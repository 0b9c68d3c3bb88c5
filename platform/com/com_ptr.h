// ComPtr<T>: one counted reference to a COM interface, released when the holder goes away, so no
// exit path releases by hand. Copying adds a reference, moving hands it over.
//
// Two ways in: the constructor from a raw pointer adds a reference of its own (the pointer stays
// the caller's); Attach adopts a reference the caller already holds. Methods that return a
// reference through an out parameter write into ReleaseAndGetAddressOf().
#pragma once

#include <cstddef>
#include <utility>

#include "platform/com/unknown.h"

template <class T>
class ComPtr {
  public:
    ComPtr() = default;
    ComPtr(std::nullptr_t) {}
    // Adds a reference to `pointer` (null is fine). Explicit, so a returned reference is never
    // counted twice by accident: adopt those with Attach.
    explicit ComPtr(T* pointer) : m_pointer(pointer) { AddRefHeld(); }
    ComPtr(const ComPtr& other) : m_pointer(other.m_pointer) { AddRefHeld(); }
    ComPtr(ComPtr&& other) noexcept : m_pointer(std::exchange(other.m_pointer, nullptr)) {}
    ComPtr& operator=(const ComPtr& other) {
        ComPtr(other).Swap(*this);
        return *this;
    }
    ComPtr& operator=(ComPtr&& other) noexcept {
        ComPtr(std::move(other)).Swap(*this);
        return *this;
    }
    ComPtr& operator=(std::nullptr_t) {
        Reset();
        return *this;
    }
    ~ComPtr() { Reset(); }

    T* Get() const { return m_pointer; }
    T* operator->() const { return m_pointer; }
    explicit operator bool() const { return m_pointer != nullptr; }

    // Releases the held reference (if any); null afterwards.
    void Reset() {
        if (T* pointer = std::exchange(m_pointer, nullptr)) pointer->Release();
    }
    // Releases the held reference and returns where a callee may store a new one.
    T** ReleaseAndGetAddressOf() {
        Reset();
        return &m_pointer;
    }
    // Adopts a reference the caller holds, releasing the old one.
    void Attach(T* pointer) {
        Reset();
        m_pointer = pointer;
    }
    // Hands the reference to the caller, who must release it; null afterwards.
    [[nodiscard]] T* Detach() { return std::exchange(m_pointer, nullptr); }
    // Another reference for an out parameter: *out gets the pointer with a reference added.
    void CopyTo(T** out) const {
        *out = m_pointer;
        if (m_pointer != nullptr) m_pointer->AddRef();
    }
    // QueryInterface for `riid` into `out` (released first).
    template <class U>
    HRESULT As(REFIID riid, ComPtr<U>* out) const {
        if (m_pointer == nullptr) return E_POINTER;
        return m_pointer->QueryInterface(riid,
                                         reinterpret_cast<void**>(out->ReleaseAndGetAddressOf()));
    }
    void Swap(ComPtr& other) noexcept { std::swap(m_pointer, other.m_pointer); }

    friend bool operator==(const ComPtr& a, const ComPtr& b) { return a.m_pointer == b.m_pointer; }
    friend bool operator==(const ComPtr& a, const T* b) { return a.m_pointer == b; }
    friend bool operator==(const ComPtr& a, std::nullptr_t) { return a.m_pointer == nullptr; }

  private:
    void AddRefHeld() {
        if (m_pointer != nullptr) m_pointer->AddRef();
    }

    T* m_pointer = nullptr;
};
