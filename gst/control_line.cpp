#include "gst/control_line.h"

#include "tools/qxrun/script.h"

std::string RunControlLine(std::string_view line, IOverlayControl* control) {
    qxrun::ScriptCall call;
    bool isCall = false;
    const std::string error = qxrun::ParseScriptLine(line, &call, &isCall);
    if (!error.empty()) return "error: " + error;
    if (!isCall) return "";
    const qxrun::InvokeResult r = qxrun::Invoke(control, *call.method, call.args);
    if (r.result != S_OK) {
        return std::string(call.method->name) + " returned " + std::to_string(r.result) +
               (r.result == S_FALSE ? " (argument rejected)" : "");
    }
    if (r.output.empty()) return "";
    return std::string(call.method->name) + " -> " + r.output;
}
