/*
 * Turns the text of an address option into a ControlAddress, and turns a ControlAddress back into
 * text for messages. ParseControlAddress recognizes the "unix:" and "tcp:" prefixes. It checks a
 * socket path against the size of sockaddr_un, or splits the host from the port. It writes
 * `*address` only when it returns "".
 */
#include "tools/qxrun/live/control_address.h"

#include <sys/un.h>

#include <algorithm>

namespace qxrun {
namespace {

// Accepts one to five decimal digits whose value is at most 65535; the length check keeps stoi
// within int range. "70000" passes the digit test but fails the bound, "" fails at once, and
// "00080" passes.
bool IsPort(const std::string& text) {
    if (text.empty() || text.size() > 5 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return false;
    }
    return std::stoi(text) <= 65535;
}

}  // namespace

std::string ControlAddress::Describe() const {
    if (kind == Kind::kUnix) return "unix:" + path;
    // A colon in the host can only belong to an IPv6 address, so it is bracketed again, the form
    // the parser requires.
    const bool v6 = host.find(':') != std::string::npos;
    return "tcp:" + (v6 ? "[" + host + "]" : host) + ":" + port;
}

std::string ParseControlAddress(const std::string& text, ControlAddress* address) {
    ControlAddress a;
    if (text.rfind("unix:", 0) == 0) {
        a.kind = ControlAddress::Kind::kUnix;
        a.path = text.substr(5);
        if (a.path.empty()) return "\"" + text + "\": the socket path is missing (unix:PATH)";
        if (a.path.find('\0') != std::string::npos) return "\"" + text + "\": bad socket path";
        // The path and its terminating zero must fit in sockaddr_un.
        if (a.path.size() >= sizeof(sockaddr_un{}.sun_path)) {
            return "\"" + text + "\": a socket path is at most " +
                   std::to_string(sizeof(sockaddr_un{}.sun_path) - 1) + " bytes";
        }
        *address = a;
        return "";
    }
    if (text.rfind("tcp:", 0) == 0) {
        a.kind = ControlAddress::Kind::kTcp;
        const std::string rest = text.substr(4);
        std::string host, port;
        if (!rest.empty() && rest[0] == '[') {
            const size_t close = rest.find(']');
            if (close == std::string::npos || close + 1 >= rest.size() || rest[close + 1] != ':')
                return "\"" + text + "\" is not tcp:[IPV6]:PORT";
            // For "tcp:[::1]:5250", `rest` is "[::1]:5250" and `close` is 4, giving host "::1" and
            // port "5250".
            host = rest.substr(1, close - 1);
            port = rest.substr(close + 2);
        } else {
            // The last colon splits host from port. "tcp:5250" has no colon and leaves the host
            // empty, so it becomes loopback below; "tcp:::1:80" yields host "::1" and is refused
            // for its colons.
            const size_t colon = rest.rfind(':');
            if (colon == std::string::npos) {
                port = rest;
            } else {
                host = rest.substr(0, colon);
                port = rest.substr(colon + 1);
                if (host.find(':') != std::string::npos)
                    return "\"" + text + "\": write an IPv6 host in brackets (tcp:[::1]:PORT)";
            }
        }
        if (!IsPort(port)) return "\"" + text + "\": the port must be a number from 0 to 65535";
        // An empty host, as in "tcp:5250" or "tcp::5250", is recorded as not named and replaced by
        // the IPv4 loopback address.
        a.hostNamed = !host.empty();
        a.host = host.empty() ? "127.0.0.1" : host;
        a.port = port;
        *address = a;
        return "";
    }
    return "\"" + text + "\" is not unix:PATH or tcp:[HOST:]PORT";
}

}  // namespace qxrun
