// How a run is told to stop early: a flag for the threads that look, and a pipe that becomes
// readable for those waiting in the system (a read from a stalled producer wakes up at once).
// Request() is async-signal-safe, so a signal handler calls it.
#pragma once

#include <atomic>

namespace qxrun {

class WakePipe {
  public:
    WakePipe();
    ~WakePipe();
    WakePipe(const WakePipe&) = delete;
    WakePipe& operator=(const WakePipe&) = delete;
    // Readable from the first Wake() on, for good.
    int ReadFd() const { return m_fds[0]; }
    void Wake() noexcept;

  private:
    int m_fds[2] = {-1, -1};
};

class Interrupt {
  public:
    void Request() noexcept {
        m_requested.store(true);
        m_wake.Wake();
    }
    bool Requested() const { return m_requested.load(); }
    int WakeFd() const { return m_wake.ReadFd(); }

  private:
    std::atomic<bool> m_requested{false};
    WakePipe m_wake;
};

}  // namespace qxrun
