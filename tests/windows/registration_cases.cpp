/*
 * Inspects the registry and the COM runtime for what registering the filter leaves behind.
 * ReadString and KeyExists read HKEY_CLASSES_ROOT under the filter's class id and under the legacy
 * filter category's Instance key, and ListedByDeviceEnumerator asks the system device enumerator
 * the way a host would. The unload case loads the module itself and follows its live objects
 * through DllCanUnloadNow.
 */
#include "tests/windows/registration_cases.h"

#include <windows.h>

#include <cwchar>
#include <string>

#include "platform/com/com_ptr.h"
#include "qxfilter/overlay_control.h"
#include "tests/windows/wine_check.h"

namespace {

// Copies each char into a wchar_t, which only works for ASCII text.
std::wstring Wide(REFGUID guid) {
    const std::string text = GuidToString(guid);
    return std::wstring(text.begin(), text.end());
}

// Both key paths are built once, at static initialization.
const std::wstring kServerKey = L"CLSID\\" + Wide(CLSID_QxFilter);
const std::wstring kCategoryEntry =
    L"CLSID\\" + Wide(CLSID_LegacyAmFilterCategory) + L"\\Instance\\" + Wide(CLSID_QxFilter);

// The key's default (or named) string value; empty when the key or value is missing.
std::wstring ReadString(const std::wstring& key, LPCWSTR name) {
    wchar_t value[1024] = {};
    // One wchar_t is held back and the buffer starts zeroed, so a value that fills the rest still
    // ends in a null.
    DWORD bytes = sizeof value - sizeof(wchar_t);
    if (RegGetValueW(HKEY_CLASSES_ROOT, key.c_str(), name, RRF_RT_REG_SZ, nullptr, value, &bytes) !=
        ERROR_SUCCESS) {
        return {};
    }
    // value becomes a std::wstring up to its first null.
    return value;
}

bool KeyExists(const std::wstring& key) {
    HKEY handle = nullptr;
    // Opening with KEY_READ proves the key is there; the handle is closed at once.
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS) {
        return false;
    }
    RegCloseKey(handle);
    return true;
}

// Whether the system device enumerator lists a filter of this friendly name in the category.
bool ListedByDeviceEnumerator(const wchar_t* friendlyName) {
    ComPtr<ICreateDevEnum> devices;
    if (FAILED(CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER,
                                IID_ICreateDevEnum,
                                reinterpret_cast<void**>(devices.ReleaseAndGetAddressOf())))) {
        return false;
    }
    ComPtr<IEnumMoniker> monikers;
    // An empty category answers S_FALSE with no enumerator, so only S_OK goes on.
    if (devices->CreateClassEnumerator(CLSID_LegacyAmFilterCategory,
                                       monikers.ReleaseAndGetAddressOf(), 0) != S_OK) {
        return false;
    }
    bool found = false;
    for (;;) {
        ComPtr<IMoniker> moniker;
        // Next answers S_FALSE past the last moniker, which ends the loop.
        if (monikers->Next(1, moniker.ReleaseAndGetAddressOf(), nullptr) != S_OK) break;
        ComPtr<IPropertyBag> bag;
        if (FAILED(
                moniker->BindToStorage(nullptr, nullptr, IID_IPropertyBag,
                                       reinterpret_cast<void**>(bag.ReleaseAndGetAddressOf())))) {
            // A moniker without a property bag is skipped, not counted as a failure.
            continue;
        }
        VARIANT name;
        VariantInit(&name);
        // The value must be a BSTR before bstrVal is read.
        if (SUCCEEDED(bag->Read(L"FriendlyName", &name, nullptr)) && name.vt == VT_BSTR &&
            std::wcscmp(name.bstrVal, friendlyName) == 0) {
            found = true;
        }
        // Frees the BSTR on every pass, matched or not.
        VariantClear(&name);
    }
    return found;
}

}  // namespace

bool CheckRegistered() {
    WINE_CHECK(ReadString(kServerKey, nullptr) == L"TORVEN QX Filter");
    const std::wstring server = ReadString(kServerKey + L"\\InprocServer32", nullptr);
    // Only the file name at the end is compared; 12 is the length of qxfilter.dll, and the value
    // must be longer so some folder stands in front.
    WINE_CHECK(server.size() > 12 && server.substr(server.size() - 12) == L"qxfilter.dll");
    WINE_CHECK(ReadString(kServerKey + L"\\InprocServer32", L"ThreadingModel") == L"Both");
    WINE_CHECK(KeyExists(kCategoryEntry));
    WINE_CHECK(ReadString(kCategoryEntry, L"FriendlyName") == L"TORVEN QX Filter");
    WINE_CHECK(ListedByDeviceEnumerator(L"TORVEN QX Filter"));
    return true;
}

bool CheckUnregistered() {
    WINE_CHECK(!KeyExists(kServerKey));
    WINE_CHECK(!KeyExists(kCategoryEntry));
    WINE_CHECK(!ListedByDeviceEnumerator(L"TORVEN QX Filter"));
    return true;
}

bool CheckUnloadAfterLastRelease() {
    HMODULE module = LoadLibraryW(L"qxfilter.dll");
    WINE_CHECK(module != nullptr);
    using GetClassObjectFn = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);
    using CanUnloadNowFn = HRESULT(STDAPICALLTYPE*)();
    auto getClassObject = reinterpret_cast<GetClassObjectFn>(
        reinterpret_cast<void*>(GetProcAddress(module, "DllGetClassObject")));
    auto canUnloadNow = reinterpret_cast<CanUnloadNowFn>(
        reinterpret_cast<void*>(GetProcAddress(module, "DllCanUnloadNow")));
    WINE_CHECK(getClassObject != nullptr && canUnloadNow != nullptr);
    // With no object alive the module must already be ready to unload.
    WINE_CHECK(canUnloadNow() == S_OK);
    {
        ComPtr<IClassFactory> factory;
        WINE_CHECK_HR(getClassObject(CLSID_QxFilter, IID_IClassFactory,
                                     reinterpret_cast<void**>(factory.ReleaseAndGetAddressOf())));
        ComPtr<IBaseFilter> filter;
        WINE_CHECK_HR(factory->CreateInstance(
            nullptr, IID_IBaseFilter, reinterpret_cast<void**>(filter.ReleaseAndGetAddressOf())));
        // The factory is dropped first, so the S_FALSE below is owed to the filter rather than the
        // factory.
        factory = nullptr;
        WINE_CHECK(canUnloadNow() == S_FALSE);
        ComPtr<IOverlayControl> control;
        WINE_CHECK_HR(filter.As(IID_IOverlayControl, &control));
        filter = nullptr;
        WINE_CHECK(canUnloadNow() == S_FALSE);  // the control interface holds the filter
    }
    // Leaving the block released control, the last reference, so the module answers S_OK again.
    WINE_CHECK(canUnloadNow() == S_OK);
    // Freed only after the last check, so canUnloadNow was callable throughout.
    FreeLibrary(module);
    return true;
}
