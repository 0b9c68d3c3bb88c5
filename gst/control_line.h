// One line of the control script's language run on the filter: the reply a `command` gets.
#pragma once

#include <string>
#include <string_view>

#include "qxfilter/overlay_control.h"

// Parses `line` with the control language's parser and makes its call at once. The reply is what
// qxrun reports for the same script line, without the place ("show.qx:3: frame 0: "): "" for a
// setter that returned 0, "METHOD -> VALUES" for a getter, "METHOD returned N (argument
// rejected)" for a call that returned non-zero; "error: WHAT" for a line that does not parse or
// names a frame (no call made).
std::string RunControlLine(std::string_view line, IOverlayControl* control);
