// The streaming thread's side of live control: before each frame it takes the posted requests,
// makes those that are due (no frame, or this one), answers each ("OK frame=N ...", "ERR ..."),
// and keeps those for later frames. A group's calls are made one after the other with nothing
// in between, so no frame sees part of a group. Nothing here waits for a client: answers are
// handed to the mailbox and the server's thread sends them.
//
// Nor does a frame wait for a text to be rasterised or a bitmap file to be read, when the filter
// offers ILayerPreparation: a request with such calls (preparation_plan.h) has them prepared on
// the preparer's thread first, from the settings in force when it comes up for making, and is
// made at the first frame after they are ready, where its calls find their images waiting. The
// client's later requests wait behind it, so its requests keep their order; other clients' do
// not. A request whose client has a request named for this very frame (@N) is made now, prepared
// or not, so that @N keeps its frame: the calls then do their own work, as without preparation.
// Either way a call shows what it would have shown made unprepared at the frame it is answered
// with.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "qxfilter/overlay_control.h"
#include "tools/qxrun/live/layer_preparer.h"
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
    // The stream has ended after `frames` frames: the preparation that runs is waited for, and
    // every request still waiting is answered "ERR ended", and later ones are refused.
    void Finish(int64_t frames);

    size_t CallsMade() const { return m_made; }
    size_t CallsRejected() const { return m_rejected; }

  private:
    struct Waiting {
        LiveRequest request;
        bool planned = false;                                   // its preparations were looked for
        std::shared_ptr<const LayerPreparer::Ticket> prepared;  // null: nothing to wait for
    };
    // Whether `w`, due now, must wait for its preparations; starts them when it has some.
    bool AwaitsPreparation(Waiting& w, IOverlayControl* control);
    void Apply(const LiveRequest& request, int64_t frame, IOverlayControl* control,
               std::vector<LiveAnswer>* answers);

    LiveMailbox& m_mailbox;
    SettingsMemory& m_memory;
    std::vector<Waiting> m_waiting;  // in the order they were posted
    LayerPreparer m_preparer;
    size_t m_made = 0;
    size_t m_rejected = 0;
};

}  // namespace qxrun
