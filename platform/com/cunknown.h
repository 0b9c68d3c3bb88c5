// CUnknown: the reference-counted base of every COM object of ours, with aggregation.
//
// Each object has two faces. Its non-delegating unknown (INonDelegatingUnknown, or the IUnknown
// returned by GetNonDelegatingUnknown) owns the reference count and answers QueryInterface for the
// object itself. Its interfaces' IUnknown methods (DECLARE_IUNKNOWN) delegate to the owner: the
// controlling outer object when aggregated, else the non-delegating unknown.
#pragma once

#include <atomic>

#include "platform/com/base_object.h"
#include "platform/com/unknown.h"
#include "platform/win32/hresult.h"
#include "platform/win32/tchar.h"

struct INonDelegatingUnknown {
    virtual HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** ppv) = 0;
    virtual ULONG STDMETHODCALLTYPE NonDelegatingAddRef() = 0;
    virtual ULONG STDMETHODCALLTYPE NonDelegatingRelease() = 0;
};
typedef INonDelegatingUnknown* PNDUNKNOWN;

// Hands out pUnk through ppv with a reference added (the caller owns it). E_POINTER for null ppv.
HRESULT GetInterface(LPUNKNOWN pUnk, void** ppv);

class CUnknown : public INonDelegatingUnknown, public CBaseObject {
  public:
    // pUnk: the controlling outer object when aggregated (not reference counted: the outer object
    // owns this one), null otherwise. The count starts at 0; whoever creates the object takes the
    // first reference through NonDelegatingQueryInterface or NonDelegatingAddRef. phr is left
    // untouched: construction of CUnknown cannot fail.
    CUnknown(LPCTSTR pName, LPUNKNOWN pUnk, HRESULT* phr = nullptr);
    CUnknown(const CUnknown&) = delete;
    CUnknown& operator=(const CUnknown&) = delete;
    virtual ~CUnknown();

    // May override to answer further interfaces (call the base for anything not handled). The
    // default answers IID_IUnknown with the non-delegating unknown, anything else E_NOINTERFACE.
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    // Should not be overridden; they count this object's own references.
    STDMETHODIMP_(ULONG) NonDelegatingAddRef() override;
    // Deletes the object when the count reaches 0.
    STDMETHODIMP_(ULONG) NonDelegatingRelease() override;

    // The unknown every interface of this object delegates to (no reference added).
    LPUNKNOWN GetOwner() const { return m_pUnk; }
    // This object's own IUnknown, the one an aggregating object holds (no reference added).
    LPUNKNOWN GetNonDelegatingUnknown() { return &m_nonDelegating; }

  protected:
    std::atomic<LONG> m_cRef{0};

  private:
    // An IUnknown whose methods are the object's non-delegating ones.
    struct NonDelegatingFace : IUnknown {
        explicit NonDelegatingFace(CUnknown* owner) : m_owner(owner) {}
        STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
            return m_owner->NonDelegatingQueryInterface(riid, ppv);
        }
        STDMETHODIMP_(ULONG) AddRef() override { return m_owner->NonDelegatingAddRef(); }
        STDMETHODIMP_(ULONG) Release() override { return m_owner->NonDelegatingRelease(); }
        CUnknown* m_owner;
    };

    NonDelegatingFace m_nonDelegating;
    LPUNKNOWN const m_pUnk;
};

// Implements an interface's IUnknown methods by delegating to the owning unknown. Put it in the
// public part of every class that derives from CUnknown and from one or more interfaces.
#define DECLARE_IUNKNOWN                                            \
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override { \
        return GetOwner()->QueryInterface(riid, ppv);               \
    }                                                               \
    STDMETHODIMP_(ULONG) AddRef() override {                        \
        return GetOwner()->AddRef();                                \
    }                                                               \
    STDMETHODIMP_(ULONG) Release() override {                       \
        return GetOwner()->Release();                               \
    }
