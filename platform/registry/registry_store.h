// The registry file: read as a whole, changed under an exclusive lock and replaced atomically.
//
// Every change is a read-modify-write under flock() on "<file>.lock", so changes from several
// threads or processes never lose one another's entries. The new contents go to a temporary file in
// the same folder, which is flushed to disk and renamed over the old file: a reader sees the old or
// the new file, never a mix, and a failed write leaves the old file as it was. A file that cannot
// be read or parsed is refused with a clear message and is never overwritten.
#pragma once

#include <functional>
#include <string>

#include "platform/registry/registry_tree.h"
#include "platform/win32/hresult.h"

namespace qx {

// A Win32 error code (ERROR_SUCCESS, ERROR_BADDB, ERROR_CANTWRITE ...) and, for a failure, a
// sentence a person can act on.
struct RegistryStatus {
    LONG code = ERROR_SUCCESS;
    std::string message;

    bool ok() const { return code == ERROR_SUCCESS; }
};

// $QX_REGISTRY, else $XDG_CONFIG_HOME/qxfilter/registry, else $HOME/.config/qxfilter/registry;
// empty when none of them is set.
std::string DefaultRegistryPath();

class RegistryStore {
  public:
    explicit RegistryStore(std::string path = DefaultRegistryPath());

    const std::string& path() const { return m_path; }

    // Reads the whole registry. A missing or zero-length file is an empty registry.
    RegistryStatus Read(RegistryTree* tree) const;

    // Reads the registry under the lock, lets `change` edit it and writes the result when `change`
    // returns ERROR_SUCCESS and the contents differ. Another code from `change` is returned as it
    // is and nothing is written.
    RegistryStatus Update(const std::function<LONG(RegistryTree&)>& change) const;

  private:
    std::string m_path;
};

}  // namespace qx
