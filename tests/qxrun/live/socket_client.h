// A test's control client: a connection with timed reads, so a test that waits for an answer
// fails instead of hanging.
#pragma once

#include <poll.h>
#include <sys/socket.h>

#include <chrono>
#include <string>

#include "tools/qxrun/live/control_socket.h"

namespace qxrun::testing {

// Wraps one control connection whose descriptor is owned by UniqueFd. Reads go through a buffer,
// so a line split over several recv calls, or several lines arriving in one, are handed out one at
// a time.
class TestClient {
  public:
    // The control address is parsed into a ControlAddress before connecting. The error text is not
    // kept, so a failed connection shows only through Connected().
    explicit TestClient(const std::string& address) {
        ControlAddress a;
        ParseControlAddress(address, &a);
        std::string error;
        m_fd = ConnectControl(a, &error);
    }
    // A test checks this before sending or reading, since the constructor cannot report failure.
    bool Connected() const { return m_fd.Valid(); }
    int Fd() const { return m_fd.Get(); }

    // Sends every byte or returns false. send may take only part of the buffer, so the loop goes
    // on from `sent` until all of it is out.
    bool Send(const std::string& bytes) {
        size_t sent = 0;
        while (sent < bytes.size()) {
            // MSG_NOSIGNAL makes a peer that has closed give an error return instead of a SIGPIPE
            // that would end the test process.
            const ssize_t put =
                ::send(m_fd.Get(), bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            // A zero or negative return ends the send with false. Bytes already sent stay sent.
            if (put <= 0) return false;
            sent += size_t(put);
        }
        return true;
    }
    // Closes only the writing half. The server sees the end of its input, and the answers it still
    // writes can be read.
    void EndInput() { ::shutdown(m_fd.Get(), SHUT_WR); }

    // The next line (without '\n'), or "<timeout>" / "<closed>".
    std::string ReadLine(int timeoutMs = 10000) {
        // The deadline is fixed once for the whole call, so repeated polls share one budget. For
        // example, with 10000 ms, if 4000 ms pass before a chunk without '\n' arrives, the next
        // poll waits at most about 6000 ms.
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            // The buffer is searched before anything is read, so lines received earlier are
            // returned without waiting, even after the peer closed.
            const size_t end = m_buffer.find('\n');
            if (end != std::string::npos) {
                std::string line = m_buffer.substr(0, end);
                m_buffer.erase(0, end + 1);
                return line;
            }
            // Reached only when no whole line is buffered. A last fragment without '\n' stays in
            // the buffer and is never returned.
            if (m_closed) return "<closed>";
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                                  deadline - std::chrono::steady_clock::now())
                                  .count();
            if (left <= 0) return "<timeout>";
            pollfd p{m_fd.Get(), POLLIN, 0};
            // A poll timeout or failure loops back, and the deadline check above then ends the
            // call.
            if (::poll(&p, 1, int(left)) <= 0) continue;
            char chunk[65536];
            const ssize_t got = ::recv(m_fd.Get(), chunk, sizeof chunk, 0);
            // Both an orderly close (0) and a receive error mark the connection closed. The flag
            // stays set for later calls.
            if (got <= 0) {
                m_closed = true;
            } else {
                m_buffer.append(chunk, size_t(got));
            }
        }
    }
    // Everything until the server closes the connection.
    std::string ReadToEnd(int timeoutMs = 10000) {
        // Each line gets the full timeout of its own, so the whole call may take longer than
        // timeoutMs.
        std::string all;
        for (;;) {
            const std::string line = ReadLine(timeoutMs);
            // A timeout appends the "<timeout>" marker, so a test comparing the text sees the cut.
            // A close returns the lines alone.
            if (line == "<closed>" || line == "<timeout>")
                return all + (line == "<timeout>" ? line : "");
            all += line + "\n";
        }
    }

  private:
    UniqueFd m_fd;
    std::string m_buffer;
    bool m_closed = false;
};

}  // namespace qxrun::testing
