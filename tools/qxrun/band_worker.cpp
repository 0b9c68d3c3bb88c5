/*
 * Runs two jobs at once: Run starts the worker thread on first use, posts a pointer to onWorker
 * under the lock, runs onCaller itself, then waits until Loop clears the pointer. Loop runs each
 * posted job and then notifies the waiters.
 */
#include "tools/qxrun/band_worker.h"

namespace qxrun {

BandWorker::~BandWorker() {
    if (!m_thread.joinable()) return;
    {
        std::lock_guard lock(m_lock);
        m_quit = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

void BandWorker::Run(const std::function<void()>& onWorker, const std::function<void()>& onCaller) {
    if (!m_thread.joinable()) m_thread = std::thread([this] { Loop(); });
    {
        std::lock_guard lock(m_lock);
        m_job = &onWorker;
    }
    m_changed.notify_all();
    onCaller();
    std::unique_lock lock(m_lock);
    // Waiting for the cleared pointer keeps onWorker alive while the worker still calls it,
    // because m_job points at Run's argument.
    m_changed.wait(lock, [&] { return m_job == nullptr; });
}

void BandWorker::Loop() {
    std::unique_lock lock(m_lock);
    for (;;) {
        m_changed.wait(lock, [&] { return m_quit || m_job != nullptr; });
        if (m_quit) return;
        const std::function<void()>* job = m_job;
        // The job runs unlocked so Run can take the lock after onCaller.
        lock.unlock();
        (*job)();
        lock.lock();
        m_job = nullptr;
        m_changed.notify_all();
    }
}

}  // namespace qxrun
