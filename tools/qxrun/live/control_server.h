// The control server's transport: listening sockets, up to kMaxControlClients connections, and one
// thread that serves them all with poll(), so no client waits for another and none waits for the
// video. Each connection's bytes become checked lines (LineSplitter) for a ControlHandler, and the
// handler's answers go back without blocking: a connection that does not read them is dropped once
// kMaxUnsentBytes wait for it. A client beyond the limit is told "ERR busy" and closed.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tools/qxrun/live/control_socket.h"
#include "tools/qxrun/live/line_splitter.h"
#include "tools/qxrun/live/unique_fd.h"

namespace qxrun {

inline constexpr size_t kMaxControlClients = 16;
inline constexpr size_t kMaxUnsentBytes = size_t{1} << 20;

// The protocol behind the transport. Every method runs on the server's thread; a connection is
// named by an id never reused within a run.
class ControlHandler {
  public:
    virtual ~ControlHandler() = default;
    virtual void Opened(uint64_t connection) = 0;
    virtual void Line(uint64_t connection, const ControlLine& line) = 0;
    // The client will send nothing more (it closed its side).
    virtual void InputEnded(uint64_t connection) = 0;
    // The connection is gone, for whatever reason; nothing more is asked about it.
    virtual void Closed(uint64_t connection) = 0;
    // Another thread called ControlServer::Wake, or AnswerWaitMs passed (answers may be ready).
    virtual void Woken() = 0;
    // How long the server may sleep when nothing wakes it: answers may become ready without a
    // wake, so the server looks for them (calls Woken) at least that often; -1: only when woken.
    virtual int AnswerWaitMs() = 0;
    // Answer text ready to send to the connection, in order; "" when none.
    virtual std::string TakeOutput(uint64_t connection) = 0;
    // True when the connection may close once its answers are sent (it asked to, or its input
    // ended and every request is answered).
    virtual bool Done(uint64_t connection) = 0;
};

class ControlServer {
  public:
    // Listens on every socket and starts the thread; null and *error when a socket cannot be
    // made. `log` gets notes from the server's thread (a connection dropped and why).
    static std::unique_ptr<ControlServer> Start(std::vector<std::unique_ptr<ListenSocket>> sockets,
                                                ControlHandler* handler,
                                                std::function<void(const std::string&)> log,
                                                std::string* error);
    // Stops at once: every connection is closed, the thread joined, the sockets removed.
    ~ControlServer();
    ControlServer(const ControlServer&) = delete;
    ControlServer& operator=(const ControlServer&) = delete;

    // Any thread: makes the server thread call ControlHandler::Woken soon.
    void Wake();
    // Stops taking connections and lines, sends what is ready to every connection (for at most
    // `graceMs`), closes them and ends the thread.
    void Drain(int graceMs);

    // The connections served now (for tests and messages).
    size_t Connections() const { return m_connectionCount.load(); }

  private:
    struct Client;
    ControlServer() = default;
    void Run();
    void Accept(int listenFd);
    // False when the connection must close.
    bool ReadFrom(Client& client);
    bool Flush(Client& client);
    void Close(size_t index, const std::string& why);

    std::vector<std::unique_ptr<ListenSocket>> m_sockets;
    ControlHandler* m_handler = nullptr;
    std::function<void(const std::string&)> m_log;
    UniqueFd m_wake;                 // eventfd: answers ready
    UniqueFd m_stop;                 // eventfd: stop or drain
    std::atomic<int> m_drainMs{-1};  // >= 0: drain with that grace
    std::vector<std::unique_ptr<Client>> m_clients;
    uint64_t m_nextId = 1;
    std::atomic<size_t> m_connectionCount{0};
    std::thread m_thread;
};

}  // namespace qxrun
