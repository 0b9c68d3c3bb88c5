// The system's filter mapper, as far as registration needs it: a filter's entry in a filter
// category of the registry. One entry is
//
//   HKEY_CLASSES_ROOT\CLSID\{category}\Instance\{filter class id}
//       "FriendlyName"="TORVEN QX Filter"  "CLSID"="{...}"  "Merit"=dword:00200000
//     \Pins\Input    "Direction"=dword:0 (1 for output)  "IsRendered"  "AllowedZero"  "AllowedMany"
//                    "ConnectsToFilter"="{...}"  "ConnectsToPin"="Output"
//       \Types\{major type}\{subtype}
//
// Each call is one locked, atomic change of the registry file, so an entry is never half written.
// The tree functions let a caller make an entry part of a larger change (a module's whole
// registration) in one RegistryStore::Update.
#pragma once

#include "platform/dshow/interfaces.h"
#include "platform/registry/registry_tree.h"
#include "platform/win32/guid.h"

namespace qx {

// Writes the filter's entry into `tree`, replacing an earlier one (which is removed even when the
// setup data then turns out invalid). E_INVALIDARG as RegisterFilterInCategory.
HRESULT WriteFilterEntry(RegistryTree& tree, REFCLSID category, const AMOVIESETUP_FILTER& filter);

// Removes the filter's entry from `tree`; false when there is none.
bool RemoveFilterEntry(RegistryTree& tree, REFCLSID category, REFCLSID filter);

// Writes the filter's entry, replacing an earlier one. E_INVALIDARG for setup data with a missing
// class id, name or pin name, or a pin name that cannot be a key name; registry failures as
// HRESULT_FROM_WIN32.
HRESULT RegisterFilterInCategory(REFCLSID category, const AMOVIESETUP_FILTER& filter);

// Removes the filter's entry; HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) when there is none.
HRESULT UnregisterFilterFromCategory(REFCLSID category, REFCLSID filter);

// The registry path of the filter's entry in the category.
std::string FilterInstancePath(REFCLSID category, REFCLSID filter);

}  // namespace qx
