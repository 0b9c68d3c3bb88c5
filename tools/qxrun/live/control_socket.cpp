/*
 * Opens listening sockets and client connections for a ControlAddress. For a Unix path,
 * ListenSocket::Open refuses a file that is not a socket or that a live server answers on, and
 * removes a socket nobody answers on. It then binds with mode 0600 and records the file's device
 * and inode, so the destructor removes only that file. For TCP it resolves the host and keeps the
 * first address that binds and listens, recording the numeric bound address and whether it lies
 * outside loopback. ConnectControl resolves the same way and returns the first connection that
 * succeeds.
 */
#include "tools/qxrun/live/control_socket.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <cerrno>
#include <cstring>

namespace qxrun {
namespace {

constexpr int kBacklog = 64;

sockaddr_un UnixAddress(const std::string& path) {
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::memcpy(a.sun_path, path.c_str(), path.size() + 1);  // ParseControlAddress checked the size
    return a;
}

std::string Errno(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

// True when a server answers on the Unix socket at `path`.
bool UnixSocketAnswers(const std::string& path, int* error) {
    UniqueFd probe(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!probe.Valid()) {
        *error = errno;
        return false;
    }
    const sockaddr_un a = UnixAddress(path);
    // A successful connect means something is listening. ECONNREFUSED left in `*error` means the
    // file is a socket that nobody listens on.
    if (::connect(probe.Get(), reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0) return true;
    *error = errno;
    return false;
}

bool IsLoopback(const sockaddr* a) {
    if (a->sa_family == AF_INET) {
        const auto* in = reinterpret_cast<const sockaddr_in*>(a);
        return (ntohl(in->sin_addr.s_addr) >> 24) == 127;
    }
    if (a->sa_family == AF_INET6) {
        const auto* in6 = reinterpret_cast<const sockaddr_in6*>(a);
        return IN6_IS_ADDR_LOOPBACK(&in6->sin6_addr);
    }
    return false;
}

std::string NumericAddress(const sockaddr* a, socklen_t size) {
    char host[NI_MAXHOST] = {}, port[NI_MAXSERV] = {};
    // Asks for numeric forms only, so no lookups are made. An IPv6 host is bracketed like the
    // parser's input, for example "tcp:[::1]:5250".
    if (::getnameinfo(a, size, host, sizeof host, port, sizeof port,
                      NI_NUMERICHOST | NI_NUMERICSERV) != 0) {
        return "tcp:?";
    }
    const bool v6 = std::strchr(host, ':') != nullptr;
    return std::string("tcp:") + (v6 ? "[" : "") + host + (v6 ? "]" : "") + ":" + port;
}

// Frees the getaddrinfo list on every return path.
struct AddrInfoList {
    addrinfo* list = nullptr;
    ~AddrInfoList() {
        if (list != nullptr) ::freeaddrinfo(list);
    }
};

}  // namespace

std::unique_ptr<ListenSocket> ListenSocket::Open(const ControlAddress& address,
                                                 std::string* error) {
    std::unique_ptr<ListenSocket> s(new ListenSocket);
    const std::string name = address.Describe();
    if (address.kind == ControlAddress::Kind::kUnix) {
        const std::string& path = address.path;
        struct stat st {};
        // An existing file at the path is examined first, because bind would fail on it.
        if (::lstat(path.c_str(), &st) == 0) {
            if (!S_ISSOCK(st.st_mode)) {
                *error = name + ": exists and is not a socket; not replaced";
                return nullptr;
            }
            int why = 0;
            if (UnixSocketAnswers(path, &why)) {
                *error = name + ": another server listens on it";
                return nullptr;
            }
            // Any probe failure other than ECONNREFUSED leaves it unknown whether someone listens,
            // so the file is kept.
            if (why != ECONNREFUSED) {
                *error = name + ": cannot tell whether the socket is in use: " + std::strerror(why);
                return nullptr;
            }
            // Nobody listens: a socket left behind by a run that ended without removing it.
            if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
                *error = Errno(name + ": cannot remove the stale socket");
                return nullptr;
            }
        } else if (errno != ENOENT) {
            *error = Errno(name);
            return nullptr;
        }
        s->m_fd.Reset(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
        if (!s->m_fd.Valid()) {
            *error = Errno(name + ": socket");
            return nullptr;
        }
        const sockaddr_un a = UnixAddress(path);
        // The socket file is born with mode 0600: no moment in which others could connect.
        const mode_t oldMask = ::umask(0177);
        const int bound = ::bind(s->m_fd.Get(), reinterpret_cast<const sockaddr*>(&a), sizeof a);
        // Saved so that restoring the umask cannot change the errno that gets reported.
        const int bindErrno = errno;
        ::umask(oldMask);
        if (bound != 0) {
            errno = bindErrno;
            *error = Errno(name);
            return nullptr;
        }
        // The device and inode let the destructor recognize this very file later.
        if (::lstat(path.c_str(), &st) == 0) {
            s->m_unixPath = path;
            s->m_device = st.st_dev;
            s->m_inode = st.st_ino;
        }
        if (::listen(s->m_fd.Get(), kBacklog) != 0) {
            *error = Errno(name + ": listen");
            return nullptr;
        }
        s->m_bound = name;
        return s;
    }

    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    AddrInfoList found;
    if (const int rc =
            ::getaddrinfo(address.host.c_str(), address.port.c_str(), &hints, &found.list);
        rc != 0) {
        *error = name + ": " + ::gai_strerror(rc);
        return nullptr;
    }
    // Holds the most recent failure, which is reported if no address works.
    std::string lastError = name + ": no address";
    for (const addrinfo* ai = found.list; ai != nullptr; ai = ai->ai_next) {
        UniqueFd fd(::socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK,
                             ai->ai_protocol));
        if (!fd.Valid()) {
            lastError = Errno(name + ": socket");
            continue;
        }
        const int on = 1;
        ::setsockopt(fd.Get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        if (ai->ai_family == AF_INET6)
            ::setsockopt(fd.Get(), IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on);
        if (::bind(fd.Get(), ai->ai_addr, ai->ai_addrlen) != 0 ||
            ::listen(fd.Get(), kBacklog) != 0) {
            lastError = Errno(name);
            continue;
        }
        sockaddr_storage bound{};
        socklen_t size = sizeof bound;
        ::getsockname(fd.Get(), reinterpret_cast<sockaddr*>(&bound), &size);
        // Read back after bind, so port 0 is reported as the port the system picked.
        s->m_bound = NumericAddress(reinterpret_cast<const sockaddr*>(&bound), size);
        // Any bound address outside loopback marks the listener as reachable from other machines.
        s->m_outside = !IsLoopback(reinterpret_cast<const sockaddr*>(&bound));
        s->m_fd = std::move(fd);
        return s;
    }
    *error = lastError;
    return nullptr;
}

ListenSocket::~ListenSocket() {
    if (m_unixPath.empty()) return;
    // Only the socket this listener made: another run may have replaced a file we lost.
    struct stat st {};
    if (::lstat(m_unixPath.c_str(), &st) == 0 && S_ISSOCK(st.st_mode) && st.st_dev == m_device &&
        st.st_ino == m_inode) {
        ::unlink(m_unixPath.c_str());
    }
}

UniqueFd ConnectControl(const ControlAddress& address, std::string* error) {
    const std::string name = address.Describe();
    if (address.kind == ControlAddress::Kind::kUnix) {
        // A blocking socket, unlike the listener, so the client waits inside connect.
        UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        const sockaddr_un a = UnixAddress(address.path);
        if (!fd.Valid() ||
            ::connect(fd.Get(), reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
            *error = Errno(name);
            return UniqueFd();
        }
        return fd;
    }
    // Port 0 means "any free port" only for a server; a client has nothing to connect to.
    if (address.port == "0") {
        *error = name + ": a client needs the server's port";
        return UniqueFd();
    }
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    AddrInfoList found;
    if (const int rc =
            ::getaddrinfo(address.host.c_str(), address.port.c_str(), &hints, &found.list);
        rc != 0) {
        *error = name + ": " + ::gai_strerror(rc);
        return UniqueFd();
    }
    *error = name + ": no address";
    for (const addrinfo* ai = found.list; ai != nullptr; ai = ai->ai_next) {
        UniqueFd fd(::socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC, ai->ai_protocol));
        if (fd.Valid() && ::connect(fd.Get(), ai->ai_addr, ai->ai_addrlen) == 0) {
            error->clear();
            return fd;
        }
        *error = Errno(name);
    }
    return UniqueFd();
}

}  // namespace qxrun
