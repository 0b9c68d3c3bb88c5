/*
 * Wires the live-control parts of a run together. Start opens every --control socket before
 * building the protocol, the applier and the server, then starts the text-file watcher and the
 * feed that reads from it. BeforeFrame runs on the streaming thread: the feed shows text changes
 * first, then the applier makes the clients' due calls, and the two counts are added. Finish ends
 * the feed and the watcher before the applier's last answers and the server's drain.
 */
#include "tools/qxrun/live_host.h"

#include "platform/com/com_ptr.h"
#include "qxfilter/ticker_passes.h"

namespace qxrun {

LiveHost::~LiveHost() {
    // The server's thread uses the protocol and the mailbox: it goes first.
    m_server.reset();
}

std::string LiveHost::Start(const Options& o) {
    const auto log = [this](const std::string& note) { m_console.Message(note); };
    if (!o.controls.empty()) {
        std::vector<std::unique_ptr<ListenSocket>> sockets;
        for (const ControlAddress& address : o.controls) {
            std::string error;
            std::unique_ptr<ListenSocket> socket = ListenSocket::Open(address, &error);
            if (!socket) return "--control " + error;
            if (socket->ReachableFromOutside()) {
                m_console.Message("--control " + socket->BoundAddress() +
                                  ": reachable from other machines, with no password: whoever "
                                  "reaches it controls the overlays and can have qxrun read any "
                                  "bitmap this user may read");
            }
            m_console.Info("control: listening on " + socket->BoundAddress());
            sockets.push_back(std::move(socket));
        }
        m_protocol = std::make_unique<LiveProtocol>(m_mailbox);
        m_applier = std::make_unique<LiveApplier>(m_mailbox, m_memory);
        std::string error;
        m_server = ControlServer::Start(std::move(sockets), m_protocol.get(), log, &error);
        if (!m_server) return error;
        // The hook holds the server's raw pointer without owning it; it stays usable while
        // m_server lives, which the destructor ends first.
        m_mailbox.SetWake([server = m_server.get()] { server->Wake(); });
    }
    if (!o.textFiles.empty()) {
        std::string error;
        m_watcher = TextFileWatcher::Start(o.textFiles, log, &error);
        if (!m_watcher) return error;
        m_feed = std::make_unique<TextFileFeed>(*m_watcher, m_memory);
    }
    return "";
}

size_t LiveHost::BeforeFrame(int64_t frame, IOverlayControl* control) {
    // Frame 0 makes this 1, so Finish hands the applier the count of frames the stream reached,
    // not the last index.
    m_frames = frame + 1;
    size_t made = 0;
    if (m_feed) {
        // Asked for each frame, so no reference outlives the stream (the module unloads after).
        ComPtr<ITickerPasses> passes;
        // The pointer was emptied by ReleaseAndGetAddressOf, so the feed gets null when the query
        // fails and the interface's value when it succeeds.
        control->QueryInterface(IID_ITickerPasses,
                                reinterpret_cast<void**>(passes.ReleaseAndGetAddressOf()));
        made += m_feed->BeforeFrame(frame, control, passes.Get());
    }
    if (m_applier) made += m_applier->BeforeFrame(frame, control);
    return made;
}

void LiveHost::Finish() {
    // The feed's renders reach the filter: they end before it may go.
    m_feed.reset();
    m_watcher.reset();
    // Without --control there is neither an applier nor a server, so only the text-file parts are
    // torn down.
    if (!m_server) return;
    m_applier->Finish(m_frames);
    m_server->Drain(1000);
}

}  // namespace qxrun
