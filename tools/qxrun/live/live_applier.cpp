/*
 * Before each frame, moves the posted requests into m_waiting and sorts each one. Requests for
 * later frames wait, requests for passed frames get ERR late, and the rest are applied unless
 * their client must wait for preparations started through m_preparer. The answers of a frame are
 * collected and handed to the mailbox in one Answer call. Finish stops the preparer before it
 * answers every request left over.
 */
#include "tools/qxrun/live/live_applier.h"

#include <set>

#include "tools/qxrun/live/state_script.h"

namespace qxrun {
namespace {

// Only the answer for a request's final slot is marked last; LiveProtocol::Woken uses that flag to
// count the request as answered.
LiveAnswer AnswerTo(const LiveRequest& request, size_t slot, std::string text) {
    return {request.connection, request.slots[slot], std::move(text),
            slot + 1 == request.slots.size()};
}

}  // namespace

size_t LiveApplier::BeforeFrame(int64_t frame, IOverlayControl* control) {
    for (LiveRequest& r : m_mailbox.TakeRequests())
        m_waiting.push_back({std::move(r), false, nullptr});
    // Requests posted from now on wait for the next frame.
    m_mailbox.nextFrame = frame + 1;
    if (m_waiting.empty()) return 0;
    const size_t before = m_made;
    // Clients with a request for this very frame: all of theirs that is due is made now.
    std::set<uint64_t> pinned;
    for (const Waiting& w : m_waiting)
        if (w.request.frame && *w.request.frame == frame) pinned.insert(w.request.connection);
    std::set<uint64_t> held;  // clients with a request that waits for its preparations
    std::vector<LiveAnswer> answers;
    std::vector<Waiting> later;
    for (Waiting& w : m_waiting) {
        const LiveRequest& r = w.request;
        if (r.frame && *r.frame > frame) {
            later.push_back(std::move(w));
        } else if (r.frame && *r.frame < frame) {
            const std::string late = "ERR late frame " + std::to_string(*r.frame) +
                                     " has passed (the next frame is " + std::to_string(frame) +
                                     "); not applied";
            for (size_t i = 0; i < r.slots.size(); ++i) answers.push_back(AnswerTo(r, i, late));
        } else if (!pinned.count(r.connection) &&
                   (held.count(r.connection) || AwaitsPreparation(w, control))) {
            // Once one of a client's requests is held, its later due requests are held without
            // starting their preparations, because held is checked first. A pinned client skips
            // preparation entirely. Example: at frame 10, client B's text request is held and its
            // next plain call waits behind it, while client A, with an @10 request, has all its
            // due requests applied now.
            held.insert(r.connection);
            later.push_back(std::move(w));
        } else {
            Apply(r, frame, control, &answers);
        }
    }
    m_waiting = std::move(later);
    m_mailbox.Answer(std::move(answers));
    // Counts the calls made this frame, rejected ones included.
    return m_made - before;
}

bool LiveApplier::AwaitsPreparation(Waiting& w, IOverlayControl* control) {
    // Planning happens once, at the first frame the request is due. With no plan, or with no
    // ILayerPreparation on the control, prepared stays null and the request never waits.
    if (!w.planned) {
        w.planned = true;
        std::vector<Preparation> plan = PlanPreparations(w.request.calls);
        if (plan.empty()) return false;
        ComPtr<ILayerPreparation> target;
        control->QueryInterface(IID_ILayerPreparation,
                                reinterpret_cast<void**>(target.ReleaseAndGetAddressOf()));
        if (!target) return false;
        w.prepared = m_preparer.Start(std::move(target), std::move(plan));
    }
    return w.prepared && !w.prepared->ready.load();
}

void LiveApplier::Apply(const LiveRequest& r, int64_t frame, IOverlayControl* control,
                        std::vector<LiveAnswer>* answers) {
    const std::string at = "frame=" + std::to_string(frame);
    if (r.kind == LiveRequest::Kind::kState) {
        const std::vector<std::string> lines = StateScript(control, m_memory);
        std::string text = "OK " + at + " lines=" + std::to_string(lines.size());
        for (const std::string& line : lines) text += "\n" + line;
        answers->push_back(AnswerTo(r, 0, std::move(text)));
        return;
    }
    // Each call is made and answered in turn, whatever earlier calls returned. Its answer goes to
    // slot i, and the memory observes every result.
    for (size_t i = 0; i < r.calls.size(); ++i) {
        const qxcontrol::ControlCall& call = r.calls[i];
        const qxcontrol::CallResult result = call.Apply(control);
        m_memory.Observe(call, result.result);
        ++m_made;
        if (result.result != S_OK) {
            ++m_rejected;
            answers->push_back(
                AnswerTo(r, i, "ERR rejected " + at + " " + qxcontrol::FormatResult(call, result)));
        } else {
            answers->push_back(
                AnswerTo(r, i, "OK " + at + (result.output.empty() ? "" : " " + result.output)));
        }
    }
    // COMMIT's answer comes after the group's own.
    if (r.kind == LiveRequest::Kind::kGroup)
        answers->push_back(AnswerTo(r, r.calls.size(), "OK " + at));
}

void LiveApplier::Finish(int64_t frames) {
    // Stopping first waits for a running preparation, so no preparer call reaches the filter while
    // the leftover requests are answered.
    m_preparer.Stop();
    std::vector<LiveRequest> left;
    for (Waiting& w : m_waiting) left.push_back(std::move(w.request));
    m_waiting.clear();
    for (LiveRequest& r : m_mailbox.Close()) left.push_back(std::move(r));
    std::vector<LiveAnswer> answers;
    for (const LiveRequest& r : left) {
        const std::string text =
            "ERR ended the video ended after " + std::to_string(frames) + " frames" +
            (r.frame ? " (before frame " + std::to_string(*r.frame) + ")" : "") + "; not applied";
        for (size_t i = 0; i < r.slots.size(); ++i) answers.push_back(AnswerTo(r, i, text));
    }
    m_mailbox.Answer(std::move(answers));
}

}  // namespace qxrun
