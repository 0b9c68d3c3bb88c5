// What of a request can be prepared before the streaming thread makes it: each RenderText that
// shows a text, with the text it will render, each LoadImageFile with its path, and each
// RenderImage that shows a slot, with the bitmap it will fit: the one of the path a LoadImageFile
// of that slot earlier in the request loads, else the slot's own. The text is the one a SetText of
// the same layer earlier in the request gives, else the layer's own when the request is made. A
// RenderText after a setter of its layer's look in the same request is left out: the look it will
// render cannot be known before the setter is made, so the call renders between frames as it would
// without preparation; so is a RenderImage after a SetImageScale of its slot, and one after a
// LoadImageFile of no file.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "control/control_call.h"

namespace qxrun {

struct Preparation {
    enum class Kind { kText, kImageFile, kImageFit };
    Kind kind = Kind::kText;
    int index = 0;                    // the text index or the image slot
    std::optional<std::string> text;  // kText: none renders the layer's own text
    std::optional<std::string> path;  // kImageFile; kImageFit: none fits the slot's own bitmap
    // kText, kImageFit: the filter's copy of what the call reads (CaptureText, CaptureImageFit)
    ULONG capture = 0;
};

std::vector<Preparation> PlanPreparations(const std::vector<qxcontrol::ControlCall>& calls);

}  // namespace qxrun
