/*
 * Activates in-process COM classes from shared objects. FindInprocServer looks up the module path
 * registered for a class. LoadModule opens each module once per canonical path and keeps its
 * DllGetClassObject and DllCanUnloadNow in g_modules. CoGetClassObject and CoCreateInstance chain
 * these two steps, and CoFreeUnusedLibraries later unloads the modules that agree to it. Failures
 * store a message in a per-thread buffer, and the lookup and class object steps clear it on
 * success.
 */
#include "platform/registry/com_activation.h"

#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>

#include <cstdio>
#include <map>
#include <mutex>

#include "platform/registry/registry_store.h"

namespace qx {

namespace {

using GetClassObjectFn = HRESULT (*)(REFCLSID, REFIID, LPVOID*);
using CanUnloadNowFn = HRESULT (*)();

struct LoadedModule {
    void* handle;
    GetClassObjectFn getClassObject;
    CanUnloadNowFn canUnloadNow;  // may be null: such a module is never unloaded
};

// A plain array: a thread_local with a destructor would pin the module in memory (dlclose could
// not unload it while the thread lives).
thread_local char t_lastError[1024];

void SetLastError(const std::string& message) {
    // Copies at most 1023 characters and always terminates the string, so a long message is cut
    // short.
    std::snprintf(t_lastError, sizeof t_lastError, "%s", message.c_str());
}

std::mutex g_modulesLock;
std::map<std::string, LoadedModule> g_modules;  // by canonical path

HRESULT Fail(HRESULT hr, std::string message) {
    SetLastError(message);
    return hr;
}

// Loads the module (once) and returns it; call with g_modulesLock held.
HRESULT LoadModule(const std::string& modulePath, LoadedModule** module) {
    char full[PATH_MAX];
    // Different spellings of one file share one entry; if realpath fails, the path as given serves
    // as both the key and the dlopen argument.
    const std::string key = realpath(modulePath.c_str(), full) != nullptr ? full : modulePath;
    auto it = g_modules.find(key);
    if (it == g_modules.end()) {
        // RTLD_NOW resolves all symbols at once, so an unresolved one fails the load instead of a
        // later call.
        void* handle = dlopen(key.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) {
            const char* why = dlerror();
            return Fail(CO_E_DLLNOTFOUND, why != nullptr ? why : "cannot load " + modulePath);
        }
        auto getClassObject =
            reinterpret_cast<GetClassObjectFn>(dlsym(handle, "DllGetClassObject"));
        if (getClassObject == nullptr) {
            // Nothing is cached on failure, so a later request tries the load again.
            dlclose(handle);
            return Fail(CO_E_ERRORINDLL, modulePath + " does not export DllGetClassObject");
        }
        auto canUnloadNow = reinterpret_cast<CanUnloadNowFn>(dlsym(handle, "DllCanUnloadNow"));
        // Map nodes keep their address, so the returned pointer stays valid until
        // CoFreeUnusedLibraries erases the entry.
        it = g_modules.emplace(key, LoadedModule{handle, getClassObject, canUnloadNow}).first;
    }
    *module = &it->second;
    return S_OK;
}

}  // namespace

std::string ActivationLastErrorMessage() {
    return t_lastError;
}

HRESULT FindInprocServer(REFCLSID rclsid, std::string* modulePath) {
    RegistryTree tree;
    const RegistryStatus status = RegistryStore().Read(&tree);
    if (!status.ok()) return Fail(HRESULT_FROM_WIN32(status.code), status.message);
    const RegistryKey* key =
        tree.Find("HKEY_CLASSES_ROOT\\CLSID\\" + GuidToString(rclsid) + "\\InprocServer32");
    const RegistryValue* path = key != nullptr ? key->FindValue("") : nullptr;
    // The class's default (unnamed) value under HKEY_CLASSES_ROOT\CLSID\{guid}\InprocServer32 must
    // be a nonempty string.
    if (path == nullptr || path->type != RegistryValue::Type::String || path->text.empty()) {
        return Fail(REGDB_E_CLASSNOTREG, "class " + GuidToString(rclsid) + " is not registered");
    }
    *modulePath = path->text;
    // Success clears any message an earlier failure on this thread left behind.
    t_lastError[0] = '\0';
    return S_OK;
}

HRESULT GetClassObjectFromModule(const std::string& modulePath, REFCLSID rclsid, REFIID riid,
                                 LPVOID* ppv) {
    if (ppv == nullptr) return Fail(E_POINTER, "null result pointer");
    *ppv = nullptr;
    // Held across DllGetClassObject: once the factory exists the module counts it as a live
    // object, so CoFreeUnusedLibraries on another thread cannot unload the module under it.
    std::lock_guard guard(g_modulesLock);
    LoadedModule* module = nullptr;
    if (const HRESULT hr = LoadModule(modulePath, &module); FAILED(hr)) return hr;
    const HRESULT hr = module->getClassObject(rclsid, riid, ppv);
    if (FAILED(hr))
        return Fail(hr, modulePath + " has no class object for " + GuidToString(rclsid));
    t_lastError[0] = '\0';
    return hr;
}

HRESULT CreateInstanceFromModule(const std::string& modulePath, REFCLSID rclsid,
                                 LPUNKNOWN pUnkOuter, REFIID riid, LPVOID* ppv) {
    if (ppv == nullptr) return Fail(E_POINTER, "null result pointer");
    *ppv = nullptr;
    IClassFactory* factory = nullptr;
    // Once obtained, the factory counts as a live object of the module, so the module cannot be
    // freed until the Release below.
    HRESULT hr = GetClassObjectFromModule(modulePath, rclsid, IID_IClassFactory,
                                          reinterpret_cast<LPVOID*>(&factory));
    if (FAILED(hr)) return hr;
    hr = factory->CreateInstance(pUnkOuter, riid, ppv);
    // Released whether or not CreateInstance succeeded; on success *ppv holds the caller's own
    // reference.
    factory->Release();
    if (FAILED(hr)) return Fail(hr, "the class factory of " + GuidToString(rclsid) + " failed");
    return hr;
}

}  // namespace qx

HRESULT CoGetClassObject(REFCLSID rclsid, DWORD dwClsContext, LPVOID, REFIID riid, LPVOID* ppv) {
    if (ppv == nullptr) return E_POINTER;
    *ppv = nullptr;
    // Only in-process servers exist here, so any context without CLSCTX_INPROC_SERVER is reported
    // as not registered.
    if ((dwClsContext & CLSCTX_INPROC_SERVER) == 0) return REGDB_E_CLASSNOTREG;
    std::string path;
    if (const HRESULT hr = qx::FindInprocServer(rclsid, &path); FAILED(hr)) return hr;
    return qx::GetClassObjectFromModule(path, rclsid, riid, ppv);
}

HRESULT CoCreateInstance(REFCLSID rclsid, LPUNKNOWN pUnkOuter, DWORD dwClsContext, REFIID riid,
                         LPVOID* ppv) {
    if (ppv == nullptr) return E_POINTER;
    *ppv = nullptr;
    if ((dwClsContext & CLSCTX_INPROC_SERVER) == 0) return REGDB_E_CLASSNOTREG;
    std::string path;
    if (const HRESULT hr = qx::FindInprocServer(rclsid, &path); FAILED(hr)) return hr;
    return qx::CreateInstanceFromModule(path, rclsid, pUnkOuter, riid, ppv);
}

void CoFreeUnusedLibraries() {
    std::lock_guard guard(qx::g_modulesLock);
    // erase returns the next iterator, so the loop moves on either way without touching a removed
    // node.
    for (auto it = qx::g_modules.begin(); it != qx::g_modules.end();) {
        const qx::LoadedModule& module = it->second;
        // A module without DllCanUnloadNow stays loaded for the life of the process; one that
        // answers anything but S_OK stays until a later call.
        if (module.canUnloadNow != nullptr && module.canUnloadNow() == S_OK) {
            dlclose(module.handle);
            it = qx::g_modules.erase(it);
        } else {
            ++it;
        }
    }
}
