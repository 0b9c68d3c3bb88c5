// The sockets of live control: a listening socket for the server and a connection for a client.
//
// A Unix socket is created with mode 0600 (only its owner may connect) and replaces nothing but a
// stale socket: a socket file nobody listens on any more. Any other file, a directory, a link or
// a socket with a live server behind it is refused. The socket file is removed when the listener
// goes, if it is still the one it created.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>

#include "tools/qxrun/live/control_address.h"
#include "tools/qxrun/live/unique_fd.h"

namespace qxrun {

class ListenSocket {
  public:
    // A non-blocking listening socket; null and *error when it cannot be made.
    static std::unique_ptr<ListenSocket> Open(const ControlAddress& address, std::string* error);
    ~ListenSocket();
    ListenSocket(const ListenSocket&) = delete;
    ListenSocket& operator=(const ListenSocket&) = delete;

    int Fd() const { return m_fd.Get(); }
    // Where it listens, with the port a "tcp:...:0" address was given.
    std::string BoundAddress() const { return m_bound; }
    // True when it listens on an address other machines may reach.
    bool ReachableFromOutside() const { return m_outside; }

  private:
    ListenSocket() = default;

    UniqueFd m_fd;
    std::string m_bound;
    bool m_outside = false;
    std::string m_unixPath;  // the socket file to remove at the end
    dev_t m_device = 0;
    ino_t m_inode = 0;
};

// A blocking connection to a control server; an invalid descriptor and *error when it fails.
UniqueFd ConnectControl(const ControlAddress& address, std::string* error);

}  // namespace qxrun
