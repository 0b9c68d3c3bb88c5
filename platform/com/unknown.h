// IUnknown: slots 0-2 of every COM interface.
#pragma once

#include "platform/win32/system_declarations.h"
#if !QX_SYSTEM_DECLARATIONS

#include "platform/win32/guid.h"
#include "platform/win32/hresult.h"
#include "platform/win32/types.h"

QX_DEFINE_GUID(IID_IUnknown, 0x00000000, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
               0x46);
QX_DEFINE_GUID(IID_IClassFactory, 0x00000001, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00,
               0x00, 0x46);
QX_DEFINE_GUID(IID_IPersist, 0x0000010C, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
               0x46);

// Declaration order fixes the vtable slot order. Callers built against the standard layout depend
// on it, so reordering or inserting a method breaks binary compatibility.
struct IUnknown {
    virtual HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) = 0;
    virtual ULONG STDMETHODCALLTYPE AddRef() = 0;
    virtual ULONG STDMETHODCALLTYPE Release() = 0;
};
typedef IUnknown* LPUNKNOWN;

// CreateInstance and LockServer take the slots after the three IUnknown ones; pUnkOuter is the
// controlling unknown when the new object is aggregated, null otherwise.
struct IClassFactory : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* pUnkOuter, REFIID riid,
                                                     void** ppv) = 0;
    virtual HRESULT STDMETHODCALLTYPE LockServer(BOOL fLock) = 0;
};

// GetClassID comes in the slot right after the IUnknown methods.
struct IPersist : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetClassID(CLSID* pClassID) = 0;
};

#endif  // !QX_SYSTEM_DECLARATIONS
