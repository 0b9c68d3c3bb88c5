// What the control server's thread and the streaming thread hand each other: requests (parsed
// calls, a group, a STATE) one way, answer lines the other. Both sides only take a lock to move
// a few small objects, so neither ever waits for the other's work: the streaming thread never
// waits for a client, the server never for a frame.
//
// Waking the server costs the streaming thread a system call and, with the server asleep on
// another core, an interprocessor interrupt (in a virtual machine an exit to the hypervisor):
// about 10 us a wake, more than the calls themselves. So answers wake the server at most once
// every kAnswerWakeInterval; answers given sooner after a wake are left for the server, which
// looks for them that often by itself while it waits for answers (LiveProtocol::AnswerWaitMs).
// At video frame rates every frame's answers still wake it at once; only a stream faster than
// one frame an interval has its answers sent for several frames together.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "control/control_call.h"

namespace qxrun {

inline constexpr std::chrono::milliseconds kAnswerWakeInterval{2};

struct LiveRequest {
    enum class Kind {
        kCall,   // one call; one answer
        kGroup,  // BEGIN ... COMMIT: one answer a call, then COMMIT's
        kState,  // STATE: the settings as script lines
    };
    Kind kind = Kind::kCall;
    uint64_t connection = 0;
    // "@N": before frame N only (an error once it has passed); none: before the next frame.
    std::optional<int64_t> frame;
    std::vector<qxcontrol::ControlCall> calls;
    // The answer slots, in the order the answers go out (see Kind).
    std::vector<uint64_t> slots;
};

struct LiveAnswer {
    uint64_t connection = 0;
    uint64_t slot = 0;
    std::string text;  // without the newline
    bool last = true;  // the request's last answer
};

class LiveMailbox {
  public:
    // `wake` tells the server's thread that answers wait (the streaming thread calls it).
    explicit LiveMailbox(std::function<void()> wake = nullptr) : m_wake(std::move(wake)) {}
    void SetWake(std::function<void()> wake) { m_wake = std::move(wake); }

    // Server side. False once the stream has ended: nothing will answer the request.
    bool Post(LiveRequest request);
    std::vector<LiveAnswer> TakeAnswers();

    // Streaming side.
    std::vector<LiveRequest> TakeRequests();
    // Hands the answers to the server's thread, waking it unless it was woken less than
    // kAnswerWakeInterval ago (it then finds them by itself within that time).
    void Answer(std::vector<LiveAnswer> answers);
    // How many times Answer woke the server (tests, benchmarks).
    uint64_t Wakes() const { return m_wakes.load(); }
    // The stream has ended: later posts fail; returns the requests still posted.
    std::vector<LiveRequest> Close();

    // The frame a request posted now applies before, at the earliest (the streaming thread sets
    // it as it takes the requests for a frame).
    std::atomic<int64_t> nextFrame{0};

  private:
    std::mutex m_lock;
    bool m_closed = false;
    std::vector<LiveRequest> m_requests;
    std::vector<LiveAnswer> m_answers;
    // The last wake; none yet when empty. Both guarded by m_lock.
    std::optional<std::chrono::steady_clock::time_point> m_lastWake;
    std::function<void()> m_wake;
    std::atomic<uint64_t> m_wakes{0};
};

}  // namespace qxrun
