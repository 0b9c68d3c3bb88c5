// --realtime: hands frames on at the input's frame rate, as a live source would, instead of as
// fast as they can be read (ffmpeg's -re). Frame N is due N frame periods after the first; a
// frame that is late already is not held, and no frame is skipped to catch up.
#pragma once

#include <chrono>
#include <cstdint>
#include <vector>

#include "tools/qxrun/video_format.h"

namespace qxrun {

class RealtimePacer {
  public:
    // `wakeFds` end a wait early once readable (an interrupt, the end of the run).
    RealtimePacer(const Rational& rate, std::vector<int> wakeFds);

    // Waits until frame `index` is due; false when a wake descriptor ended the wait.
    bool WaitForFrame(int64_t index);

  private:
    Rational m_rate;
    std::vector<int> m_wakeFds;
    std::chrono::steady_clock::time_point m_start;
    bool m_started = false;
};

}  // namespace qxrun
