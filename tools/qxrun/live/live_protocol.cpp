/*
 * Runs each control connection's line protocol on the server's thread. Line refuses faulty lines,
 * Handle reads protocol words and calls, and requests go to the mailbox through Post, which caps
 * how many requests a session has in flight. Every expected answer has a slot, numbered per
 * session in line order. Fill sets a slot's text, either from a refusal here or from the streaming
 * thread's answers that Woken takes, and TakeOutput sends ready slots only from the front, so
 * answers leave in line order. A group builds up in the session until Commit posts it or refuses
 * it whole.
 */
#include "tools/qxrun/live/live_protocol.h"

#include <algorithm>

#include "control/line_parser.h"
#include "control/method_table.h"

namespace qxrun {
namespace {

// The first blank-separated word of `text` from `*pos` on, moving *pos past it.
std::string_view NextWord(std::string_view text, size_t* pos) {
    // Leading blanks are skipped; at the end of the text the word is empty and *pos becomes the
    // text's size.
    size_t start = text.find_first_not_of(" \t", *pos);
    if (start == std::string_view::npos) start = text.size();
    size_t end = text.find_first_of(" \t", start);
    if (end == std::string_view::npos) end = text.size();
    *pos = end;
    return text.substr(start, end - start);
}

bool IsFrameWord(std::string_view word) {
    // A lone "@" is not a frame word and is left for the call parser.
    return word.size() > 1 && word[0] == '@';
}

// "@N" as the control language reads it; false when it is not a frame number.
bool ParseFrameWord(std::string_view word, int64_t* frame) {
    const std::string_view digits = word.substr(1);
    // Allowing at most 12 digits keeps the number far below the int64_t limit, so stoll cannot
    // overflow; signs and blanks are refused.
    if (digits.empty() || digits.size() > 12 ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return false;
    }
    *frame = std::stoll(std::string(digits));
    return true;
}

const char* const kWords[] = {"BEGIN", "COMMIT", "STATE", "PING", "HELP", "QUIT"};

bool IsProtocolWord(std::string_view word) {
    return std::find(std::begin(kWords), std::end(kWords), word) != std::end(kWords);
}

std::string Error(const std::string& code, const std::string& message) {
    return "ERR " + code + " " + message;
}

}  // namespace

std::string LiveProtocol::HelpText() {
    std::string text =
        "OK lines: [@FRAME] Method args... | [@FRAME] BEGIN, calls, COMMIT | STATE | PING | "
        "HELP [WORD] | QUIT; methods:";
    for (const qxcontrol::MethodInfo& m : qxcontrol::OverlayMethods())
        text += std::string(" ") + m.name;
    return text;
}

std::string LiveProtocol::HelpFor(const std::string& word) {
    if (const qxcontrol::MethodInfo* m = qxcontrol::FindOverlayMethod(word)) {
        std::string usage = std::string("OK ") + m->name;
        for (size_t i = 0; i < m->args.size(); ++i) {
            // The last m->optional arguments are optional. Example: with three args and optional
            // 1, only i = 2 gives 2 + 1 >= 3, so only that argument is bracketed.
            const bool optional = i + size_t(m->optional) >= m->args.size();
            usage +=
                std::string(" ") + (optional ? "[" : "") + m->args[i].name + (optional ? "]" : "");
        }
        return usage;
    }
    if (word == "BEGIN") return "OK [@FRAME] BEGIN: the calls up to COMMIT apply before one frame";
    if (word == "COMMIT") return "OK COMMIT: ends a group; answered when the group took effect";
    if (word == "STATE")
        return "OK STATE: answered \"OK frame=N lines=K\", then K script lines that rebuild the "
               "settings";
    if (word == "PING") return "OK PING: answered \"OK frame=N\" with the next frame";
    if (word == "HELP") return "OK HELP [WORD]: the words and methods, or one's usage";
    if (word == "QUIT") return "OK QUIT: answered \"OK bye\"; the connection closes";
    return Error("parse", "no method or word \"" + word + "\"");
}

void LiveProtocol::Opened(uint64_t connection) {
    // operator[] makes an empty session; opening the same connection again keeps the existing one.
    m_sessions[connection];
}

void LiveProtocol::Closed(uint64_t connection) {
    // An uncommitted group goes with it; requests already posted are still made.
    m_sessions.erase(connection);
}

void LiveProtocol::InputEnded(uint64_t connection) {
    const auto it = m_sessions.find(connection);
    if (it == m_sessions.end()) return;
    Session& s = it->second;
    s.inputEnded = true;
    if (s.inGroup) {
        // Commit then fills the group's slots with this refusal, so a group cut off by the end of
        // input is never posted.
        s.groupFault = "the connection ended before COMMIT";
        Commit(s);
    }
}

uint64_t LiveProtocol::NewSlot(Session& s) {
    s.slots.push_back({});
    // Slot numbers rise by one for each answer a session expects. s.slots holds those from
    // firstSlot on, so slot n sits at index n - firstSlot.
    return s.nextSlot++;
}

void LiveProtocol::Fill(Session& s, uint64_t slot, std::string text) {
    // Slots already sent, or never given out, are ignored, such as an answer for a slot past the
    // deque's end.
    if (slot < s.firstSlot || slot - s.firstSlot >= s.slots.size()) return;
    Slot& target = s.slots[size_t(slot - s.firstSlot)];
    target.ready = true;
    target.text = std::move(text);
}

void LiveProtocol::Line(uint64_t connection, const ControlLine& line) {
    const auto it = m_sessions.find(connection);
    if (it == m_sessions.end()) return;
    Session& s = it->second;
    if (s.quit) return;  // nothing after QUIT is read
    switch (line.fault) {
        case LineFault::kNone:
            Handle(connection, s, line.text);
            return;
        case LineFault::kTooLong:
            AnswerNow(s, Error("toolong", "line longer than " + std::to_string(kMaxControlLine) +
                                              " bytes; skipped"));
            break;
        case LineFault::kZeroByte:
            AnswerNow(s, Error("encoding", "line contains a zero byte"));
            break;
        case LineFault::kBadUtf8:
            AnswerNow(s, Error("encoding", "line is not UTF-8 (write other bytes as \\xHH)"));
            break;
    }
    // Only the kNone case returns above, so every refused line inside a group spoils the whole
    // group.
    if (s.inGroup && s.groupFault.empty()) s.groupFault = "a line of the group was refused";
}

void LiveProtocol::Handle(uint64_t connection, Session& s, const std::string& line) {
    size_t pos = 0;
    std::string_view word = NextWord(line, &pos);
    std::optional<int64_t> frame;
    if (IsFrameWord(word)) {
        // When the word after @N is not a protocol word, pos goes back to just after the frame
        // word and the whole line goes to the call parser, which reads its @N itself.
        const size_t afterFrame = pos;
        const std::string_view next = NextWord(line, &pos);
        if (IsProtocolWord(next)) {
            int64_t n = 0;
            if (!ParseFrameWord(word, &n)) {
                AnswerNow(s, Error("parse", "frame \"" + std::string(word) +
                                                "\" is not @ followed by a frame number"));
                if (s.inGroup && s.groupFault.empty()) s.groupFault = "a line was refused";
                return;
            }
            frame = n;
            word = next;
        } else {
            pos = afterFrame;
        }
    }
    // Reading one more word tells whether anything follows the protocol word.
    const bool restEmpty = NextWord(line, &pos).empty();
    if (IsProtocolWord(word)) {
        const auto refuse = [&](const std::string& code, const std::string& message) {
            AnswerNow(s, Error(code, message));
            if (s.inGroup && s.groupFault.empty()) s.groupFault = "a line of the group was refused";
        };
        if (frame && word != "BEGIN") return refuse("parse", "only a call or BEGIN takes @FRAME");
        if (word == "HELP") {
            // HELP rereads its topic from the start of the line. With no @FRAME here, the second
            // word is the topic and anything after it is ignored.
            size_t p = 0;
            NextWord(line, &p);
            const std::string topic(NextWord(line, &p));
            return AnswerNow(s, topic.empty() ? HelpText() : HelpFor(topic));
        }
        if (!restEmpty) return refuse("parse", std::string(word) + " takes no arguments");
        if (word == "PING")
            return AnswerNow(s, "OK frame=" + std::to_string(m_mailbox.nextFrame.load()));
        if (word == "QUIT") {
            if (s.inGroup) {
                // The open group is refused through Commit before the session is marked as quit.
                s.groupFault = "QUIT before COMMIT";
                Commit(s);
            }
            s.quit = true;
            return AnswerNow(s, "OK bye");
        }
        if (word == "BEGIN") {
            if (s.inGroup) return refuse("group", "BEGIN inside a group (COMMIT it first)");
            s.inGroup = true;
            s.groupFault.clear();
            // A fresh request drops anything left of an earlier group; the group's frame is the
            // one written before BEGIN.
            s.group = LiveRequest{};
            s.group.kind = LiveRequest::Kind::kGroup;
            s.group.connection = connection;
            s.group.frame = frame;
            return AnswerNow(s, "OK begin");
        }
        if (word == "COMMIT") {
            if (!s.inGroup) return refuse("group", "COMMIT without BEGIN");
            // COMMIT's own slot is added last, matching the answer LiveApplier gives after the
            // group's calls.
            s.group.slots.push_back(NewSlot(s));
            return Commit(s);
        }
        if (word == "STATE") {
            if (s.inGroup) return refuse("group", "STATE inside a group");
            LiveRequest request;
            request.kind = LiveRequest::Kind::kState;
            request.connection = connection;
            request.slots.push_back(NewSlot(s));
            return Post(s, std::move(request));
        }
    }

    qxcontrol::ParsedLine parsed = qxcontrol::ParseLine(line);
    if (parsed.kind == qxcontrol::ParsedLine::Kind::kNothing) return;  // blank or comment
    if (parsed.kind == qxcontrol::ParsedLine::Kind::kError) {
        AnswerNow(s, Error("parse", parsed.error));
        if (s.inGroup && s.groupFault.empty()) s.groupFault = "a line of the group was refused";
        return;
    }
    if (s.inGroup) {
        // Each call line in a group takes its slot now, so its answer keeps its place among the
        // session's lines even if the group is refused.
        const uint64_t slot = NewSlot(s);
        s.group.slots.push_back(slot);
        if (parsed.call.frame) {
            Fill(s, slot,
                 Error("group", "a call in a group takes the group's frame (write @N BEGIN)"));
            if (s.groupFault.empty()) s.groupFault = "a line of the group was refused";
        } else if (s.group.calls.size() >= kMaxGroupCalls) {
            Fill(s, slot,
                 Error("group",
                       "a group holds at most " + std::to_string(kMaxGroupCalls) + " calls"));
            if (s.groupFault.empty()) s.groupFault = "the group is too large";
        } else {
            s.group.calls.push_back(std::move(parsed.call));
        }
        return;
    }
    LiveRequest request;
    request.kind = LiveRequest::Kind::kCall;
    request.connection = connection;
    request.frame = parsed.call.frame;
    request.calls.push_back(std::move(parsed.call));
    request.slots.push_back(NewSlot(s));
    Post(s, std::move(request));
}

void LiveProtocol::Commit(Session& s) {
    s.inGroup = false;
    LiveRequest group = std::move(s.group);
    s.group = LiveRequest{};
    if (!s.groupFault.empty()) {
        // Nothing of a group with a refused line is made. Slots a refusal already filled keep
        // their own answer.
        for (uint64_t slot : group.slots) {
            if (slot >= s.firstSlot && slot - s.firstSlot < s.slots.size() &&
                s.slots[size_t(slot - s.firstSlot)].ready) {
                continue;
            }
            Fill(s, slot, Error("group", "not applied: " + s.groupFault));
        }
        return;
    }
    // A group whose lines all passed is posted as one request, with one slot per call plus one for
    // COMMIT.
    Post(s, std::move(group));
}

void LiveProtocol::Post(Session& s, LiveRequest request) {
    // inFlight counts the posted requests whose last answer has not arrived. At
    // kMaxRequestsInFlight, each slot is answered busy instead of the request being posted.
    if (s.inFlight >= kMaxRequestsInFlight) {
        for (uint64_t slot : request.slots)
            Fill(s, slot,
                 Error("busy", std::to_string(kMaxRequestsInFlight) +
                                   " requests already wait for frames; not applied"));
        return;
    }
    const std::vector<uint64_t> slots = request.slots;
    // The slots are copied first because the request is moved into the mailbox; a false result
    // means the mailbox is closed and the stream has ended.
    if (!m_mailbox.Post(std::move(request))) {
        for (uint64_t slot : slots) Fill(s, slot, Error("ended", "the video has ended"));
        return;
    }
    ++s.inFlight;
}

void LiveProtocol::Woken() {
    for (LiveAnswer& a : m_mailbox.TakeAnswers()) {
        const auto it = m_sessions.find(a.connection);
        if (it == m_sessions.end()) continue;  // the client has gone
        Fill(it->second, a.slot, std::move(a.text));
        // Only a request's last answer frees its place in inFlight; the check keeps the count from
        // wrapping below zero.
        if (a.last && it->second.inFlight > 0) --it->second.inFlight;
    }
}

int LiveProtocol::AnswerWaitMs() {
    for (const auto& [connection, session] : m_sessions)
        if (session.inFlight > 0) return int(kAnswerWakeInterval.count());
    return -1;
}

std::string LiveProtocol::TakeOutput(uint64_t connection) {
    const auto it = m_sessions.find(connection);
    if (it == m_sessions.end()) return "";
    Session& s = it->second;
    std::string out;
    // Stops at the first slot that is not ready, so later ready answers wait. Example: slots 4, 5
    // and 6 with 5 still pending give only slot 4's line.
    while (!s.slots.empty() && s.slots.front().ready) {
        out += s.slots.front().text;
        out += '\n';
        s.slots.pop_front();
        ++s.firstSlot;
    }
    return out;
}

bool LiveProtocol::Done(uint64_t connection) {
    const auto it = m_sessions.find(connection);
    if (it == m_sessions.end()) return true;
    const Session& s = it->second;
    // An unknown session counts as done. A known one is done after QUIT or the end of input, once
    // every slot has been sent and no request still waits for a frame.
    return (s.quit || s.inputEnded) && s.slots.empty() && s.inFlight == 0;
}

}  // namespace qxrun
