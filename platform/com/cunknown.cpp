/*
 * Implements CUnknown's counting and default QueryInterface. The non-delegating methods keep one
 * atomic count, starting at 0, and the release that brings it back to 0 deletes the object.
 */
#include "platform/com/cunknown.h"

HRESULT GetInterface(LPUNKNOWN pUnk, void** ppv) {
    if (!ppv) return E_POINTER;
    *ppv = pUnk;
    pUnk->AddRef();
    return S_OK;
}

CUnknown::CUnknown(LPCTSTR pName, LPUNKNOWN pUnk, HRESULT* /*phr*/)
    : CBaseObject(pName), m_nonDelegating(this), m_pUnk(pUnk ? pUnk : &m_nonDelegating) {}

CUnknown::~CUnknown() = default;

STDMETHODIMP CUnknown::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    if (riid == IID_IUnknown) return GetInterface(&m_nonDelegating, ppv);
    *ppv = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) CUnknown::NonDelegatingAddRef() {
    return static_cast<ULONG>(++m_cRef);
}

STDMETHODIMP_(ULONG) CUnknown::NonDelegatingRelease() {
    // The decremented value is read once, so only the release that reached 0 deletes, even when
    // other threads change the count at the same time.
    const LONG remaining = --m_cRef;
    if (remaining == 0) {
        // A destructor that hands out and drops a reference to itself must not delete twice.
        m_cRef = 1;
        delete this;
        return 0;
    }
    return static_cast<ULONG>(remaining);
}
