// What the control server's thread and the streaming thread hand each other: requests (parsed
// calls, a group, a STATE) one way, answer lines the other. Both sides only take a lock to move
// a few small objects, so neither ever waits for the other's work: the streaming thread never
// waits for a client, the server never for a frame.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "control/control_call.h"

namespace qxrun {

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
    // `wake` tells the server's thread that answers wait (any thread may call it).
    explicit LiveMailbox(std::function<void()> wake = nullptr) : m_wake(std::move(wake)) {}
    void SetWake(std::function<void()> wake) { m_wake = std::move(wake); }

    // Server side. False once the stream has ended: nothing will answer the request.
    bool Post(LiveRequest request);
    std::vector<LiveAnswer> TakeAnswers();

    // Streaming side.
    std::vector<LiveRequest> TakeRequests();
    void Answer(std::vector<LiveAnswer> answers);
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
    std::function<void()> m_wake;
};

}  // namespace qxrun
