// The streaming thread's side of live control: before each frame it takes the posted requests,
// makes those that are due (no frame, or this one), answers each ("OK frame=N ...", "ERR ..."),
// and keeps those for later frames. A group's calls are made one after the other with nothing
// in between, so no frame sees part of a group. Nothing here waits for a client: answers are
// handed to the mailbox and the server's thread sends them.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "qxfilter/overlay_control.h"
#include "tools/qxrun/live/live_mailbox.h"
#include "tools/qxrun/live/settings_memory.h"

namespace qxrun {

class LiveApplier {
  public:
    // `memory` sees every call made; it is the host's, shared with its other callers.
    LiveApplier(LiveMailbox& mailbox, SettingsMemory& memory)
        : m_mailbox(mailbox), m_memory(memory) {}

    // Right before frame `frame` enters the filter. Returns the calls made.
    size_t BeforeFrame(int64_t frame, IOverlayControl* control);
    // The stream has ended after `frames` frames: every request still waiting is answered
    // "ERR ended", and later ones are refused.
    void Finish(int64_t frames);

    size_t CallsMade() const { return m_made; }
    size_t CallsRejected() const { return m_rejected; }

  private:
    void Apply(const LiveRequest& request, int64_t frame, IOverlayControl* control,
               std::vector<LiveAnswer>* answers);

    LiveMailbox& m_mailbox;
    SettingsMemory& m_memory;
    std::vector<LiveRequest> m_waiting;  // in the order they were posted
    size_t m_made = 0;
    size_t m_rejected = 0;
};

}  // namespace qxrun
