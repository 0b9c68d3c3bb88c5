// What the filter's getters cannot tell and STATE needs to rebuild the settings: the file each
// image slot loaded, the ticker's margin and direction, the pen's size. The host tells it every
// call it makes (script, live control, text files); only calls that returned 0 count.
#pragma once

#include <optional>
#include <string>

#include "control/control_call.h"

namespace qxrun {

class SettingsMemory {
  public:
    void Observe(const qxcontrol::ControlCall& call, HRESULT result);

    // The path LoadImageFile last loaded into `slot` (0 or 1); none when none was or null was.
    const std::optional<std::string>& ImageFile(int slot) const { return m_imageFile[slot & 1]; }
    std::optional<int> TickerMargin() const { return m_tickerMargin; }
    std::optional<int> PenSize() const { return m_penSize; }
    // The index the ticker was last rendered with (it fixes the direction).
    int TickerIndex() const { return m_tickerIndex; }

  private:
    std::optional<std::string> m_imageFile[2];
    std::optional<int> m_tickerMargin;
    std::optional<int> m_penSize;
    int m_tickerIndex = 0;
};

}  // namespace qxrun
