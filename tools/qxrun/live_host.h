// Live control in a qxrun run: the control servers of --control, the files of --text-file, and
// what the streaming thread does with them between frames. Before each frame (after the script's
// calls for it) the text files' stable changes are shown, then the clients' due requests are
// made and answered; nothing there waits for a client or a file.
#pragma once

#include <memory>
#include <string>

#include "qxfilter/overlay_control.h"
#include "tools/qxrun/console.h"
#include "tools/qxrun/live/control_server.h"
#include "tools/qxrun/live/live_applier.h"
#include "tools/qxrun/live/live_mailbox.h"
#include "tools/qxrun/live/live_protocol.h"
#include "tools/qxrun/live/settings_memory.h"
#include "tools/qxrun/live/text_file_feed.h"
#include "tools/qxrun/live/text_file_watcher.h"
#include "tools/qxrun/options.h"

namespace qxrun {

class LiveHost {
  public:
    explicit LiveHost(Console& console) : m_console(console) {}
    // Closes every connection at once (Finish closes them in order).
    ~LiveHost();
    LiveHost(const LiveHost&) = delete;
    LiveHost& operator=(const LiveHost&) = delete;

    // Before the video: listens on every --control address and reads every --text-file. "" or
    // what failed (nothing is left listening then).
    std::string Start(const Options& options);

    // What the filter was told, for STATE; the host reports every call it makes here.
    SettingsMemory& Memory() { return m_memory; }

    // The streaming thread, right before frame `frame` enters the filter. Returns the calls made.
    size_t BeforeFrame(int64_t frame, IOverlayControl* control);
    // After the stream: requests still waiting are answered "ERR ended", the answers are sent
    // (for at most a second) and the connections closed. Call when the streaming thread has
    // stopped.
    void Finish();

    size_t CallsRejected() const { return m_applier ? m_applier->CallsRejected() : 0; }

  private:
    Console& m_console;
    SettingsMemory m_memory;
    LiveMailbox m_mailbox;
    std::unique_ptr<LiveProtocol> m_protocol;
    std::unique_ptr<LiveApplier> m_applier;
    std::unique_ptr<ControlServer> m_server;
    std::unique_ptr<TextFileWatcher> m_watcher;
    std::unique_ptr<TextFileFeed> m_feed;
    int64_t m_frames = 0;  // frames the streaming thread has seen
};

}  // namespace qxrun
