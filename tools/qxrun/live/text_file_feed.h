// The streaming thread's side of --text-file: before each frame, shows each watched file's text
// once it has stayed the same for one frame and its writer has closed the file (or renamed it
// into place), so a file written in several pieces is never shown half-written; a writer that
// keeps the file open gets its text shown once it has not changed for kOpenFileSettles. Writing a
// new file and renaming it over the old one is always safe. The text replaces the layer's text and,
// when the layer is shown, is rendered again with the layer's current look. A shown ticker's new
// text waits for the end of its current pass, learned through ITickerPasses; a filter without that
// interface gets the text at once. A file's text when the run starts is shown from frame 0.
//
// A change to a shown layer is rendered ahead on a thread of the feed's own (LayerPreparer, through
// the filter's ILayerPreparation) as soon as it is stable, and shown at the first frame after the
// render is ready (and, for a ticker, its pass has ended), so no frame waits for its glyphs. The
// render is the layer's own at the frame it is shown: when its look changed in between, the
// filter renders anew.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "qxfilter/overlay_control.h"
#include "qxfilter/ticker_passes.h"
#include "tools/qxrun/live/layer_preparer.h"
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
        std::string preparedText;       // the text `prepared` renders
        std::shared_ptr<const LayerPreparer::Ticket> prepared;
    };

    // Whether `text` for the layer of render index `renderIndex` may be shown now: its render,
    // started here the first time, is ready, or the filter cannot prepare one.
    bool Prepared(FileState& st, const std::string& text, int renderIndex,
                  IOverlayControl* control);

    const TextFileWatcher& m_watcher;
    const SettingsMemory& m_memory;
    std::vector<FileState> m_states;
    LayerPreparer m_preparer;  // last: stops before the rest goes
};

}  // namespace qxrun
