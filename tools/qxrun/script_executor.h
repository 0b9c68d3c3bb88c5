// Applies the control script's calls to an IOverlayControl as the frames go by.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <ostream>
#include <vector>

#include "tools/qxrun/script.h"

namespace qxrun {

class ScriptExecutor {
  public:
    // `calls` in frame order (as ParseScript gives them).
    explicit ScriptExecutor(std::vector<ScriptCall> calls);

    // Makes every call not yet made whose frame is at most `frame`, in order. Writes one line to
    // `report` for each non-zero result and for the values of each getter that returned 0, and
    // one line to `warnings` for a RenderImage that succeeded and still shows nothing (its slot
    // holds no image: the LoadImageFile before it loaded none). Returns the calls made.
    size_t ApplyDue(int64_t frame, IOverlayControl* control, std::ostream& report,
                    std::ostream& warnings);

    // Sees every call made, with its result (on the thread that makes the calls).
    using Observer = std::function<void(const qxcontrol::ControlCall& call, HRESULT result)>;
    void SetObserver(Observer observer) { m_observer = std::move(observer); }

    // Calls still waiting (their frame never came).
    size_t Pending() const { return m_calls.size() - m_next; }
    // Calls that returned a non-zero result so far.
    size_t Rejected() const { return m_rejected; }
    // The call being made (null between calls); any thread may ask, to say what a busy filter
    // is doing.
    const ScriptCall* Running() const { return m_running; }

  private:
    std::vector<ScriptCall> m_calls;
    size_t m_next = 0;
    size_t m_rejected = 0;
    std::atomic<const ScriptCall*> m_running{nullptr};
    Observer m_observer;
};

}  // namespace qxrun
