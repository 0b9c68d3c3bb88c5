// STATE: the filter's current settings as control-script lines that rebuild them when replayed on
// a fresh filter, read through the getters (and SettingsMemory for what no getter tells). The
// drawing's strokes are pixels, not settings, and are not part of it.
#pragma once

#include <string>
#include <vector>

#include "qxfilter/overlay_control.h"
#include "tools/qxrun/live/settings_memory.h"

namespace qxrun {

// Call between frames (on the streaming thread), so the lines describe one frame's settings.
std::vector<std::string> StateScript(IOverlayControl* control, const SettingsMemory& memory);

}  // namespace qxrun
