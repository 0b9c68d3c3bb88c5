// The streaming thread's side of --text-file: before each frame, shows each watched file's text
// once it has stayed the same for one frame and its writer has closed the file (or renamed it
// into place), so a file written in several pieces is never shown half-written; a writer that
// keeps the file open gets its text shown once it has not changed for kOpenFileSettles. Writing a
// new file and renaming it over the old one is always safe. The text replaces the layer's text and,
// when the layer is shown, is rendered again with the layer's current look. A shown ticker's new
// text waits for the end of its current pass, learned through ITickerPasses; a filter without that
// interface gets the text at once. A file's text when the run starts is shown from frame 0.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "qxfilter/overlay_control.h"
#include "qxfilter/ticker_passes.h"
#include "tools/qxrun/live/settings_memory.h"
#include "tools/qxrun/live/text_file_watcher.h"

namespace qxrun {

inline constexpr std::chrono::milliseconds kOpenFileSettles{1000};

class TextFileFeed {
  public:
    TextFileFeed(const TextFileWatcher& watcher, const SettingsMemory& memory);

    // Right before frame `frame`. `passes` may be null. Returns the texts changed.
    size_t BeforeFrame(int64_t frame, IOverlayControl* control, ITickerPasses* passes);

  private:
    struct FileState {
        uint64_t seenVersion = 0;
        int64_t seenAt = -1;  // the frame before which seenVersion was first seen
        bool applied = false;
        std::string appliedText;
        std::optional<ULONG> passMark;  // the ticker's passes when its new text became ready
    };

    const TextFileWatcher& m_watcher;
    const SettingsMemory& m_memory;
    std::vector<FileState> m_states;
};

}  // namespace qxrun
