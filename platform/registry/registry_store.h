// The registry file: read as a whole, changed under an exclusive lock and replaced atomically.
//
// Every change is a read-modify-write under flock() on "<file>.lock", so changes from several
// threads or processes never lose one another's entries; a caller that must change several keys
// together (a whole registration) makes them in one Update, so no other change comes between them.
// The new contents go to a temporary file in the same folder, which is flushed to disk and renamed
// over the old file: a reader sees the old or the new file, never a mix, and a failed write leaves
// the old file as it was. When the path is a symbolic link, the file it names is the one replaced
// (and locked), and the link stays. Only a regular file is opened: a FIFO or a device is refused,
// never waited on. A file that cannot be read or parsed, or that is beyond the registry's limits,
// is refused with a clear message and is never overwritten.
#pragma once

#include <functional>
#include <string>

#include "platform/registry/registry_status.h"
#include "platform/registry/registry_tree.h"

namespace qx {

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
    // is and nothing is written; so is ERROR_INVALID_PARAMETER when the result would be beyond the
    // registry's limits.
    RegistryStatus Update(const std::function<LONG(RegistryTree&)>& change) const;

    // Looks for what would make a change fail now (the path, the file, its folder, its lock),
    // changing nothing: for a caller that holds only a failure's code. Success when nothing is
    // found.
    RegistryStatus Diagnose() const;

  private:
    std::string m_path;
};

}  // namespace qx
