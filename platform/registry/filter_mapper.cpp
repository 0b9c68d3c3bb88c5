/*
 * Turns filter setup data into keys and values of a RegistryTree, and removes them again.
 * WriteFilterEntry checks the data, clears the entry's old subtree, writes the filter's values,
 * then writes one key per pin through WritePin. RemoveFilterEntry deletes that subtree.
 * RegisterFilterInCategory and UnregisterFilterFromCategory each wrap one of these in a single
 * RegistryStore::Update and turn its Win32 status into an HRESULT.
 */
#include "platform/registry/filter_mapper.h"

#include "platform/registry/registry_store.h"
#include "platform/registry/wide_text.h"
#include "platform/registry/winreg.h"

namespace qx {

namespace {

// A null class id pointer is written as the text of GUID_NULL, so the value or key is still there.
const CLSID& OrNull(const CLSID* id) {
    return id != nullptr ? *id : GUID_NULL;
}

// This runs before anything is written. A pin count above zero needs a pin array, and each pin
// name must convert to a valid key name, because it becomes a key under Pins.
bool PinsAreValid(const AMOVIESETUP_FILTER& filter) {
    if (filter.nPins > 0 && filter.lpPin == nullptr) return false;
    for (UINT p = 0; p < filter.nPins; ++p) {
        const AMOVIESETUP_PIN& pin = filter.lpPin[p];
        if (!IsValidKeyName(WideToUtf8(pin.strName))) return false;
        if (pin.nMediaTypes > 0 && pin.lpMediaType == nullptr) return false;
    }
    return true;
}

void WritePin(RegistryKey& pins, const AMOVIESETUP_PIN& pin) {
    RegistryKey& key = pins.CreateChild(WideToUtf8(pin.strName));
    key.SetValue("Direction", RegistryValue::Dword(pin.bOutput ? 1 : 0));
    key.SetValue("IsRendered", RegistryValue::Dword(pin.bRendered ? 1 : 0));
    key.SetValue("AllowedZero", RegistryValue::Dword(pin.bZero ? 1 : 0));
    key.SetValue("AllowedMany", RegistryValue::Dword(pin.bMany ? 1 : 0));
    key.SetValue("ConnectsToFilter",
                 RegistryValue::String(GuidToString(OrNull(pin.clsConnectsToFilter))));
    key.SetValue("ConnectsToPin", RegistryValue::String(WideToUtf8(pin.strConnectsToPin)));
    RegistryKey& types = key.CreateChild("Types");
    for (UINT t = 0; t < pin.nMediaTypes; ++t) {
        const AMOVIESETUP_MEDIATYPE& type = pin.lpMediaType[t];
        // Each media type is stored only as key names, Types\{major}\{minor}, with no values.
        types.CreateChild(GuidToString(OrNull(type.clsMajorType)))
            .CreateChild(GuidToString(OrNull(type.clsMinorType)));
    }
}

HRESULT Result(const RegistryStatus& status) {
    return status.ok() ? S_OK : HRESULT_FROM_WIN32(status.code);
}

}  // namespace

std::string FilterInstancePath(REFCLSID category, REFCLSID filter) {
    return "HKEY_CLASSES_ROOT\\CLSID\\" + GuidToString(category) + "\\Instance\\" +
           GuidToString(filter);
}

HRESULT WriteFilterEntry(RegistryTree& tree, REFCLSID category, const AMOVIESETUP_FILTER& filter) {
    // The data is checked before DeleteTree runs, so invalid data returns with the old entry still
    // in the tree.
    if (filter.clsID == nullptr || filter.strName == nullptr || !PinsAreValid(filter)) {
        return E_INVALIDARG;
    }
    const std::string path = FilterInstancePath(category, *filter.clsID);
    // Clearing the old subtree first drops any pins and types that the new data no longer has.
    tree.DeleteTree(path);
    RegistryKey* key = tree.Create(path);
    if (key == nullptr) return E_INVALIDARG;
    key->SetValue("FriendlyName", RegistryValue::String(WideToUtf8(filter.strName)));
    key->SetValue("CLSID", RegistryValue::String(GuidToString(*filter.clsID)));
    key->SetValue("Merit", RegistryValue::Dword(filter.dwMerit));
    RegistryKey& pins = key->CreateChild("Pins");
    for (UINT p = 0; p < filter.nPins; ++p) WritePin(pins, filter.lpPin[p]);
    return S_OK;
}

bool RemoveFilterEntry(RegistryTree& tree, REFCLSID category, REFCLSID filter) {
    return tree.DeleteTree(FilterInstancePath(category, filter));
}

HRESULT RegisterFilterInCategory(REFCLSID category, const AMOVIESETUP_FILTER& filter) {
    HRESULT hr = S_OK;
    // Update's callback can return only a Win32 code, so the HRESULT is carried out through hr.
    // ERROR_INVALID_PARAMETER makes Update write nothing.
    const RegistryStatus status = RegistryStore().Update([&](RegistryTree& tree) {
        hr = WriteFilterEntry(tree, category, filter);
        return SUCCEEDED(hr) ? ERROR_SUCCESS : ERROR_INVALID_PARAMETER;
    });
    // A failure from WriteFilterEntry takes precedence over the status it was mapped to, so the
    // caller gets E_INVALIDARG rather than HRESULT_FROM_WIN32(ERROR_INVALID_PARAMETER).
    return FAILED(hr) ? hr : Result(status);
}

HRESULT UnregisterFilterFromCategory(REFCLSID category, REFCLSID filter) {
    return Result(RegistryStore().Update([&](RegistryTree& tree) {
        // A missing entry becomes ERROR_FILE_NOT_FOUND, which also makes Update write nothing.
        return RemoveFilterEntry(tree, category, filter) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
    }));
}

}  // namespace qx
