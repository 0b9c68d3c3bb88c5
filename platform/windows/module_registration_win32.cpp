// Registration on Windows: the COM server key in the system's registry and the filter's entry in
// the DirectShow filter category through the system's filter mapper (IFilterMapper2).
#include <windows.h>

#include <string>

#include "platform/com/module_registration.h"
#include "platform/os/module_file.h"

namespace {

// Builds the path relative to HKEY_CLASSES_ROOT. The character-by-character widening is enough
// because GuidToString only produces ASCII.
std::wstring ServerKeyPath(REFCLSID clsid) {
    const std::string text = GuidToString(clsid);
    return L"CLSID\\" + std::wstring(text.begin(), text.end());
}

// Converts UTF-8 to a wide string, and gives an empty result for null or for a failed conversion.
// The first call, with -1, counts the terminator, so "Both" gives a count of 5. The buffer is
// sized to 5 and then cut back to 4 after the conversion.
std::wstring Widen(LPCSTR text) {
    std::wstring wide;
    if (text == nullptr) return wide;
    const int count = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
    if (count <= 0) return wide;
    wide.resize(size_t(count));
    MultiByteToWideChar(CP_UTF8, 0, text, -1, wide.data(), count);
    wide.resize(size_t(count) - 1);
    return wide;
}

// REG_SZ data is measured in bytes and includes the terminating null, hence (size + 1) *
// sizeof(wchar_t).
LONG SetString(HKEY key, LPCWSTR name, const std::wstring& value) {
    return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                          DWORD((value.size() + 1) * sizeof(wchar_t)));
}

// HKEY_CLASSES_ROOT\CLSID\{clsid} = description, \InprocServer32 = file, ThreadingModel.
LONG WriteServerKey(REFCLSID clsServer, LPCWSTR description, const std::wstring& file,
                    LPCSTR threadingModel, LPCSTR serverType) {
    const std::wstring path = ServerKeyPath(clsServer);
    HKEY server = nullptr;
    LONG code = RegCreateKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr,
                                &server, nullptr);
    if (code != ERROR_SUCCESS) return code;
    // A null description still writes the key's default value, as an empty string.
    code = SetString(server, nullptr, description != nullptr ? description : L"");
    HKEY inproc = nullptr;
    // Each step runs only while every earlier one succeeded, so the first error code is the one
    // returned.
    if (code == ERROR_SUCCESS) {
        code = RegCreateKeyExW(server, Widen(serverType).c_str(), 0, nullptr, 0, KEY_WRITE, nullptr,
                               &inproc, nullptr);
    }
    if (code == ERROR_SUCCESS) {
        code = SetString(inproc, nullptr, file);
        if (code == ERROR_SUCCESS && threadingModel != nullptr) {
            code = SetString(inproc, L"ThreadingModel", Widen(threadingModel));
        }
        // inproc is closed only when it was opened; the server key is always closed because
        // creating it succeeded.
        RegCloseKey(inproc);
    }
    RegCloseKey(server);
    return code;
}

LONG DeleteServerKey(REFCLSID clsServer) {
    const LONG code = RegDeleteTreeW(HKEY_CLASSES_ROOT, ServerKeyPath(clsServer).c_str());
    // An absent key counts as removed, so unregistering twice still succeeds.
    return code == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : code;
}

// Returns the module's full path, or an empty string on failure.
std::wstring ModuleFileNameW(HINSTANCE module) {
    std::wstring name(MAX_PATH, L'\0');
    for (;;) {
        // A result equal to the buffer size means the path was truncated. The buffer doubles from
        // MAX_PATH: 260, 520 and so on up to 33280. It gives up once a truncated attempt had 32768
        // or more characters.
        const DWORD length = GetModuleFileNameW(module, name.data(), DWORD(name.size()));
        if (length == 0) return {};
        if (length < name.size()) return name.substr(0, length);
        if (name.size() >= 32768) return {};
        name.resize(name.size() * 2);
    }
}

// COM for the length of one registration: regsvr32 and hosts may or may not have started it.
class ComScope {
  public:
    // S_FALSE, meaning COM was already started on this thread, also counts as SUCCEEDED and needs
    // a matching CoUninitialize. A failure such as a different apartment mode needs none.
    ComScope() : m_hr(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
    ~ComScope() {
        if (SUCCEEDED(m_hr)) CoUninitialize();
    }
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;

  private:
    HRESULT m_hr;
};

// The filters' entries through the system's filter mapper, in the order the templates require.
HRESULT RegisterFilters(BOOL bRegister) {
    // Declared before the mapper, so the mapper is released while COM is still initialised.
    ComScope com;
    IFilterMapper2* mapper = nullptr;
    HRESULT hr = CoCreateInstance(CLSID_FilterMapper2, nullptr, CLSCTX_INPROC_SERVER,
                                  IID_IFilterMapper2, reinterpret_cast<void**>(&mapper));
    if (FAILED(hr)) return hr;
    hr = S_OK;
    // Registration walks the templates forward and removal walks them backward; the loop stops at
    // the first failure.
    for (int i = 0; i < g_cTemplates && SUCCEEDED(hr); ++i) {
        const CFactoryTemplate& t = g_Templates[bRegister ? i : g_cTemplates - 1 - i];
        const AMOVIESETUP_FILTER* setup = t.m_pAMovieSetup_Filter;
        // Templates without filter setup data or a class ID have no filter entry.
        if (setup == nullptr || setup->clsID == nullptr) continue;
        // An earlier entry goes first, so registering twice leaves one; an absent entry counts as
        // removed.
        const HRESULT removed =
            mapper->UnregisterFilter(&CLSID_LegacyAmFilterCategory, nullptr, *setup->clsID);
        // While registering, the removal result is ignored; only the RegisterFilter result counts.
        if (!bRegister && FAILED(removed) && removed != HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)) {
            hr = removed;
        }
        if (bRegister) {
            REGFILTER2 rf2{};
            rf2.dwVersion = 1;
            rf2.dwMerit = setup->dwMerit;
            rf2.cPins = setup->nPins;
            rf2.rgPins = setup->lpPin;
            hr = mapper->RegisterFilter(*setup->clsID, setup->strName, nullptr,
                                        &CLSID_LegacyAmFilterCategory, nullptr, &rf2);
        }
    }
    mapper->Release();
    return hr;
}

}  // namespace

// Returns the narrow-string path from qx::ModuleFilePath.
std::string ModuleFileName(HINSTANCE hInstance) {
    return qx::ModuleFilePath(hInstance);
}

HRESULT AMovieSetupRegisterServer(REFCLSID clsServer, LPCWSTR szDescription, LPCSTR szFileName,
                                  LPCSTR szThreadingModel, LPCSTR szServerType) {
    // The file name and the server type are required; the description and the threading model may
    // be null.
    if (szFileName == nullptr || szServerType == nullptr) return E_POINTER;
    return HRESULT_FROM_WIN32(WriteServerKey(clsServer, szDescription, Widen(szFileName),
                                             szThreadingModel, szServerType));
}

HRESULT AMovieSetupUnregisterServer(REFCLSID clsServer) {
    return HRESULT_FROM_WIN32(DeleteServerKey(clsServer));
}

// Registering writes every server key before the filter entries, because the mapper entries refer
// to those classes. Unregistering works the other way round: it removes the filter entries first,
// then deletes the keys in reverse template order. Both directions stop at the first failure.
HRESULT AMovieDllRegisterServer2(BOOL bRegister) {
    if (bRegister) {
        const std::wstring file = ModuleFileNameW(g_hInst);
        if (file.empty()) return HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND);
        for (int i = 0; i < g_cTemplates; ++i) {
            const CFactoryTemplate& t = g_Templates[i];
            if (t.m_ClsID == nullptr) continue;
            // Each class gets an InprocServer32 subkey with the "Both" threading model, pointing
            // at this module's file.
            const LONG code = WriteServerKey(*t.m_ClsID, t.m_Name, file, "Both", "InprocServer32");
            if (code != ERROR_SUCCESS) return HRESULT_FROM_WIN32(code);
        }
        return RegisterFilters(TRUE);
    }
    const HRESULT hr = RegisterFilters(FALSE);
    if (FAILED(hr)) return hr;
    for (int i = g_cTemplates - 1; i >= 0; --i) {
        const CFactoryTemplate& t = g_Templates[i];
        if (t.m_ClsID == nullptr) continue;
        const LONG code = DeleteServerKey(*t.m_ClsID);
        if (code != ERROR_SUCCESS) return HRESULT_FROM_WIN32(code);
    }
    return S_OK;
}
