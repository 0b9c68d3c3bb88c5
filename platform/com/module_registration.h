// Registration of a module's classes: the COM server key of each factory template and, for those
// with filter setup data, the filter's entry in the DirectShow filter category.
#pragma once

#include "platform/com/class_factory.h"

// Writes HKEY_CLASSES_ROOT\CLSID\{clsServer} with szDescription as default value and its subkey
// szServerType with the module's file name as default value and "ThreadingModel". Registry
// failures come back as HRESULT_FROM_WIN32.
HRESULT AMovieSetupRegisterServer(REFCLSID clsServer, LPCWSTR szDescription, LPCSTR szFileName,
                                  LPCSTR szThreadingModel = "Both",
                                  LPCSTR szServerType = "InprocServer32");
// Removes HKEY_CLASSES_ROOT\CLSID\{clsServer} with all its subkeys; a key that is not there counts
// as removed.
HRESULT AMovieSetupUnregisterServer(REFCLSID clsServer);

// Registers (TRUE) or unregisters (FALSE) every class of g_Templates.
// Registering: the COM server of each template (with the module's full path, taken from g_hInst),
// then each filter with setup data in CLSID_LegacyAmFilterCategory, an earlier entry removed first.
// A failure while writing a server key stops before any filter is registered; a failure of a filter
// leaves the server keys in place.
// Unregistering, in reverse order: each filter's entry (an absent entry counts as removed), then,
// only if that succeeded, the server keys.
// Returns the first failure, unchanged.
// All of it is one locked, atomic change of the registry file: other registrations running at the
// same time, in this process or another, come wholly before or after it, so the last one to run
// decides the result, and a failure of the file itself leaves the file as it was.
HRESULT AMovieDllRegisterServer2(BOOL bRegister);

// The module's full file name from its instance handle; empty when the handle is not a module's.
std::string ModuleFileName(HINSTANCE hInstance);

// Supplied by the module: its registration exports, which call AMovieDllRegisterServer2.
STDAPI DllRegisterServer() QX_MODULE_EXPORT;
STDAPI DllUnregisterServer() QX_MODULE_EXPORT;
