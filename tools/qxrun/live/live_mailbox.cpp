/*
 * Guards the request and answer queues with one mutex, under which each call only swaps or appends
 * vectors.
 */
#include "tools/qxrun/live/live_mailbox.h"

namespace qxrun {

bool LiveMailbox::Post(LiveRequest request) {
    std::lock_guard lock(m_lock);
    if (m_closed) return false;
    m_requests.push_back(std::move(request));
    return true;
}

std::vector<LiveAnswer> LiveMailbox::TakeAnswers() {
    std::lock_guard lock(m_lock);
    return std::exchange(m_answers, {});
}

std::vector<LiveRequest> LiveMailbox::TakeRequests() {
    std::lock_guard lock(m_lock);
    return std::exchange(m_requests, {});
}

void LiveMailbox::Answer(std::vector<LiveAnswer> answers) {
    if (answers.empty()) return;
    bool wake = false;
    {
        std::lock_guard lock(m_lock);
        // Moving the whole vector when no answers are pending avoids appending them one by one.
        if (m_answers.empty()) {
            m_answers = std::move(answers);
        } else {
            for (LiveAnswer& a : answers) m_answers.push_back(std::move(a));
        }
        const auto now = std::chrono::steady_clock::now();
        // Example: answers at 0 ms wake the server, answers at 1 ms do not, and answers at 2.5 ms
        // do. The callback runs after the lock is released.
        if (!m_lastWake || now - *m_lastWake >= kAnswerWakeInterval) {
            m_lastWake = now;
            wake = true;
        }
    }
    if (wake && m_wake) {
        m_wake();
        ++m_wakes;
    }
}

std::vector<LiveRequest> LiveMailbox::Close() {
    std::lock_guard lock(m_lock);
    m_closed = true;
    return std::exchange(m_requests, {});
}

}  // namespace qxrun
