/*
 * Serves the control connections on one thread. Start creates two eventfds and the thread, and Run
 * loops over poll() on the stop fd, the wake fd, every listening socket and every client. Wake,
 * Drain and the destructor reach that thread only by signaling an eventfd. Each round feeds the
 * lines it reads to the handler, collects the handler's output per connection, flushes it without
 * blocking, and closes connections that are done, broken or too far behind. After a stop, Run
 * either drains ready answers until a deadline or closes everything at once.
 */
#include "tools/qxrun/live/control_server.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace qxrun {
namespace {

// Read at most this much from one connection before serving the others.
constexpr size_t kReadChunk = 65536;

// Adds one to the eventfd counter, which makes it readable for poll; an interrupted write is
// retried.
void Signal(int eventFd) {
    const uint64_t one = 1;
    while (::write(eventFd, &one, sizeof one) < 0 && errno == EINTR) {
    }
}

// A read from a plain eventfd returns the counter and sets it to zero, so several Wake calls are
// answered by one Woken.
void ClearEvent(int eventFd) {
    uint64_t count = 0;
    while (::read(eventFd, &count, sizeof count) < 0 && errno == EINTR) {
    }
}

}  // namespace

// `out` holds answer bytes not yet sent, and `sent` counts how many from its start already went.
// Flush empties both once everything is written. `inputEnded` stops reading from the connection.
struct ControlServer::Client {
    UniqueFd fd;
    uint64_t id = 0;
    LineSplitter lines;
    std::string out;
    size_t sent = 0;  // bytes of `out` already written
    bool inputEnded = false;
};

std::unique_ptr<ControlServer> ControlServer::Start(
    std::vector<std::unique_ptr<ListenSocket>> sockets, ControlHandler* handler,
    std::function<void(const std::string&)> log, std::string* error) {
    std::unique_ptr<ControlServer> s(new ControlServer);
    s->m_sockets = std::move(sockets);
    s->m_handler = handler;
    s->m_log = std::move(log);
    s->m_wake.Reset(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    s->m_stop.Reset(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!s->m_wake.Valid() || !s->m_stop.Valid()) {
        *error = std::string("control server: eventfd: ") + std::strerror(errno);
        return nullptr;
    }
    // The thread starts only after both eventfds exist, so a null return leaves no thread behind.
    // The thread holds a raw pointer, and the destructor joins it before the object goes away.
    s->m_thread = std::thread([server = s.get()] { server->Run(); });
    return s;
}

ControlServer::~ControlServer() {
    if (m_thread.joinable()) {
        // m_drainMs is still -1 here, so Run skips draining and closes every connection.
        Signal(m_stop.Get());
        m_thread.join();
    }
}

void ControlServer::Wake() {
    Signal(m_wake.Get());
}

void ControlServer::Drain(int graceMs) {
    if (!m_thread.joinable()) return;
    // A negative grace becomes 0 so it still counts as a drain: Drain(-5) sends what goes out
    // without waiting, then closes.
    m_drainMs = graceMs < 0 ? 0 : graceMs;
    Signal(m_stop.Get());
    m_thread.join();
}

void ControlServer::Run() {
    std::vector<pollfd> fds;
    for (;;) {
        fds.clear();
        fds.push_back({m_stop.Get(), POLLIN, 0});
        fds.push_back({m_wake.Get(), POLLIN, 0});
        for (const auto& s : m_sockets) fds.push_back({s->Fd(), POLLIN, 0});
        const size_t firstClient = fds.size();
        for (const auto& c : m_clients) {
            short events = c->inputEnded ? 0 : POLLIN;
            if (c->sent < c->out.size()) events |= POLLOUT;
            fds.push_back({c->fd.Get(), events, 0});
        }
        const int waitMs = m_handler->AnswerWaitMs();
        const int ready = ::poll(fds.data(), fds.size(), waitMs);
        if (ready < 0) {
            if (errno == EINTR) continue;
            m_log(std::string("control server: poll: ") + std::strerror(errno));
            break;
        }
        // A stop wins over every other event in the same round; m_drainMs decides what happens
        // after the loop.
        if (fds[0].revents != 0) break;
        if (fds[1].revents != 0) ClearEvent(m_wake.Get());
        // Woken runs after an explicit wake and, whenever the handler set a wait limit, after
        // every return of poll including a timeout. That way answers are looked for at least every
        // AnswerWaitMs.
        if (fds[1].revents != 0 || waitMs >= 0) m_handler->Woken();
        for (size_t i = 0; i < m_sockets.size(); ++i)
            if (fds[2 + i].revents != 0) Accept(m_sockets[i]->Fd());
        // Clients accepted just now are not in `fds`; they are polled next time round.
        const size_t polled = fds.size() - firstClient;
        // Sized for all clients, including any that Accept just appended. Those sit past `polled`,
        // so the polled indices still line up with m_clients.
        std::vector<bool> closeIt(m_clients.size(), false);
        std::vector<std::string> why(m_clients.size());
        for (size_t i = 0; i < polled; ++i) {
            const short revents = fds[firstClient + i].revents;
            if (revents == 0) continue;
            if (m_clients[i]->inputEnded) {
                // Gone both ways: nobody is left to read an answer.
                closeIt[i] = (revents & (POLLHUP | POLLERR)) != 0;
            } else if ((revents & (POLLIN | POLLHUP | POLLERR)) != 0 && !ReadFrom(*m_clients[i])) {
                closeIt[i] = true;
            }
        }
        for (size_t i = 0; i < m_clients.size(); ++i) {
            if (closeIt[i]) continue;
            Client& c = *m_clients[i];
            c.out += m_handler->TakeOutput(c.id);
            // The check comes before any send. With 1,048,577 bytes pending (one over
            // kMaxUnsentBytes), the client is dropped even if Flush could have sent part of them.
            if (c.out.size() - c.sent > kMaxUnsentBytes) {
                closeIt[i] = true;
                why[i] = "it does not read its replies";
                continue;
            }
            if (!Flush(c)) {
                closeIt[i] = true;
                continue;
            }
            // After a complete Flush, `sent` and `out.size()` are both 0, so this asks the handler
            // only when nothing is pending.
            if (c.sent == c.out.size() && m_handler->Done(c.id)) closeIt[i] = true;
        }
        // Closing from the back keeps the indices of the entries still to be visited valid after
        // each erase.
        for (size_t i = m_clients.size(); i-- > 0;)
            if (closeIt[i]) Close(i, why[i]);
    }

    // Draining: what is ready is sent, within the grace period.
    const int graceMs = m_drainMs.load();
    if (graceMs >= 0) {
        // One Woken gathers the answers that became ready since the last round.
        m_handler->Woken();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(graceMs);
        for (;;) {
            fds.clear();
            for (size_t i = m_clients.size(); i-- > 0;) {
                Client& c = *m_clients[i];
                c.out += m_handler->TakeOutput(c.id);
                // A client is closed once its output is all sent or sending fails. One still
                // waiting for buffer space stays and is polled for POLLOUT until the deadline.
                if (!Flush(c) || c.sent == c.out.size()) Close(i, "");
            }
            if (m_clients.empty()) break;
            for (const auto& c : m_clients) fds.push_back({c->fd.Get(), POLLOUT, 0});
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                                  deadline - std::chrono::steady_clock::now())
                                  .count();
            if (left <= 0) break;
            if (::poll(fds.data(), fds.size(), int(left)) < 0 && errno != EINTR) break;
        }
    }
    // Clients left after the deadline or a poll error, or after a stop without a drain, are closed
    // here.
    for (size_t i = m_clients.size(); i-- > 0;) Close(i, "");
}

void ControlServer::Accept(int listenFd) {
    for (;;) {
        // The listening sockets are non-blocking, so the loop accepts every waiting connection and
        // ends at EAGAIN.
        UniqueFd fd(::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
        if (!fd.Valid()) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            // EAGAIN: no more waiting; EMFILE and the like: try again at the next event.
            return;
        }
        // The busy message is sent on a best-effort basis; the connection never reaches the
        // handler.
        if (m_clients.size() >= kMaxControlClients) {
            static const char kBusy[] = "ERR busy too many clients (at most 16)\n";
            (void)!::send(fd.Get(), kBusy, sizeof kBusy - 1, MSG_NOSIGNAL | MSG_DONTWAIT);
            continue;
        }
        auto client = std::make_unique<Client>();
        client->fd = std::move(fd);
        client->id = m_nextId++;
        m_handler->Opened(client->id);
        m_clients.push_back(std::move(client));
        // Mirrored into an atomic so that Connections() can read it from other threads.
        m_connectionCount = m_clients.size();
    }
}

bool ControlServer::ReadFrom(Client& c) {
    char buffer[kReadChunk];
    const ssize_t got = ::recv(c.fd.Get(), buffer, sizeof buffer, 0);
    // EINTR and EAGAIN keep the connection; any other error closes it.
    if (got < 0) return errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK;
    std::vector<ControlLine> lines;
    if (got == 0) {
        // At end of input, Finish hands over whatever is left of an unterminated last line, so the
        // handler sees every line before InputEnded.
        c.lines.Finish(&lines);
    } else {
        c.lines.Feed(std::string_view(buffer, size_t(got)), &lines);
    }
    for (const ControlLine& line : lines) m_handler->Line(c.id, line);
    if (got == 0) {
        c.inputEnded = true;
        m_handler->InputEnded(c.id);
    }
    return true;
}

bool ControlServer::Flush(Client& c) {
    while (c.sent < c.out.size()) {
        const ssize_t put = ::send(c.fd.Get(), c.out.data() + c.sent, c.out.size() - c.sent,
                                   MSG_NOSIGNAL | MSG_DONTWAIT);
        if (put < 0) {
            if (errno == EINTR) continue;
            // A full socket buffer is not an error: the rest stays in `out`, and POLLOUT brings
            // the client back next round.
            return errno == EAGAIN || errno == EWOULDBLOCK;
        }
        c.sent += size_t(put);
    }
    c.out.clear();
    c.sent = 0;
    return true;
}

void ControlServer::Close(size_t index, const std::string& why) {
    const uint64_t id = m_clients[index]->id;
    // Only drops with a reason are logged; ordinary closes pass "".
    if (!why.empty()) m_log("control: connection " + std::to_string(id) + " closed: " + why);
    m_clients.erase(m_clients.begin() + std::ptrdiff_t(index));
    m_connectionCount = m_clients.size();
    // The handler hears of the close only after the client is erased and the count updated.
    m_handler->Closed(id);
}

}  // namespace qxrun
