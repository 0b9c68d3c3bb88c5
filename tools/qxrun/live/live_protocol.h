// The live control protocol on the server's thread: each line is a control-language line (one
// parser and one method table with the scripts) or one of the protocol's own words (BEGIN, COMMIT,
// STATE, PING, HELP, QUIT). Every request gets exactly one answer line, in the order the requests
// came, even though calls are answered later by the streaming thread: each request takes an
// answer slot when it arrives, and slots go out in order once filled. STATE's answer line is
// followed by the lines it announces.
//
// Bounds: at most kMaxRequestsInFlight requests of a connection wait for the streaming thread
// (more are answered "ERR busy"), and a group holds at most kMaxGroupCalls calls.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tools/qxrun/live/control_server.h"
#include "tools/qxrun/live/live_mailbox.h"

namespace qxrun {

inline constexpr size_t kMaxRequestsInFlight = 256;
inline constexpr size_t kMaxGroupCalls = 1024;

class LiveProtocol : public ControlHandler {
  public:
    explicit LiveProtocol(LiveMailbox& mailbox) : m_mailbox(mailbox) {}

    void Opened(uint64_t connection) override;
    void Line(uint64_t connection, const ControlLine& line) override;
    void InputEnded(uint64_t connection) override;
    void Closed(uint64_t connection) override;
    void Woken() override;
    // While a request waits for its answer: the mailbox may leave answers without a wake.
    int AnswerWaitMs() override;
    std::string TakeOutput(uint64_t connection) override;
    bool Done(uint64_t connection) override;

    // HELP's answer: the words and methods; HELP WORD: its usage.
    static std::string HelpText();
    static std::string HelpFor(const std::string& word);

  private:
    struct Slot {
        bool ready = false;
        std::string text;
    };
    struct Session {
        std::deque<Slot> slots;
        uint64_t firstSlot = 0;  // the number of slots.front()
        uint64_t nextSlot = 0;
        size_t inFlight = 0;  // requests the streaming thread has not answered yet
        bool quit = false;
        bool inputEnded = false;
        // BEGIN ... COMMIT
        bool inGroup = false;
        LiveRequest group;
        std::string groupFault;  // why a line of the group was refused
    };

    uint64_t NewSlot(Session& s);
    void Fill(Session& s, uint64_t slot, std::string text);
    void AnswerNow(Session& s, std::string text) { Fill(s, NewSlot(s), std::move(text)); }
    void Handle(uint64_t connection, Session& s, const std::string& line);
    void Post(Session& s, LiveRequest request);
    void Commit(Session& s);

    LiveMailbox& m_mailbox;
    std::map<uint64_t, Session> m_sessions;
};

}  // namespace qxrun
