// The live protocol over a real socket, with a stand-in streaming thread: every bad input gets
// its ERR and changes nothing, groups never split across frames under a stress of clients, the
// per-client bound answers "ERR busy", and every answer names the frame its call fell before.
#include <algorithm>
#include <set>
#include <sstream>

#include "tests/qxrun/live/live_fixture.h"

namespace qxrun::testing {
namespace {

using LiveProtocolTest = LiveFixture;

// Each bad line alone on a fresh connection: its answer, and nothing reaches the filter.
TEST_F(LiveProtocolTest, EachBadInputIsAnsweredAndChangesNothing) {
    StartServer();
    RunFrames(200);
    struct Case {
        std::string bytes;   // sent as is, then the input ends
        std::string answer;  // the beginning of the answers, in order
    } cases[] = {
        {std::string(kMaxControlLine + 1, 'x') + "\n", "ERR toolong line longer than 65536"},
        {"SetText 2 \"caf\xC3(\"\n", "ERR encoding line is not UTF-8"},
        {std::string("SetText 2 \"a\0b\"\n", 16), "ERR encoding line contains a zero byte"},
        {"\xFF\xFE\x01garbage\x80\n", "ERR encoding"},
        {"SetTxt 2 \"x\"\n", "ERR parse unknown method \"SetTxt\" (did you mean SetText?)"},
        {"SetText 2\n", "ERR parse SetText takes 2 arguments, got 1 (usage: SetText index text)"},
        {"SetTextForeColor 2 rde\n", "ERR parse argument 2 (color, a colour) of SetTextForeColor"},
        {"SetText 2 \"unterminated\n", "ERR parse "},
        {"@x SetText 2 a\n", "ERR parse "},
        {"@3 PING\n", "ERR parse only a call or BEGIN takes @FRAME"},
        {"PING now\n", "ERR parse PING takes no arguments"},
        {"COMMIT\n", "ERR group COMMIT without BEGIN"},
        // A group with a bad line applies nothing, and says so for each line.
        {"BEGIN\nSetText 2 \"a\"\nSetTxt 2 b\nCOMMIT\n",
         "OK begin\nERR group not applied: a line of the group was refused\nERR parse unknown "
         "method \"SetTxt\" (did you mean SetText?)\nERR group not applied"},
        {"BEGIN\nBEGIN\nSetText 2 \"a\"\nCOMMIT\n",
         "OK begin\nERR group BEGIN inside a group (COMMIT it first)\nERR group not applied: a "
         "line of the group was refused\nERR group not applied"},
        {"BEGIN\n@5 SetText 2 \"a\"\nCOMMIT\n",
         "OK begin\nERR group a call in a group takes the group's frame"},
        {"BEGIN\nSTATE\nCOMMIT\n", "OK begin\nERR group STATE inside a group"},
        // A group never committed is dropped when the input ends.
        {"BEGIN\nSetText 2 \"never\"\n",
         "OK begin\nERR group not applied: the connection ended before COMMIT"},
        {"@0 SetText 2 \"late\"\n", "ERR late frame 0 has passed"},
        {"QUIT\nSetText 2 \"after quit\"\n", "OK bye\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        // Wait for frame 0 to pass, so "@0" is late.
        while (m_mailbox.nextFrame.load() < 2)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        TestClient client(m_address);
        ASSERT_TRUE(client.Send(c.bytes));
        client.EndInput();
        const std::string answers = client.ReadToEnd();
        EXPECT_EQ(answers.substr(0, c.answer.size()), c.answer) << answers.substr(0, 400);
        if (c.answer.back() == '\n') {
            EXPECT_EQ(answers, c.answer);
        }
        // One answer a request line.
        EXPECT_EQ(std::count(answers.begin(), answers.end(), '\n'),
                  std::count(c.bytes.begin(), c.bytes.end(), '\n') - (c.answer == "OK bye\n"));
    }
    // A client that connects and drops a thousand times over, mid-line or not.
    for (int i = 0; i < 1000; ++i) {
        TestClient c(m_address);
        if (i % 2 == 1) c.Send("SetText 2 \"dropped mid-li");
    }
    StopFrames();
    EXPECT_EQ(Setters(), std::vector<std::string>{});
    EXPECT_GT(m_frame, 2);
}

// Each answer names the frame before which its call was made; QUIT and the end of the input
// close the connection once everything is answered.
TEST_F(LiveProtocolTest, AnswersNameTheFrameOfTheirCall) {
    StartServer();
    RunFrames(300);
    TestClient client(m_address);
    ASSERT_TRUE(client.Send("SetTextAlign 2 1\nGetTextAlign 2\nPING\n"));
    const std::string set = client.ReadLine(), get = client.ReadLine(), ping = client.ReadLine();
    ASSERT_EQ(set.rfind("OK frame=", 0), 0u) << set;
    const int64_t frame = std::stoll(set.substr(9));
    // Each line is posted as it is read, so a frame may fall between the two calls; the getter
    // still comes after the setter and sees its value.
    ASSERT_EQ(get.rfind("OK frame=", 0), 0u) << get;
    const int64_t getFrame = std::stoll(get.substr(9));
    EXPECT_GE(getFrame, frame);
    EXPECT_EQ(get, "OK frame=" + std::to_string(getFrame) + " 1");  // RecordingControl's align
    // PING is answered when it is read: the frame a call sent then would be made before.
    EXPECT_GE(std::stoll(ping.substr(9)), frame) << ping;
    // Far enough ahead (a few hundred milliseconds) that a slow machine still sends it in time.
    const int64_t later = frame + 1000;
    ASSERT_TRUE(
        client.Send("@" + std::to_string(later) + " SetTextAlign 2 2\nQUIT\nSetTextAlign 2 0\n"));
    EXPECT_EQ(client.ReadLine(), "OK frame=" + std::to_string(later));
    EXPECT_EQ(client.ReadLine(), "OK bye");
    EXPECT_EQ(client.ReadLine(), "<closed>");
    StopFrames();
    // The record: each call lies between the frames its answer named.
    const auto at = [&](const std::string& call) {
        const auto it = std::find(m_control.calls.begin(), m_control.calls.end(), call);
        return std::count_if(m_control.calls.begin(), it,
                             [](const std::string& c) { return c.rfind("FRAME ", 0) == 0; });
    };
    EXPECT_EQ(at("SetTextAlign(2, 1)"), frame);
    EXPECT_EQ(at("SetTextAlign(2, 2)"), later);
    EXPECT_EQ(std::count(m_control.calls.begin(), m_control.calls.end(), "SetTextAlign(2, 0)"), 0);
}

// More requests than a client may have waiting: the rest are refused with ERR busy at once, and
// the end of the stream answers those that waited.
// Answers given soon after a wake are left for the server to find by itself; they still reach
// their client though no frame and no wake follows.
TEST_F(LiveProtocolTest, AnswersLeftWithoutAWakeStillReachTheClient) {
    StartServer();
    TestClient client(m_address);
    ASSERT_TRUE(client.Send("SetTextAlign 2 1\n@1 GetTextAlign 2\n"));
    client.EndInput();
    ASSERT_TRUE(WaitForInputsEnded(1));
    const auto start = std::chrono::steady_clock::now();
    m_applier.BeforeFrame(0, &m_control);
    // The server has taken frame 0's answer when the client has it.
    EXPECT_EQ(client.ReadLine(), "OK frame=0");
    m_applier.BeforeFrame(1, &m_control);
    const bool withinInterval = std::chrono::steady_clock::now() - start < kAnswerWakeInterval;
    EXPECT_EQ(client.ReadLine(), "OK frame=1 1");
    EXPECT_EQ(client.ReadLine(), "<closed>");
    // Frame 1's answer came without a wake of its own (unless this machine took longer than the
    // interval between the two frames).
    if (withinInterval) {
        EXPECT_EQ(m_mailbox.Wakes(), 1u);
    }
}

TEST_F(LiveProtocolTest, TooManyWaitingRequestsAreBusyAndTheEndAnswersTheRest) {
    StartServer();
    RunFrames(1000);
    TestClient client(m_address);
    std::string lines;
    for (size_t i = 0; i < kMaxRequestsInFlight + 40; ++i) lines += "@100000000 GetTextAlign 2\n";
    ASSERT_TRUE(client.Send(lines));
    client.EndInput();
    ASSERT_TRUE(WaitForInputsEnded(1));
    // Nothing can come before the end: the first answers wait for their frame.
    EXPECT_EQ(client.ReadLine(200), "<timeout>");
    StopFrames();
    std::istringstream answers(client.ReadToEnd());
    size_t ended = 0, busy = 0;
    for (std::string line; std::getline(answers, line);) {
        ended += line.rfind("ERR ended the video ended after ", 0) == 0;
        busy += line.rfind("ERR busy ", 0) == 0;
    }
    EXPECT_EQ(ended, kMaxRequestsInFlight);
    EXPECT_EQ(busy, 40u);
}

// Eight clients send groups, single calls and atomic reads at once: every group's calls are made
// one after the other before one frame, and all its answers name that frame.
TEST_F(LiveProtocolTest, GroupsNeverSplitAcrossFramesUnderAStressOfClients) {
    StartServer();
    RunFrames(50);
    constexpr int kClients = 8, kGroups = 60;
    std::vector<std::thread> clients;
    std::vector<std::string> failures(kClients);
    for (int c = 0; c < kClients; ++c) {
        clients.emplace_back([&, c] {
            TestClient client(m_address);
            std::string lines;
            for (int g = 0; g < kGroups; ++g) {
                const std::string n = std::to_string(c * 1000 + g);
                lines += "BEGIN\nSetTextAlign 0 " + n + "\nSetTickerSpeed 0 " + n +
                         "\nSetText 2 \"" + n + "\"\nCOMMIT\nSetCaptionPosition " + n +
                         " 0\nBEGIN\nGetTextAlign 2\n"
                         "GetTickerSpeed 0\nCOMMIT\n";
            }
            if (!client.Send(lines)) failures[c] = "send failed";
            client.EndInput();
            std::istringstream answers(client.ReadToEnd(20000));
            std::vector<std::string> all;
            for (std::string line; std::getline(answers, line);) all.push_back(line);
            if (all.size() != size_t(kGroups) * 10) {
                failures[c] = "got " + std::to_string(all.size()) + " answers";
                return;
            }
            for (int g = 0; g < kGroups; ++g) {
                const auto* a = &all[size_t(g) * 10];
                // OK begin, three calls, COMMIT: one frame for all four answers.
                for (int i = 2; i <= 4; ++i)
                    if (a[i] != a[1]) failures[c] = "a group split: " + a[1] + " / " + a[i];
                if (a[0] != "OK begin" || a[1].rfind("OK frame=", 0) != 0)
                    failures[c] = "unexpected: " + a[0] + " / " + a[1];
            }
        });
    }
    for (std::thread& t : clients) t.join();
    StopFrames();
    for (int c = 0; c < kClients; ++c) EXPECT_EQ(failures[c], "") << "client " << c;
    // In the record, each group's three setters stand together.
    const std::vector<std::string>& calls = m_control.calls;
    size_t groups = 0;
    for (size_t i = 0; i < calls.size(); ++i) {
        if (calls[i].rfind("SetTextAlign(0, ", 0) != 0) continue;
        const std::string n = calls[i].substr(16, calls[i].size() - 17);
        ASSERT_LT(i + 2, calls.size());
        EXPECT_EQ(calls[i + 1], "SetTickerSpeed(0, " + n + ")");
        EXPECT_EQ(calls[i + 2], "SetText(2, \"" + n + "\")");
        ++groups;
    }
    EXPECT_EQ(groups, size_t(kClients) * kGroups);
}

}  // namespace
}  // namespace qxrun::testing
