#include "platform/com/class_factory.h"

#include <new>

HINSTANCE g_hInst = nullptr;

std::atomic<LONG> CClassFactory::s_cLocked{0};

CClassFactory::CClassFactory(const CFactoryTemplate* pTemplate)
    : CBaseObject(NAME("Class factory")), m_pTemplate(pTemplate) {}

STDMETHODIMP CClassFactory::QueryInterface(REFIID riid, void** ppv) {
    if (ppv == nullptr) return E_POINTER;
    *ppv = nullptr;
    if (riid != IID_IUnknown && riid != IID_IClassFactory) return E_NOINTERFACE;
    *ppv = static_cast<IClassFactory*>(this);
    AddRef();
    return S_OK;
}

STDMETHODIMP_(ULONG) CClassFactory::AddRef() {
    return static_cast<ULONG>(++m_cRef);
}

STDMETHODIMP_(ULONG) CClassFactory::Release() {
    const LONG remaining = --m_cRef;
    if (remaining == 0) delete this;
    return static_cast<ULONG>(remaining);
}

STDMETHODIMP CClassFactory::CreateInstance(LPUNKNOWN pUnkOuter, REFIID riid, void** ppv) {
    if (ppv == nullptr) return E_POINTER;
    *ppv = nullptr;
    // An aggregated object's only face to its outer object is its non-delegating unknown.
    if (pUnkOuter != nullptr && riid != IID_IUnknown) return E_NOINTERFACE;

    HRESULT hr = S_OK;
    CUnknown* object = nullptr;
    // No exception may cross the COM boundary into the host.
    try {
        object = m_pTemplate->CreateInstance(pUnkOuter, &hr);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_FAIL;
    }
    if (object == nullptr) return FAILED(hr) ? hr : E_OUTOFMEMORY;
    if (FAILED(hr)) {
        // Destroyed through its own count, as any COM object is.
        object->NonDelegatingAddRef();
        object->NonDelegatingRelease();
        return hr;
    }
    // Hold a reference across the query so a failed query frees the object.
    object->NonDelegatingAddRef();
    hr = object->NonDelegatingQueryInterface(riid, ppv);
    object->NonDelegatingRelease();
    return hr;
}

STDMETHODIMP CClassFactory::LockServer(BOOL fLock) {
    if (fLock) {
        ++s_cLocked;
        return S_OK;
    }
    // An unlock without a lock is ignored: a negative count would hide a later lock and let the
    // module be unloaded under its holder.
    LONG locked = s_cLocked.load();
    while (locked > 0 && !s_cLocked.compare_exchange_weak(locked, locked - 1)) {
    }
    return S_OK;
}

STDAPI DllGetClassObject(REFCLSID rClsID, REFIID riid, void** ppv) {
    if (ppv == nullptr) return E_POINTER;
    *ppv = nullptr;
    if (riid != IID_IUnknown && riid != IID_IClassFactory) return E_NOINTERFACE;
    for (int i = 0; i < g_cTemplates; ++i) {
        const CFactoryTemplate* pT = &g_Templates[i];
        if (!pT->IsClassID(rClsID)) continue;
        auto* factory = new (std::nothrow) CClassFactory(pT);
        if (factory == nullptr) return E_OUTOFMEMORY;
        factory->AddRef();
        *ppv = static_cast<IClassFactory*>(factory);
        return S_OK;
    }
    return CLASS_E_CLASSNOTAVAILABLE;
}

STDAPI DllCanUnloadNow() {
    return CClassFactory::IsLocked() || CBaseObject::ObjectsActive() > 0 ? S_FALSE : S_OK;
}

namespace {

void RunInitRoutines(BOOL bLoading) {
    for (int i = 0; i < g_cTemplates; ++i) {
        const CFactoryTemplate& t = g_Templates[i];
        if (t.m_lpfnInit != nullptr) t.m_lpfnInit(bLoading, t.m_ClsID);
    }
}

}  // namespace

BOOL STDAPICALLTYPE DllEntryPoint(HINSTANCE hInstance, ULONG ulReason, LPVOID) {
    switch (ulReason) {
        case DLL_PROCESS_ATTACH:
            g_hInst = hInstance;
            RunInitRoutines(TRUE);
            break;
        case DLL_PROCESS_DETACH:
            RunInitRoutines(FALSE);
            break;
        default:
            break;
    }
    return TRUE;
}
