// The module's registration exports. DllGetClassObject and DllCanUnloadNow are the base classes'
// (platform/com/class_factory.cpp), exported through exports.map.
#include "platform/com/module_registration.h"

STDAPI DllRegisterServer() {
    return AMovieDllRegisterServer2(TRUE);
}

STDAPI DllUnregisterServer() {
    return AMovieDllRegisterServer2(FALSE);
}
