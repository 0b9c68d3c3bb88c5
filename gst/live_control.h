// The element's live control channel: the server, protocol and applier of `qxrun --control`, so
// a pipeline is driven with the same protocol and client (`qxrun --send`). The server's thread
// talks to clients; the calls they send are made on the streaming thread before a frame.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "qxfilter/overlay_control.h"
#include "tools/qxrun/live/control_server.h"
#include "tools/qxrun/live/live_applier.h"
#include "tools/qxrun/live/live_mailbox.h"
#include "tools/qxrun/live/live_protocol.h"
#include "tools/qxrun/live/settings_memory.h"

class LiveControl {
  public:
    // Listens on `address` ("unix:PATH", "tcp:HOST:PORT" or "tcp:PORT", as qxrun --control).
    // Null and *error when it cannot. `log` gets the server's notes (a client dropped and why).
    static std::unique_ptr<LiveControl> Start(const std::string& address,
                                              std::function<void(const std::string&)> log,
                                              std::string* error);
    // Closes every connection.
    ~LiveControl();
    LiveControl(const LiveControl&) = delete;
    LiveControl& operator=(const LiveControl&) = delete;

    // Where it listens (with the port "tcp:...:0" was given), and whether other machines reach it.
    const std::string& BoundAddress() const { return m_bound; }
    bool ReachableFromOutside() const { return m_outside; }

    // The streaming thread, right before frame `frame`: makes the calls due. Returns how many.
    size_t BeforeFrame(int64_t frame, IOverlayControl* control);

  private:
    LiveControl() = default;

    qxrun::SettingsMemory m_memory;
    qxrun::LiveMailbox m_mailbox;
    std::unique_ptr<qxrun::LiveProtocol> m_protocol;
    std::unique_ptr<qxrun::LiveApplier> m_applier;
    std::unique_ptr<qxrun::ControlServer> m_server;
    std::string m_bound;
    bool m_outside = false;
    int64_t m_frames = 0;
};
