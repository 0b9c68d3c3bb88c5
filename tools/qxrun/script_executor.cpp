#include "tools/qxrun/script_executor.h"

#include <cstring>

namespace qxrun {
namespace {

// A RenderImage asked to show its slot that returned 0 with the slot still hidden: the filter
// takes a render of an empty slot as done, so a LoadImageFile that loaded nothing (a missing
// file, a folder, an undecodable one) would otherwise go unnoticed.
bool ShowsNothing(const qxcontrol::ControlCall& call, const qxcontrol::CallResult& result,
                  IOverlayControl* control) {
    if (std::strcmp(call.method->name, "RenderImage") != 0 || result.result != S_OK ||
        !call.args[1].b) {
        return false;
    }
    bool shown = true;
    return control->IsImageShown(call.args[0].i, &shown) == S_OK && !shown;
}

}  // namespace

ScriptExecutor::ScriptExecutor(std::vector<ScriptCall> calls) : m_calls(std::move(calls)) {}

size_t ScriptExecutor::ApplyDue(int64_t frame, IOverlayControl* control, std::ostream& report,
                                std::ostream& warnings) {
    size_t made = 0;
    while (m_next < m_calls.size() && m_calls[m_next].frame <= frame) {
        const ScriptCall& call = m_calls[m_next++];
        m_running = &call;
        const qxcontrol::CallResult r = call.call.Apply(control);
        m_running = nullptr;
        if (m_observer) m_observer(call.call, r.result);
        ++made;
        if (r.result != S_OK) ++m_rejected;
        const std::string where = CallPlace(call) + ": frame " + std::to_string(frame) + ": ";
        if (const std::string said = qxcontrol::FormatResult(call.call, r); !said.empty())
            report << where << said << "\n";
        if (ShowsNothing(call.call, r, control)) {
            const std::string slot = std::to_string(call.call.args[0].i);
            warnings << where << "RenderImage " << slot << " shows nothing: image slot " << slot
                     << " holds no image (did its LoadImageFile load nothing?)\n";
        }
    }
    return made;
}

}  // namespace qxrun
