/*
 * Makes a parsed call through its table entry's invoker and turns the result into the text a host
 * replies with.
 */
#include "control/control_call.h"

namespace qxcontrol {

CallResult ControlCall::Apply(IOverlayControl* control) const {
    return Invoke(control, *method, args);
}

std::string FormatResult(const ControlCall& call, const CallResult& result) {
    const std::string name = call.method->name;
    // Any non-zero result is printed in decimal, and only S_FALSE adds the rejection note.
    if (result.result != S_OK) {
        return name + " returned " + std::to_string(result.result) +
               (result.result == S_FALSE ? " (argument rejected)" : "");
    }
    // Only a getter that returned 0 wrote its variables.
    return result.output.empty() ? "" : name + " -> " + result.output;
}

}  // namespace qxcontrol
