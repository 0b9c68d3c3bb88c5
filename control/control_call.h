// One control call, parsed and self-contained: the method (from the static table), its argument
// values and, when the line named one, the frame it belongs to. It holds no pointer into the text
// it came from, so it may be parsed on one thread and applied later on another (a streaming
// thread, between two frames).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "control/method_table.h"

namespace qxcontrol {

struct ControlCall {
    // "@FRAME": the frame (counted from 0) before which the call is made; empty when the line gave
    // none. A host decides what no frame means (a script: before frame 0; a live channel: before
    // the next frame).
    std::optional<int64_t> frame;
    const MethodInfo* method = nullptr;
    std::vector<ArgValue> args;

    // Makes the call on `control`. Call it where the host allows interface calls (between frames
    // for a streaming filter); `control` is borrowed for the call only.
    CallResult Apply(IOverlayControl* control) const;
};

// The result in the language's words, without a place: "" for a setter that returned 0,
// "GetTextAlign -> 1" for a getter that returned 0, "SetTextBackColor returned 1 (argument
// rejected)" for any call that returned non-zero.
std::string FormatResult(const ControlCall& call, const CallResult& result);

}  // namespace qxcontrol
