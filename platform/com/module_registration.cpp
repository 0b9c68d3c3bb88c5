#include "platform/com/module_registration.h"

#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>

#include <cstring>
#include <memory>

#include "platform/dshow/uuids.h"
#include "platform/registry/filter_mapper.h"
#include "platform/registry/wide_text.h"
#include "platform/registry/winreg.h"

namespace {

struct KeyCloser {
    void operator()(HKEY key) const { RegCloseKey(key); }
};
using UniqueKey = std::unique_ptr<HKEY__, KeyCloser>;

HRESULT CreateKey(HKEY parent, const std::string& subKey, UniqueKey* key) {
    HKEY opened = nullptr;
    const LONG result = RegCreateKeyExA(parent, subKey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                        KEY_WRITE, nullptr, &opened, nullptr);
    key->reset(opened);
    return HRESULT_FROM_WIN32(result);
}

HRESULT SetString(HKEY key, LPCSTR name, const std::string& text) {
    return HRESULT_FROM_WIN32(RegSetValueExA(key, name, 0, REG_SZ,
                                             reinterpret_cast<const BYTE*>(text.c_str()),
                                             static_cast<DWORD>(text.size() + 1)));
}

std::string ServerKeyName(REFCLSID clsid) {
    return "CLSID\\" + GuidToString(clsid);
}

HRESULT RegisterAllServers(const std::string& fileName, BOOL bRegister) {
    for (int i = 0; i < g_cTemplates; ++i) {
        const CFactoryTemplate& t = g_Templates[bRegister ? i : g_cTemplates - 1 - i];
        if (t.m_ClsID == nullptr) continue;
        const HRESULT hr = bRegister
                               ? AMovieSetupRegisterServer(*t.m_ClsID, t.m_Name, fileName.c_str())
                               : AMovieSetupUnregisterServer(*t.m_ClsID);
        if (FAILED(hr)) return hr;
    }
    return S_OK;
}

HRESULT RegisterAllFilters(BOOL bRegister) {
    for (int i = 0; i < g_cTemplates; ++i) {
        const CFactoryTemplate& t = g_Templates[bRegister ? i : g_cTemplates - 1 - i];
        const AMOVIESETUP_FILTER* setup = t.m_pAMovieSetup_Filter;
        if (setup == nullptr || setup->clsID == nullptr) continue;
        HRESULT hr = qx::UnregisterFilterFromCategory(CLSID_LegacyAmFilterCategory, *setup->clsID);
        if (hr == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)) hr = S_OK;
        if (SUCCEEDED(hr) && bRegister) {
            hr = qx::RegisterFilterInCategory(CLSID_LegacyAmFilterCategory, *setup);
        }
        if (FAILED(hr)) return hr;
    }
    return S_OK;
}

}  // namespace

std::string ModuleFileName(HINSTANCE hInstance) {
    Dl_info info{};
    if (hInstance == nullptr || dladdr(hInstance, &info) == 0 || info.dli_fname == nullptr ||
        info.dli_fbase != static_cast<void*>(hInstance)) {
        return {};
    }
    // dli_fname is the name the module was loaded by, which may be relative.
    char full[PATH_MAX];
    return realpath(info.dli_fname, full) != nullptr ? full : info.dli_fname;
}

HRESULT AMovieSetupRegisterServer(REFCLSID clsServer, LPCWSTR szDescription, LPCSTR szFileName,
                                  LPCSTR szThreadingModel, LPCSTR szServerType) {
    if (szFileName == nullptr || szServerType == nullptr) return E_POINTER;
    UniqueKey server;
    HRESULT hr = CreateKey(HKEY_CLASSES_ROOT, ServerKeyName(clsServer), &server);
    if (SUCCEEDED(hr)) hr = SetString(server.get(), nullptr, qx::WideToUtf8(szDescription));
    UniqueKey inproc;
    if (SUCCEEDED(hr)) hr = CreateKey(server.get(), szServerType, &inproc);
    if (SUCCEEDED(hr)) hr = SetString(inproc.get(), nullptr, szFileName);
    if (SUCCEEDED(hr) && szThreadingModel != nullptr) {
        hr = SetString(inproc.get(), "ThreadingModel", szThreadingModel);
    }
    return hr;
}

HRESULT AMovieSetupUnregisterServer(REFCLSID clsServer) {
    const LONG result = RegDeleteTreeA(HKEY_CLASSES_ROOT, ServerKeyName(clsServer).c_str());
    return result == ERROR_FILE_NOT_FOUND ? S_OK : HRESULT_FROM_WIN32(result);
}

HRESULT AMovieDllRegisterServer2(BOOL bRegister) {
    if (bRegister) {
        const std::string fileName = ModuleFileName(g_hInst);
        if (fileName.empty()) return HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND);
        const HRESULT hr = RegisterAllServers(fileName, TRUE);
        if (FAILED(hr)) return hr;
        return RegisterAllFilters(TRUE);
    }
    const HRESULT hr = RegisterAllFilters(FALSE);
    if (FAILED(hr)) return hr;
    return RegisterAllServers({}, FALSE);
}
