/*
 * Provides the low-level file steps for the registry store; each returns a RegistryStatus whose
 * message names the path. ResolveLinks turns the configured path into the file that is actually
 * changed. OpenRegular is the shared gate for ReadRegularFile and LockExclusive and refuses
 * anything but a regular file. ReplaceFile writes a temporary file beside the target and renames
 * it over the target. UniqueFd owns each descriptor, so every early return closes it.
 */
#include "platform/registry/registry_file.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

namespace qx {

namespace {

// Symbolic links followed before a path counts as a loop, as the kernel's own limit.
constexpr int kMaxLinks = 40;

std::string Describe(const std::string& what, const std::string& path, int error) {
    return what + " " + path + ": " + std::strerror(error);
}

RegistryStatus Failure(LONG code, std::string message) {
    return {code, std::move(message)};
}

LONG OpenErrorCode(int error) {
    return error == EACCES || error == EPERM ? ERROR_ACCESS_DENIED : ERROR_CANTOPEN;
}

bool WriteAll(int fd, const std::string& data) {
    size_t done = 0;
    // write() may accept only part of the data, so the loop resumes from the offset reached. EINTR
    // retries, and a zero return counts as failure so the loop cannot spin.
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Opens `path` without waiting on it and keeps it only if it is a regular file: O_NONBLOCK lets the
// open of a FIFO or a device return at once, and fstat() refuses it before anything is read.
// `*missing` is set when there is no such file (and then the result is a failure).
RegistryStatus OpenRegular(const std::string& path, int flags, const std::string& what,
                           UniqueFd* fd, struct stat* st, bool* missing) {
    *missing = false;
    UniqueFd opened(::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC, 0644));
    if (opened.get() < 0) {
        *missing = errno == ENOENT;
        return Failure(OpenErrorCode(errno), Describe("cannot open " + what, path, errno));
    }
    if (::fstat(opened.get(), st) != 0) {
        return Failure(ERROR_CANTREAD, Describe("cannot read " + what, path, errno));
    }
    if (!S_ISREG(st->st_mode)) {
        return Failure(ERROR_CANTREAD, what + " " + path + " is not a regular file");
    }
    const int status = ::fcntl(opened.get(), F_GETFL);
    // O_NONBLOCK is cleared once the file is known to be regular, so later reads and flock() block
    // normally.
    if (status < 0 || ::fcntl(opened.get(), F_SETFL, status & ~O_NONBLOCK) != 0) {
        return Failure(ERROR_CANTOPEN, Describe("cannot open " + what, path, errno));
    }
    *fd = std::move(opened);
    return {};
}

}  // namespace

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
    if (this != &other) {
        Close();
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

UniqueFd::~UniqueFd() {
    Close();
}

bool UniqueFd::Close() {
    // The field is reset before close(), so a second Close or the destructor never closes the same
    // number twice. Close returns true when nothing was open.
    const int fd = std::exchange(m_fd, -1);
    return fd < 0 || ::close(fd) == 0;
}

std::string ParentFolder(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

bool MakeFolders(const std::string& folder) {
    // Walk up to the first folder that exists, then create the missing ones on the way back down.
    std::vector<std::string> missing;
    std::string current = folder;
    struct stat st {};
    // Example: for /x/y/z with only /x present, missing becomes [/x/y/z, /x/y] and the loop stops
    // at /x. If "/" or "." is reached without a hit, the parent check ends the loop.
    while (::stat(current.c_str(), &st) != 0) {
        if (errno != ENOENT) return false;
        missing.push_back(current);
        const std::string parent = ParentFolder(current);
        if (parent == current) break;
        current = parent;
    }
    // The type is checked here only when the requested folder itself exists. A file further up
    // makes mkdir fail with its own errno.
    if (missing.empty() && !S_ISDIR(st.st_mode)) {
        errno = ENOTDIR;
        return false;
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        // EEXIST is accepted because another process may create the same folder between the stat
        // and the mkdir.
        if (::mkdir(it->c_str(), 0755) != 0 && errno != EEXIST) return false;
    }
    return true;
}

RegistryStatus ResolveLinks(const std::string& path, std::string* file) {
    std::string current = path;
    // hop runs from 0 to 40, so a chain of 40 links resolves and a chain of 41 ends in ELOOP.
    for (int hop = 0; hop <= kMaxLinks; ++hop) {
        struct stat st {};
        if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            // Not a link (or nothing there yet): this is the file. Other faults show at its open.
            *file = current;
            return {};
        }
        std::string target(PATH_MAX, '\0');
        const ssize_t n = ::readlink(current.c_str(), target.data(), target.size());
        // A result that fills the whole buffer may have been cut short, so it is refused as
        // ENAMETOOLONG.
        if (n < 0 || static_cast<size_t>(n) >= target.size()) {
            return Failure(ERROR_CANTOPEN, Describe("cannot read the symbolic link", current,
                                                    n < 0 ? errno : ENAMETOOLONG));
        }
        target.resize(static_cast<size_t>(n));
        // A relative target is joined to the link's own folder, not to the working directory. The
        // joined path is not normalized.
        current = target[0] == '/' ? target : ParentFolder(current) + "/" + target;
    }
    return Failure(ERROR_CANTOPEN, Describe("cannot follow the registry path", path, ELOOP));
}

RegistryStatus ReadRegularFile(const std::string& path, const std::string& what, std::string* text,
                               mode_t* mode, bool* exists) {
    UniqueFd fd;
    struct stat st {};
    bool missing = false;
    *exists = false;
    text->clear();
    if (RegistryStatus status = OpenRegular(path, O_RDONLY, what, &fd, &st, &missing);
        !status.ok()) {
        // A missing file counts as an empty registry, not an error. *exists stays false and text
        // stays empty.
        return missing ? RegistryStatus{} : status;
    }
    *exists = true;
    *mode = st.st_mode & 07777;
    std::vector<char> buffer(64 * 1024);
    while (true) {
        const ssize_t n = ::read(fd.get(), buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return Failure(ERROR_CANTREAD, Describe("cannot read " + what, path, errno));
        if (n == 0) return {};
        text->append(buffer.data(), static_cast<size_t>(n));
    }
}

RegistryStatus LockExclusive(const std::string& path, UniqueFd* lock) {
    struct stat st {};
    bool missing = false;
    if (RegistryStatus status =
            OpenRegular(path, O_RDWR | O_CREAT, "the registry lock", lock, &st, &missing);
        !status.ok()) {
        return status;
    }
    // flock is retried when a signal interrupts the wait. The lock belongs to this open file and
    // ends when its descriptor closes.
    while (::flock(lock->get(), LOCK_EX) != 0) {
        if (errno != EINTR) {
            return Failure(ERROR_CANTOPEN, Describe("cannot lock the registry", path, errno));
        }
    }
    return {};
}

RegistryStatus ReplaceFile(const std::string& path, const std::string& text, mode_t mode) {
    std::string temp = path + "." + std::to_string(::getpid()) + ".XXXXXX";
    // mkostemp replaces the Xs with a unique suffix and creates the file exclusively, so two
    // writers never share a temporary file. Keeping it in the target's folder keeps the rename on
    // one file system.
    UniqueFd fd(::mkostemp(temp.data(), O_CLOEXEC));
    if (fd.get() < 0) {
        return Failure(ERROR_CANTWRITE,
                       Describe("cannot create a temporary file for", path, errno));
    }
    // Each step runs only if the one before it succeeded. fsync before rename makes the contents
    // durable before they become visible, and Close reports a delayed write error.
    const bool written = ::fchmod(fd.get(), mode) == 0 && WriteAll(fd.get(), text) &&
                         ::fsync(fd.get()) == 0 && fd.Close();
    // errno is saved now because rename, close and unlink below can overwrite it.
    const int error = errno;
    if (!written || ::rename(temp.c_str(), path.c_str()) != 0) {
        // When every write step succeeded, the failure came from rename, so rename's errno is
        // used.
        const int failure = written ? errno : error;
        fd.Close();
        ::unlink(temp.c_str());
        return Failure(ERROR_CANTWRITE, Describe("cannot write the registry file", path, failure) +
                                            "; the previous contents are unchanged");
    }
    // Make the rename itself durable; the new contents are in place whatever this returns.
    UniqueFd folder(::open(ParentFolder(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // A failure to open or sync the folder is ignored, because the rename has already taken
    // effect.
    if (folder.get() >= 0) ::fsync(folder.get());
    return {};
}

}  // namespace qx
