#include "tools/qxrun/script_executor.h"

namespace qxrun {

ScriptExecutor::ScriptExecutor(std::vector<ScriptCall> calls) : m_calls(std::move(calls)) {}

size_t ScriptExecutor::ApplyDue(int64_t frame, IOverlayControl* control, std::ostream& report) {
    size_t made = 0;
    while (m_next < m_calls.size() && m_calls[m_next].frame <= frame) {
        const ScriptCall& call = m_calls[m_next++];
        const InvokeResult r = Invoke(control, *call.method, call.args);
        ++made;
        const std::string where = call.source + ":" + std::to_string(call.line) + ": frame " +
                                  std::to_string(frame) + ": " + call.method->name;
        if (r.result != S_OK) {
            ++m_rejected;
            report << where << " returned " << r.result
                   << (r.result == S_FALSE ? " (argument rejected)" : "") << "\n";
        } else if (!r.output.empty()) {
            // Only a getter that returned 0 wrote its variables.
            report << where << " -> " << r.output << "\n";
        }
    }
    return made;
}

}  // namespace qxrun
