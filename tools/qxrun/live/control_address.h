// Where a control server listens and a control client connects: "unix:PATH" (a Unix socket) or
// "tcp:HOST:PORT" / "tcp:PORT" (TCP; without a host the loopback address, so only this machine's
// users reach it). An IPv6 host is written in brackets: "tcp:[::1]:5250".
#pragma once

#include <string>

namespace qxrun {

struct ControlAddress {
    enum class Kind { kUnix, kTcp };
    Kind kind = Kind::kUnix;
    std::string path;  // kUnix
    std::string host;  // kTcp: a name or a numeric address; "127.0.0.1" when none was named
    std::string port;  // kTcp: decimal, 0 picks a free port (a server only)
    bool hostNamed = false;

    // The address as it was written, for messages.
    std::string Describe() const;
};

// "" or what is wrong with `text`.
std::string ParseControlAddress(const std::string& text, ControlAddress* address);

}  // namespace qxrun
