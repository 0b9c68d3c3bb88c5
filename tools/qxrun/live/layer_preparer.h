// A thread of the live applier's own (and of the --text-file feed's) that runs the preparations
// of requests (preparation_plan.h) through the filter's ILayerPreparation, one request's after the
// other in the order they were handed in, so that the streaming thread never rasterises a text or
// reads a bitmap file itself when it makes a prepared request. Each request's preparations give it
// a ticket that reads ready once they have all run; the streaming thread polls it before each frame
// and never waits.
//
// The thread starts with the preparer, on the thread that makes it, not on the streaming thread:
// a thread inherits its maker's CPU affinity, and a host that gives its streaming thread a core of
// its own would otherwise have every preparation compete with its frames on that core.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/com/com_ptr.h"
#include "qxfilter/layer_preparation.h"
#include "tools/qxrun/live/preparation_plan.h"

namespace qxrun {

class LayerPreparer {
  public:
    struct Ticket {
        std::atomic<bool> ready{false};
    };

    // Starts the thread.
    LayerPreparer();
    LayerPreparer(const LayerPreparer&) = delete;
    LayerPreparer& operator=(const LayerPreparer&) = delete;
    // Stop().
    ~LayerPreparer();

    // Hands one request's preparations to the thread. Call it between
    // frames on the streaming thread: the looks of the texts are captured here, where no frame
    // holds the settings, and only the rasterising is left to the thread. `target` is held until
    // the preparations have run.
    std::shared_ptr<const Ticket> Start(ComPtr<ILayerPreparation> target,
                                        std::vector<Preparation> preparations);
    // Waits for the preparation that runs, drops those not begun (their tickets never read
    // ready) and ends the thread, so that no call reaches the filter afterwards.
    void Stop();

  private:
    struct Job {
        ComPtr<ILayerPreparation> target;
        std::vector<Preparation> preparations;
        std::shared_ptr<Ticket> ticket;
    };
    void Run();

    std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<Job> m_jobs;
    bool m_stopping = false;
    std::thread m_thread;
};

}  // namespace qxrun
