/*
 * Reads and changes the registry file as a whole. Read parses the file without locking. Update
 * resolves links, creates the folder and takes the lock beside the resolved file. It then parses
 * the current contents and lets the caller edit a copy. The result is written through ReplaceFile
 * only when it differs from the original and fits the limits. Diagnose repeats Update's checks on
 * the path, file, folder and lock without locking or writing.
 */
#include "platform/registry/registry_store.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/registry/registry_file.h"
#include "platform/registry/registry_text.h"
#include "platform/registry/winreg.h"

namespace qx {

namespace {

std::string Describe(const std::string& what, const std::string& path, int error) {
    return what + " " + path + ": " + std::strerror(error);
}

RegistryStatus Failure(LONG code, std::string message) {
    return {code, std::move(message)};
}

RegistryStatus ReadTree(const std::string& path, RegistryTree* tree, mode_t* mode) {
    std::string text;
    bool exists = false;
    mode_t found = 0644;
    // A missing or zero-length file returns success with the tree untouched. *mode is updated only
    // when there was text to parse; otherwise the caller's default stays.
    if (RegistryStatus status = ReadRegularFile(path, "the registry file", &text, &found, &exists);
        !status.ok() || text.empty()) {
        return status;
    }
    if (mode != nullptr) *mode = found;
    std::string error;
    if (!ParseRegistry(text, tree, &error)) {
        // ERROR_BADDB stops Update before any write, so a corrupt file is never replaced.
        return Failure(ERROR_BADDB, "the registry file " + path + " is corrupt (" + error +
                                        "); it was left as it is: repair or remove it");
    }
    return {};
}

RegistryStatus NoPath() {
    return Failure(ERROR_CANTOPEN, "no registry file: set QX_REGISTRY, XDG_CONFIG_HOME or HOME");
}

}  // namespace

std::string DefaultRegistryPath() {
    const char* explicitPath = std::getenv("QX_REGISTRY");
    if (explicitPath != nullptr && *explicitPath != '\0') return explicitPath;
    // A relative XDG_CONFIG_HOME is invalid and ignored, as the base-directory rules say.
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // Example: XDG_CONFIG_HOME=/cfg gives /cfg/qxfilter/registry. A relative value falls through
    // to HOME.
    if (config != nullptr && config[0] == '/') return std::string(config) + "/qxfilter/registry";
    const char* home = std::getenv("HOME");
    if (home != nullptr && *home != '\0') return std::string(home) + "/.config/qxfilter/registry";
    // An empty result makes every RegistryStore call fail with NoPath's message.
    return {};
}

RegistryStore::RegistryStore(std::string path) : m_path(std::move(path)) {}

RegistryStatus RegistryStore::Read(RegistryTree* tree) const {
    if (m_path.empty()) return NoPath();
    // No lock is taken here: writers replace the file by rename, so a read sees one whole version.
    return ReadTree(m_path, tree, nullptr);
}

RegistryStatus RegistryStore::Update(const std::function<LONG(RegistryTree&)>& change) const {
    if (m_path.empty()) return NoPath();
    // Through a link the file it names is changed, beside itself, under a lock beside it that
    // writers naming the file directly share.
    std::string file;
    if (RegistryStatus status = ResolveLinks(m_path, &file); !status.ok()) return status;
    const std::string folder = ParentFolder(file);
    if (!MakeFolders(folder)) {
        return Failure(ERROR_CANTOPEN,
                       Describe("cannot create the registry folder", folder, errno));
    }
    UniqueFd lock;
    // The lock is taken before the read, so no other writer can change the file between this read
    // and the write below.
    if (RegistryStatus status = LockExclusive(file + ".lock", &lock); !status.ok()) return status;

    RegistryTree before;
    mode_t mode = 0644;
    if (RegistryStatus status = ReadTree(file, &before, &mode); !status.ok()) return status;
    // change edits a copy, so an error code from it discards every edit and leaves the file alone.
    RegistryTree after(before);
    if (const LONG code = change(after); code != ERROR_SUCCESS) return {code, {}};
    // An unchanged tree is not written, so a change that does nothing leaves a missing file
    // missing.
    if (after == before) return {};
    // Whatever is written must read back: a tree beyond the limits is refused here.
    if (const std::string fault = after.FindLimitFault(); !fault.empty()) {
        return Failure(ERROR_INVALID_PARAMETER, "the change would put " + fault +
                                                    " into the registry " + file +
                                                    ", beyond its limits; nothing was written");
    }
    // mode holds the existing file's permissions, or 0644 when there was no content to read.
    return ReplaceFile(file, FormatRegistry(after), mode);
    // `lock` closes here, releasing the lock after the rename.
}

RegistryStatus RegistryStore::Diagnose() const {
    if (m_path.empty()) return NoPath();
    std::string file;
    if (RegistryStatus status = ResolveLinks(m_path, &file); !status.ok()) return status;
    RegistryTree tree;
    if (RegistryStatus status = ReadTree(file, &tree, nullptr); !status.ok()) return status;
    // The nearest folder that exists must let us create the registry's folders and files in it.
    std::string folder = ParentFolder(file);
    struct stat st {};
    // Walks up to the nearest folder that exists. When ParentFolder returns its own argument ("/"
    // or "."), the loop ends.
    while (::stat(folder.c_str(), &st) != 0 && ParentFolder(folder) != folder) {
        folder = ParentFolder(folder);
    }
    if (!S_ISDIR(st.st_mode)) {
        return Failure(ERROR_CANTOPEN, "the registry folder " + folder + " is not a folder");
    }
    if (::access(folder.c_str(), W_OK | X_OK) != 0) {
        return Failure(errno == EACCES ? ERROR_ACCESS_DENIED : ERROR_CANTWRITE,
                       Describe("cannot write in the registry folder", folder, errno));
    }
    const std::string lockPath = file + ".lock";
    // A missing lock file is fine, since LockExclusive creates it. A problem is reported only when
    // something other than a regular file is there.
    if (::stat(lockPath.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        return Failure(ERROR_CANTREAD, "the registry lock " + lockPath + " is not a regular file");
    }
    return {};
}

}  // namespace qx
