#include "gst/control_line.h"

#include "control/line_parser.h"

std::string RunControlLine(std::string_view line, IOverlayControl* control) {
    const qxcontrol::ParsedLine parsed = qxcontrol::ParseLine(line);
    switch (parsed.kind) {
        case qxcontrol::ParsedLine::Kind::kNothing:
            return "";
        case qxcontrol::ParsedLine::Kind::kError:
            return "error: " + parsed.error;
        case qxcontrol::ParsedLine::Kind::kCall:
            break;
    }
    // A command is made at once: a frame number has nothing to wait for here.
    if (parsed.call.frame) return "error: a command takes no @FRAME: it is made at once";
    return qxcontrol::FormatResult(parsed.call, parsed.call.Apply(control));
}
