// Live control in one process: the server on a Unix socket, the protocol, and a stand-in for the
// streaming thread that applies the due requests to a RecordingControl before each frame and
// writes "FRAME n" into its record after each, so a test sees where every call fell.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>

#include "tests/include/recording_control.h"
#include "tests/qxrun/live/socket_client.h"
#include "tests/qxrun/stream_fixture.h"
#include "tools/qxrun/live/control_server.h"
#include "tools/qxrun/live/live_applier.h"
#include "tools/qxrun/live/live_protocol.h"

namespace qxrun::testing {

// The protocol behind a server that also counts the connections whose input it has read to the
// end, so a test can wait for the server to have every line instead of guessing how long that
// takes on a slow machine.
class InputCountingHandler : public ControlHandler {
  public:
    explicit InputCountingHandler(ControlHandler& inner) : m_inner(inner) {}
    void Opened(uint64_t connection) override { m_inner.Opened(connection); }
    void Line(uint64_t connection, const ControlLine& line) override {
        m_inner.Line(connection, line);
    }
    void InputEnded(uint64_t connection) override {
        m_inner.InputEnded(connection);
        ++inputsEnded;
    }
    void Closed(uint64_t connection) override { m_inner.Closed(connection); }
    void Woken() override { m_inner.Woken(); }
    int AnswerWaitMs() override { return m_inner.AnswerWaitMs(); }
    std::string TakeOutput(uint64_t connection) override { return m_inner.TakeOutput(connection); }
    bool Done(uint64_t connection) override { return m_inner.Done(connection); }

    std::atomic<int> inputsEnded{0};

  private:
    ControlHandler& m_inner;
};

class LiveFixture : public ::testing::Test {
  protected:
    void StartServer() {
        m_address = "unix:" + m_dir.File("qx.sock");
        ControlAddress a;
        ParseControlAddress(m_address, &a);
        std::string error;
        std::vector<std::unique_ptr<ListenSocket>> sockets;
        sockets.push_back(ListenSocket::Open(a, &error));
        ASSERT_TRUE(sockets.back()) << error;
        m_server = ControlServer::Start(
            std::move(sockets), &m_handler, [](const std::string&) {}, &error);
        ASSERT_TRUE(m_server) << error;
        m_mailbox.SetWake([server = m_server.get()] { server->Wake(); });
    }
    // Waits (a minute at most) until the server has read `count` clients' input to its end.
    bool WaitForInputsEnded(int count) {
        for (int i = 0; i < 60000 && m_handler.inputsEnded.load() < count; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return m_handler.inputsEnded.load() >= count;
    }
    // Frames every `periodUs` microseconds on a thread of their own, until StopFrames.
    void RunFrames(int periodUs) {
        m_frames = std::thread([this, periodUs] {
            while (!m_stop) {
                m_applier.BeforeFrame(m_frame, &m_control);
                m_control.calls.push_back("FRAME " + std::to_string(m_frame));
                ++m_frame;
                std::this_thread::sleep_for(std::chrono::microseconds(periodUs));
            }
        });
    }
    // Ends the frames as the end of a stream does: waiting requests answered, answers sent.
    void StopFrames() {
        m_stop = true;
        if (m_frames.joinable()) m_frames.join();
        m_applier.Finish(m_frame);
        m_server->Drain(2000);
    }
    void TearDown() override {
        if (!m_stop) StopFrames();
    }
    // The record's calls (after StopFrames) without the getters' and frames' lines.
    std::vector<std::string> Setters() const {
        std::vector<std::string> out;
        for (const std::string& c : m_control.calls)
            if (c.rfind("Set", 0) == 0 || c.rfind("Render", 0) == 0) out.push_back(c);
        return out;
    }

    TempDir m_dir;
    std::string m_address;
    RecordingControl m_control;
    SettingsMemory m_memory;
    LiveMailbox m_mailbox;
    LiveProtocol m_protocol{m_mailbox};
    InputCountingHandler m_handler{m_protocol};
    LiveApplier m_applier{m_mailbox, m_memory};
    std::unique_ptr<ControlServer> m_server;
    std::thread m_frames;
    std::atomic<bool> m_stop{false};
    int64_t m_frame = 0;  // the frames thread's, read after it ended
};

}  // namespace qxrun::testing
