/*
 * Builds one live control channel from the qxrun pieces. The address is parsed and one listening
 * socket is opened. The protocol and the applier are then built over the shared mailbox (the
 * applier also over the settings memory), and only then does the server start. Clients reach the
 * protocol through the server's thread; BeforeFrame lets the applier make the queued calls on the
 * streaming thread.
 */
#include "gst/live_control.h"

#include <utility>
#include <vector>

#include "tools/qxrun/live/control_address.h"
#include "tools/qxrun/live/control_socket.h"

std::unique_ptr<LiveControl> LiveControl::Start(const std::string& address,
                                                std::function<void(const std::string&)> log,
                                                std::string* error) {
    qxrun::ControlAddress parsed;
    *error = qxrun::ParseControlAddress(address, &parsed);
    // A non-empty parse message is the failure, and it is already in *error for the caller.
    if (!error->empty()) return nullptr;
    std::unique_ptr<qxrun::ListenSocket> socket = qxrun::ListenSocket::Open(parsed, error);
    if (!socket) return nullptr;
    std::unique_ptr<LiveControl> live(new LiveControl());
    live->m_bound = socket->BoundAddress();
    live->m_outside = socket->ReachableFromOutside();
    live->m_protocol = std::make_unique<qxrun::LiveProtocol>(live->m_mailbox);
    live->m_applier = std::make_unique<qxrun::LiveApplier>(live->m_mailbox, live->m_memory);
    std::vector<std::unique_ptr<qxrun::ListenSocket>> sockets;
    sockets.push_back(std::move(socket));
    live->m_server = qxrun::ControlServer::Start(std::move(sockets), live->m_protocol.get(),
                                                 std::move(log), error);
    if (!live->m_server) return nullptr;
    // The wake hook is set only once the server exists, since it calls into it.
    live->m_mailbox.SetWake([server = live->m_server.get()] { server->Wake(); });
    return live;
}

LiveControl::~LiveControl() {
    // Requests still waiting are answered before the connections close; the server's thread uses
    // the protocol and the mailbox, so it goes before them.
    if (m_server) {
        m_applier->Finish(m_frames);
        m_server->Drain(1000);
    }
    m_server.reset();
}

size_t LiveControl::BeforeFrame(int64_t frame, IOverlayControl* control) {
    // m_frames counts the frames seen: before frame 0 it is 1. The destructor hands it to Finish.
    m_frames = frame + 1;
    return m_applier->BeforeFrame(frame, control);
}
