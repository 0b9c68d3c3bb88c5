// A second thread for one half of a frame's work: Run hands one job to the worker and does the
// other on the caller's thread, returning when both are done. The thread starts with the first
// Run and ends with the object.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace qxrun {

class BandWorker {
  public:
    BandWorker() = default;
    ~BandWorker();
    BandWorker(const BandWorker&) = delete;
    BandWorker& operator=(const BandWorker&) = delete;

    void Run(const std::function<void()>& onWorker, const std::function<void()>& onCaller);

  private:
    void Loop();

    std::thread m_thread;
    std::mutex m_lock;
    std::condition_variable m_changed;
    const std::function<void()>* m_job = nullptr;  // set while a job waits or runs
    bool m_quit = false;
};

}  // namespace qxrun
