// The module side of COM object creation: the factory template table a module supplies, the class
// factory handed out for each of its classes, and the module entry points behind it
// (DllGetClassObject, DllCanUnloadNow, DllEntryPoint).
#pragma once

#include <atomic>

#include "platform/com/base_object.h"
#include "platform/com/cunknown.h"
#include "platform/com/unknown.h"
#include "platform/dshow/interfaces.h"
#include "platform/os/module_export.h"

// The module entry points are plain C functions, found by name (dlsym, GetProcAddress). A module
// exports them; everything else stays hidden.
#ifndef STDAPI
#define STDAPI extern "C" HRESULT STDAPICALLTYPE
#endif

#ifndef DLL_PROCESS_ATTACH
#define DLL_PROCESS_DETACH 0
#define DLL_PROCESS_ATTACH 1
#define DLL_THREAD_ATTACH 2
#define DLL_THREAD_DETACH 3
#endif

// Creates a new object; pUnkOuter is the controlling outer object (null when not aggregated).
// Sets *phr on failure and may still return an object, which the caller then discards.
typedef CUnknown* (*LPFNNewCOMObject)(LPUNKNOWN pUnkOuter, HRESULT* phr);
// Runs for each class when the module is loaded (TRUE) and unloaded (FALSE).
typedef void (*LPFNInitRoutine)(BOOL bLoading, const CLSID* rclsid);

// One class of the module: its name, id, creation function, load/unload routine and the filter
// setup data registration writes. A plain aggregate, so the table is constant-initialised.
class CFactoryTemplate {
  public:
    const WCHAR* m_Name;
    const CLSID* m_ClsID;
    LPFNNewCOMObject m_lpfnNew;
    LPFNInitRoutine m_lpfnInit;
    const AMOVIESETUP_FILTER* m_pAMovieSetup_Filter;

    BOOL IsClassID(REFCLSID rclsid) const {
        return m_ClsID != nullptr && IsEqualCLSID(*m_ClsID, rclsid);
    }
    CUnknown* CreateInstance(LPUNKNOWN pUnk, HRESULT* phr) const { return m_lpfnNew(pUnk, phr); }
};

// Supplied by the module: its class table and the number of entries in it.
extern CFactoryTemplate g_Templates[];
extern int g_cTemplates;

// The module's instance handle, saved by DllEntryPoint at attach; registration takes the module's
// file name from it.
extern HINSTANCE g_hInst;

// The class factory of one template. Counts as a live object while it exists; LockServer keeps the
// module loaded without an object.
class CClassFactory final : public IClassFactory, public CBaseObject {
  public:
    explicit CClassFactory(const CFactoryTemplate* pTemplate);

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;

    // Creates the template's object and hands out riid through its NonDelegatingQueryInterface.
    // Aggregated (pUnkOuter not null) only IID_IUnknown may be asked for. An object whose creation
    // HRESULT reports a failure is deleted and that HRESULT returned.
    STDMETHODIMP CreateInstance(LPUNKNOWN pUnkOuter, REFIID riid, void** ppv) override;
    STDMETHODIMP LockServer(BOOL fLock) override;

    static BOOL IsLocked() { return s_cLocked.load() > 0; }

  private:
    std::atomic<LONG> m_cRef{0};
    const CFactoryTemplate* const m_pTemplate;
    static std::atomic<LONG> s_cLocked;
};

// The module's class objects: a CClassFactory for a class id in g_Templates, asked for as
// IID_IClassFactory or IID_IUnknown. E_NOINTERFACE for any other interface (whatever the class id),
// CLASS_E_CLASSNOTAVAILABLE for an unknown class id.
STDAPI DllGetClassObject(REFCLSID rClsID, REFIID riid, void** ppv) QX_MODULE_EXPORT;
// S_OK when no base-class object is alive and no server lock is held; S_FALSE otherwise.
STDAPI DllCanUnloadNow() QX_MODULE_EXPORT;

// The base classes' load and unload work: at DLL_PROCESS_ATTACH saves hInstance in g_hInst and runs
// every template's init routine with TRUE; at DLL_PROCESS_DETACH runs them with FALSE.
BOOL STDAPICALLTYPE DllEntryPoint(HINSTANCE hInstance, ULONG ulReason, LPVOID pv);
