// Object creation for hosts, as COM's activation does it for in-process servers: the module of a
// class is found in the registry (HKEY_CLASSES_ROOT\CLSID\{clsid}\InprocServer32) or named by the
// caller, loaded once, and asked for its class factory through DllGetClassObject. A module stays
// loaded until CoFreeUnusedLibraries finds that its DllCanUnloadNow answers S_OK, so it is never
// unloaded under a live object or a server lock.
#pragma once

#include <string>

#include "platform/com/unknown.h"

#define CLSCTX_INPROC_SERVER 0x1
#define CLSCTX_ALL 0x17

// Results: REGDB_E_CLASSNOTREG when the class has no registered module, CO_E_DLLNOTFOUND when the
// module cannot be loaded, CO_E_ERRORINDLL when it lacks DllGetClassObject, registry failures as
// HRESULT_FROM_WIN32; otherwise the module's own result. *ppv is null on failure.
HRESULT CoGetClassObject(REFCLSID rclsid, DWORD dwClsContext, LPVOID pvReserved, REFIID riid,
                         LPVOID* ppv);
HRESULT CoCreateInstance(REFCLSID rclsid, LPUNKNOWN pUnkOuter, DWORD dwClsContext, REFIID riid,
                         LPVOID* ppv);
// Unloads every module loaded here whose DllCanUnloadNow answers S_OK.
void CoFreeUnusedLibraries();

namespace qx {

// The same, with the module's file named by the caller instead of looked up.
HRESULT GetClassObjectFromModule(const std::string& modulePath, REFCLSID rclsid, REFIID riid,
                                 LPVOID* ppv);
HRESULT CreateInstanceFromModule(const std::string& modulePath, REFCLSID rclsid,
                                 LPUNKNOWN pUnkOuter, REFIID riid, LPVOID* ppv);

// The registered module file of a class.
HRESULT FindInprocServer(REFCLSID rclsid, std::string* modulePath);

// Why the last failing call of this thread above failed, in words (the loader's or the registry's
// message); empty after a success.
std::string ActivationLastErrorMessage();

}  // namespace qx
