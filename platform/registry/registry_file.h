// The file work beneath the registry store: following symbolic links to the file they name, opening
// only regular files (never waiting on a FIFO or a device), locking, and replacing a file
// atomically. Every failure is a RegistryStatus whose message names the path.
#pragma once

#include <sys/types.h>

#include <string>

#include "platform/registry/registry_status.h"

namespace qx {

class UniqueFd {
  public:
    explicit UniqueFd(int fd = -1) : m_fd(fd) {}
    UniqueFd(UniqueFd&& other) noexcept : m_fd(other.m_fd) { other.m_fd = -1; }
    UniqueFd& operator=(UniqueFd&& other) noexcept;
    ~UniqueFd();

    int get() const { return m_fd; }
    // Closes now and reports close()'s own failure, which can be the first sign of a failed write.
    bool Close();

  private:
    int m_fd;
};

// "/a/b" -> "/a", "b" -> ".", "/b" -> "/".
std::string ParentFolder(const std::string& path);

// Creates the folder and any missing parents (mkdir -p); false with errno set on failure.
bool MakeFolders(const std::string& folder);

// Follows `path` through symbolic links, relative or absolute, to the file they end at, which need
// not exist yet. ERROR_CANTOPEN for a loop of links or a link that cannot be read.
RegistryStatus ResolveLinks(const std::string& path, std::string* file);

// Reads the whole regular file at `path` into `text` and its permission bits into `*mode`.
// `*exists` is false (and the result a success) when there is no such file. `what` names the file
// in messages ("the registry file").
RegistryStatus ReadRegularFile(const std::string& path, const std::string& what, std::string* text,
                               mode_t* mode, bool* exists);

// Opens (creating it when missing) the lock file at `path` and takes flock(LOCK_EX) on it; the lock
// is held until `*lock` closes.
RegistryStatus LockExclusive(const std::string& path, UniqueFd* lock);

// Writes `text` to a new file beside `path` (named after this process, so a leftover shows who
// left it), flushes it and renames it over `path`: readers see the old or the new contents, never a
// mix, and a failure leaves the old file as it was.
RegistryStatus ReplaceFile(const std::string& path, const std::string& text, mode_t mode);

}  // namespace qx
