/*
 * Records the settings that no getter reports, taken from each successful call and matched by
 * method name; a call that failed or has no method changes nothing.
 */
#include "tools/qxrun/live/settings_memory.h"

#include <cstring>

namespace qxrun {

void SettingsMemory::Observe(const qxcontrol::ControlCall& call, HRESULT result) {
    if (result != S_OK || call.method == nullptr) return;
    const char* name = call.method->name;
    const auto& a = call.args;
    // Slots other than 0 and 1 are ignored, to fit the two-entry array.
    if (std::strcmp(name, "LoadImageFile") == 0 && (a[0].i == 0 || a[0].i == 1)) {
        m_imageFile[a[0].i] = a[1].isNull ? std::nullopt : std::optional<std::string>(a[1].s);
    } else if (std::strcmp(name, "SetTickerMargin") == 0) {
        m_tickerMargin = a[0].i < 0 ? 0 : a[0].i;
    } else if (std::strcmp(name, "SetPenSize") == 0) {
        m_penSize = a[0].i;
    } else if (std::strcmp(name, "RenderText") == 0 && a[0].i != 2) {
        m_tickerIndex = a[0].i;
    }
}

}  // namespace qxrun
