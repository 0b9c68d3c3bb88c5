#include "control/call_queue.h"

namespace qxcontrol {

void CallQueue::Post(ControlCall call, Completion done) {
    std::lock_guard lock(m_lock);
    m_posted.push_back({std::move(call), std::move(done)});
}

size_t CallQueue::ApplyDue(int64_t frame, IOverlayControl* control) {
    // The due calls leave the queue under the lock and are made outside it, so a poster never
    // waits for a call (a render may take long).
    std::vector<Posted> due;
    {
        std::lock_guard lock(m_lock);
        if (m_posted.empty()) return 0;
        std::vector<Posted> waiting;
        for (Posted& p : m_posted) {
            const bool isDue = !p.call.frame || *p.call.frame <= frame;
            (isDue ? due : waiting).push_back(std::move(p));
        }
        m_posted = std::move(waiting);
    }
    for (const Posted& p : due) {
        const CallResult result = p.call.Apply(control);
        if (p.done) p.done(p.call, result);
    }
    return due.size();
}

size_t CallQueue::Pending() const {
    std::lock_guard lock(m_lock);
    return m_posted.size();
}

std::vector<CallQueue::Posted> CallQueue::TakePending() {
    std::lock_guard lock(m_lock);
    std::vector<Posted> taken = std::move(m_posted);
    m_posted.clear();
    return taken;
}

}  // namespace qxcontrol
