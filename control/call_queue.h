// Control calls handed from the threads that receive them (a control channel, an application's
// command) to the thread that makes them: the streaming thread, between two frames, so a frame
// never sees half of a line's effect. Posting never waits for a frame or a render.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "control/control_call.h"

namespace qxcontrol {

class CallQueue {
  public:
    // Runs on the applying thread right after the call is made; the next frame waits for it, so
    // it should only hand the result on (format it, queue a reply).
    using Completion = std::function<void(const ControlCall& call, const CallResult& result)>;

    struct Posted {
        ControlCall call;
        Completion done;  // may be empty
    };

    // Any thread.
    void Post(ControlCall call, Completion done = nullptr);

    // The applying thread, before frame `frame` (counted from 0) enters the filter: makes every
    // posted call that names no frame or a frame at most `frame`, in the order they were posted,
    // and runs each one's completion. Calls for later frames wait. Returns the calls made. Calls
    // posted while this runs wait for the next frame.
    size_t ApplyDue(int64_t frame, IOverlayControl* control);

    // Calls waiting (for their frame, or for the next ApplyDue).
    size_t Pending() const;
    // Removes the waiting calls and hands them back unmade (at the end of a stream, say, to
    // answer them).
    std::vector<Posted> TakePending();

  private:
    mutable std::mutex m_lock;
    std::vector<Posted> m_posted;  // in posting order
};

}  // namespace qxcontrol
