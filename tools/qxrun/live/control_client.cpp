/*
 * Runs one control client session over a single connection: it parses the address, connects, sends
 * the argument lines or forwards standard input, and copies every answer to `answers` until the
 * server closes. AnswerPrinter sees the answer bytes in the order they arrive and counts the lines
 * that start with "ERR ", which decides the exit code.
 */
#include "tools/qxrun/live/control_client.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "tools/qxrun/live/control_address.h"
#include "tools/qxrun/live/control_socket.h"

namespace qxrun {
namespace {

// Loops because send may take only part of the bytes. MSG_NOSIGNAL makes a closed peer an error
// return instead of a SIGPIPE.
bool SendAll(int fd, const std::string& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t put = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (put < 0 && errno == EINTR) continue;
        if (put < 0) return false;
        sent += size_t(put);
    }
    return true;
}

// Answers as they arrive: printed at once, with a count of the ERR lines.
class AnswerPrinter {
  public:
    explicit AnswerPrinter(std::FILE* out) : m_out(out) {}
    bool Take(const char* data, size_t size) {
        for (size_t i = 0; i < size; ++i) {
            // The state carries across calls, so a line split between two chunks is still judged
            // by its first four bytes. After "OK\nERR x\n" the count is one.
            if (m_atLineStart) m_start.clear();
            m_atLineStart = data[i] == '\n';
            if (m_start.size() < 4) m_start += data[i];
            if (m_start == "ERR ") {
                ++m_errors;
                // The fifth byte makes m_start stop matching, and stop growing, for the rest of
                // the line.
                m_start += '.';  // counted once
            }
        }
        return std::fwrite(data, 1, size, m_out) == size && std::fflush(m_out) == 0;
    }
    size_t Errors() const { return m_errors; }

  private:
    std::FILE* m_out;
    bool m_atLineStart = true;
    std::string m_start;
    size_t m_errors = 0;
};

}  // namespace

int RunControlClient(const std::string& text, const std::vector<std::string>& lines,
                     std::FILE* answers, std::FILE* errors) {
    ControlAddress address;
    if (const std::string bad = ParseControlAddress(text, &address); !bad.empty()) {
        std::fprintf(errors, "qxrun: --send %s\n", bad.c_str());
        return 1;
    }
    std::string error;
    const UniqueFd fd = ConnectControl(address, &error);
    if (!fd.Valid()) {
        std::fprintf(errors, "qxrun: --send %s\n", error.c_str());
        return kExitControlConnection;
    }
    const bool fromStdin = lines.empty();
    // The argument lines go out in one write, then the write side is shut so the server sees the
    // end of input and can close once it has answered them all.
    if (!fromStdin) {
        std::string all;
        for (const std::string& line : lines) all += line + "\n";
        if (!SendAll(fd.Get(), all)) {
            std::fprintf(errors, "qxrun: --send %s: %s\n", text.c_str(), std::strerror(errno));
            return kExitControlConnection;
        }
        ::shutdown(fd.Get(), SHUT_WR);
    }
    AnswerPrinter printer(answers);
    bool stdinOpen = fromStdin;
    char buffer[65536];
    for (;;) {
        // Standard input is watched only while it is open; with a count of one, poll ignores the
        // second entry.
        pollfd fds[2] = {{fd.Get(), POLLIN, 0}, {STDIN_FILENO, short(stdinOpen ? POLLIN : 0), 0}};
        if (::poll(fds, stdinOpen ? 2 : 1, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (stdinOpen && fds[1].revents != 0) {
            const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) continue;
            if (got > 0 && !SendAll(fd.Get(), std::string(buffer, size_t(got)))) {
                std::fprintf(errors, "qxrun: --send %s: %s\n", text.c_str(), std::strerror(errno));
                return kExitControlConnection;
            }
            // End of file or a read error ends forwarding; shutting the write side tells the
            // server that no more requests will come.
            if (got <= 0) {
                stdinOpen = false;
                ::shutdown(fd.Get(), SHUT_WR);
            }
        }
        if (fds[0].revents != 0) {
            const ssize_t got = ::recv(fd.Get(), buffer, sizeof buffer, 0);
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) {
                std::fprintf(errors, "qxrun: --send %s: %s\n", text.c_str(), std::strerror(errno));
                return kExitControlConnection;
            }
            // The server closed its side, so every answer has arrived.
            if (got == 0) break;
            if (!printer.Take(buffer, size_t(got))) {
                std::fprintf(errors, "qxrun: --send: standard output: write failed\n");
                return 4;
            }
        }
    }
    // Exit kExitControlError when any answer line began with "ERR ", otherwise 0.
    return printer.Errors() > 0 ? kExitControlError : 0;
}

}  // namespace qxrun
