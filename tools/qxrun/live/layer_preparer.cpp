/*
 * Runs request preparations on one worker thread, in the order Start hands them in. Start captures
 * text and image-fit looks on the caller's thread, then queues a Job under m_lock and wakes Run.
 * Run takes the jobs one at a time, calls the filter's Prepare methods outside the lock, drops its
 * reference to the filter and then sets the ticket. Stop sets m_stopping, clears the queue and
 * joins, so jobs still queued keep unready tickets.
 */
#include "tools/qxrun/live/layer_preparer.h"

#include <utility>

namespace qxrun {

// m_thread is declared after m_lock, m_wake, m_jobs and m_stopping, so they exist before Run
// starts; it must stay the last member.
LayerPreparer::LayerPreparer() : m_thread([this] { Run(); }) {}

LayerPreparer::~LayerPreparer() {
    Stop();
}

std::shared_ptr<const LayerPreparer::Ticket> LayerPreparer::Start(
    ComPtr<ILayerPreparation> target, std::vector<Preparation> preparations) {
    auto ticket = std::make_shared<Ticket>();
    for (Preparation& p : preparations) {
        if (p.kind == Preparation::Kind::kText)
            target->CaptureText(p.index, p.text ? p.text->c_str() : nullptr, &p.capture);
        else if (p.kind == Preparation::Kind::kImageFit)
            target->CaptureImageFit(p.index, p.path ? p.path->c_str() : nullptr, &p.capture);
    }
    {
        std::lock_guard lock(m_lock);
        if (m_stopping) return ticket;  // never ready: the stream has ended
        m_jobs.push_back({std::move(target), std::move(preparations), ticket});
    }
    m_wake.notify_one();
    return ticket;
}

void LayerPreparer::Stop() {
    {
        std::lock_guard lock(m_lock);
        m_stopping = true;
        m_jobs.clear();
    }
    m_wake.notify_one();
    if (m_thread.joinable()) m_thread.join();
}

void LayerPreparer::Run() {
    for (;;) {
        Job job;
        {
            std::unique_lock lock(m_lock);
            // The predicate covers a notify sent before Run began waiting and any spurious wake;
            // once stopping, jobs still queued are never run.
            m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
            if (m_stopping) return;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        // What a preparation returns does not matter: the call it was for finds the image or
        // does the work itself, with the same result.
        for (const Preparation& p : job.preparations) {
            switch (p.kind) {
                case Preparation::Kind::kText:
                    if (p.capture != 0) job.target->PrepareCapture(p.capture);
                    break;
                case Preparation::Kind::kImageFile:
                    job.target->PrepareImageFile(p.index, p.path->c_str());
                    break;
                case Preparation::Kind::kImageFit:
                    if (p.capture != 0) job.target->PrepareImageFit(p.capture);
                    break;
            }
        }
        job.target.Reset();  // before the ticket tells the streaming thread
        job.ticket->ready.store(true);
    }
}

}  // namespace qxrun
