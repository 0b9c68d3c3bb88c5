#include "platform/registry/registry_store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/registry/registry_text.h"

namespace qx {

namespace {

class UniqueFd {
  public:
    explicit UniqueFd(int fd = -1) : m_fd(fd) {}
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd() { Reset(); }

    int get() const { return m_fd; }
    // Closes now and reports close()'s own failure, which can be the first sign of a failed write.
    bool Close() {
        const int fd = std::exchange(m_fd, -1);
        return fd < 0 || ::close(fd) == 0;
    }

  private:
    void Reset() {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = -1;
    }
    int m_fd;
};

std::string Describe(const std::string& what, const std::string& path, int error) {
    return what + " " + path + ": " + std::strerror(error);
}

RegistryStatus Failure(LONG code, std::string message) {
    return {code, std::move(message)};
}

std::string ParentFolder(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// mkdir -p
bool MakeFolders(const std::string& folder) {
    struct stat st {};
    if (::stat(folder.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
    const std::string parent = ParentFolder(folder);
    if (parent != folder && !MakeFolders(parent)) return false;
    return ::mkdir(folder.c_str(), 0755) == 0 || errno == EEXIST;
}

bool WriteAll(int fd, const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

RegistryStatus ReadFile(const std::string& path, RegistryTree* tree, mode_t* mode) {
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
        if (errno == ENOENT) return {};
        return Failure(errno == EACCES ? ERROR_ACCESS_DENIED : ERROR_CANTREAD,
                       Describe("cannot open the registry file", path, errno));
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) {
        return Failure(ERROR_CANTREAD, Describe("cannot read the registry file", path, errno));
    }
    if (!S_ISREG(st.st_mode)) {
        return Failure(ERROR_CANTREAD, "the registry file " + path + " is not a regular file");
    }
    if (mode != nullptr) *mode = st.st_mode & 07777;
    std::string text;
    std::vector<char> buffer(64 * 1024);
    while (true) {
        const ssize_t n = ::read(fd.get(), buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0)
            return Failure(ERROR_CANTREAD, Describe("cannot read the registry file", path, errno));
        if (n == 0) break;
        text.append(buffer.data(), static_cast<size_t>(n));
    }
    if (text.empty()) return {};
    std::string error;
    if (!ParseRegistry(text, tree, &error)) {
        return Failure(ERROR_BADDB, "the registry file " + path + " is corrupt (" + error +
                                        "); it was left as it is: repair or remove it");
    }
    return {};
}

// Writes `text` to a new file beside `path` and renames it over `path`.
RegistryStatus ReplaceFile(const std::string& path, const std::string& text, mode_t mode) {
    std::string temp = path + ".XXXXXX";
    UniqueFd fd(::mkostemp(temp.data(), O_CLOEXEC));
    if (fd.get() < 0) {
        return Failure(ERROR_CANTWRITE,
                       Describe("cannot create a temporary file for", path, errno));
    }
    const bool written = ::fchmod(fd.get(), mode) == 0 && WriteAll(fd.get(), text) &&
                         ::fsync(fd.get()) == 0 && fd.Close();
    const int error = errno;
    if (!written || ::rename(temp.c_str(), path.c_str()) != 0) {
        const int failure = written ? errno : error;
        fd.Close();
        ::unlink(temp.c_str());
        return Failure(ERROR_CANTWRITE, Describe("cannot write the registry file", path, failure) +
                                            "; the previous contents are unchanged");
    }
    // Make the rename itself durable; the new contents are in place whatever this returns.
    UniqueFd folder(::open(ParentFolder(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() >= 0) ::fsync(folder.get());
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
    if (config != nullptr && config[0] == '/') return std::string(config) + "/qxfilter/registry";
    const char* home = std::getenv("HOME");
    if (home != nullptr && *home != '\0') return std::string(home) + "/.config/qxfilter/registry";
    return {};
}

RegistryStore::RegistryStore(std::string path) : m_path(std::move(path)) {}

RegistryStatus RegistryStore::Read(RegistryTree* tree) const {
    if (m_path.empty()) return NoPath();
    return ReadFile(m_path, tree, nullptr);
}

RegistryStatus RegistryStore::Update(const std::function<LONG(RegistryTree&)>& change) const {
    if (m_path.empty()) return NoPath();
    const std::string folder = ParentFolder(m_path);
    if (!MakeFolders(folder)) {
        return Failure(ERROR_CANTOPEN,
                       Describe("cannot create the registry folder", folder, errno));
    }
    const std::string lockPath = m_path + ".lock";
    UniqueFd lock(::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644));
    if (lock.get() < 0) {
        return Failure(errno == EACCES ? ERROR_ACCESS_DENIED : ERROR_CANTOPEN,
                       Describe("cannot open the registry lock", lockPath, errno));
    }
    while (::flock(lock.get(), LOCK_EX) != 0) {
        if (errno != EINTR) {
            return Failure(ERROR_CANTOPEN, Describe("cannot lock the registry", lockPath, errno));
        }
    }

    RegistryTree before;
    mode_t mode = 0644;
    if (RegistryStatus status = ReadFile(m_path, &before, &mode); !status.ok()) return status;
    RegistryTree after(before);
    if (const LONG code = change(after); code != ERROR_SUCCESS) return {code, {}};
    if (after == before) return {};
    return ReplaceFile(m_path, FormatRegistry(after), mode);
    // `lock` closes here, releasing the lock after the rename.
}

}  // namespace qx
