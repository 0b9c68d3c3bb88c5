// The control server's transport with a plain echo protocol: answers in order, many clients at
// once, the client limit, connections opened and dropped by the thousand, and a client that never
// reads its answers.
#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <thread>

#include "tests/qxrun/live/socket_client.h"
#include "tests/qxrun/stream_fixture.h"
#include "tools/qxrun/live/control_server.h"

namespace qxrun::testing {
namespace {

// Answers each line at once: "OK <line>", or "ERR <fault>".
class EchoHandler : public ControlHandler {
  public:
    void Opened(uint64_t id) override { m_out[id]; }
    void Line(uint64_t id, const ControlLine& line) override {
        static const char* const kFaults[] = {"", "toolong", "nul", "utf8"};
        m_out[id] += line.fault == LineFault::kNone
                         ? "OK " + line.text + "\n"
                         : std::string("ERR ") + kFaults[int(line.fault)] + "\n";
        m_lines++;
    }
    void InputEnded(uint64_t id) override { m_ended[id] = true; }
    void Closed(uint64_t id) override {
        m_out.erase(id);
        m_closed++;
    }
    void Woken() override {}
    int AnswerWaitMs() override { return -1; }
    std::string TakeOutput(uint64_t id) override { return std::exchange(m_out[id], ""); }
    bool Done(uint64_t id) override { return m_ended[id]; }

    std::atomic<int> m_lines{0};
    std::atomic<int> m_closed{0};

  private:
    std::map<uint64_t, std::string> m_out;
    std::map<uint64_t, bool> m_ended;
};

class ControlServerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        m_address = "unix:" + m_dir.File("qx.sock");
        ControlAddress a;
        ParseControlAddress(m_address, &a);
        std::string error;
        std::vector<std::unique_ptr<ListenSocket>> sockets;
        sockets.push_back(ListenSocket::Open(a, &error));
        ASSERT_TRUE(sockets.back()) << error;
        m_server = ControlServer::Start(
            std::move(sockets), &m_handler,
            [this](const std::string& note) {
                std::lock_guard lock(m_logLock);
                m_log += note + "\n";
            },
            &error);
        ASSERT_TRUE(m_server) << error;
    }
    std::string Log() {
        std::lock_guard lock(m_logLock);
        return m_log;
    }

    TempDir m_dir;
    std::string m_address;
    EchoHandler m_handler;
    std::unique_ptr<ControlServer> m_server;
    std::mutex m_logLock;
    std::string m_log;
};

TEST_F(ControlServerTest, AnswersEachLineInOrderAndClosesAfterTheInputEnds) {
    TestClient client(m_address);
    ASSERT_TRUE(client.Connected());
    ASSERT_TRUE(client.Send("PING\nHE"));
    EXPECT_EQ(client.ReadLine(), "OK PING");
    ASSERT_TRUE(client.Send(std::string("LP\r\nbad\0line\n\xFF\n", 16)));
    EXPECT_EQ(client.ReadLine(), "OK HELP");
    EXPECT_EQ(client.ReadLine(), "ERR nul");
    EXPECT_EQ(client.ReadLine(), "ERR utf8");
    ASSERT_TRUE(client.Send(std::string(kMaxControlLine + 10, 'x') + "\nlast"));
    client.EndInput();
    EXPECT_EQ(client.ReadToEnd(), "ERR toolong\nOK last\n");
}

// The seventeenth client at once is told why and closed; the sixteen keep being served.
TEST_F(ControlServerTest, ServesSixteenClientsAndTurnsAwayMore) {
    std::vector<std::unique_ptr<TestClient>> clients;
    for (size_t i = 0; i < kMaxControlClients; ++i) {
        clients.push_back(std::make_unique<TestClient>(m_address));
        ASSERT_TRUE(clients.back()->Send("hello " + std::to_string(i) + "\n"));
        ASSERT_EQ(clients.back()->ReadLine(), "OK hello " + std::to_string(i));
    }
    TestClient extra(m_address);
    EXPECT_EQ(extra.ReadLine(), "ERR busy too many clients (at most 16)");
    EXPECT_EQ(extra.ReadLine(), "<closed>");
    for (size_t i = 0; i < clients.size(); ++i) {
        ASSERT_TRUE(clients[i]->Send("again\n"));
        EXPECT_EQ(clients[i]->ReadLine(), "OK again");
    }
    clients.pop_back();  // one leaves: room for another
    for (int tries = 0; tries < 200 && m_server->Connections() >= kMaxControlClients; ++tries)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    TestClient next(m_address);
    ASSERT_TRUE(next.Send("in\n"));
    EXPECT_EQ(next.ReadLine(), "OK in");
}

// A thousand connections opened and dropped (some mid-line, some with garbage) leave the server
// serving a client that stays, and holding nothing of theirs.
TEST_F(ControlServerTest, SurvivesAThousandConnectionsOpenedAndDropped) {
    TestClient stays(m_address);
    for (int i = 0; i < 1000; ++i) {
        TestClient c(m_address);
        ASSERT_TRUE(c.Connected()) << i;
        if (i % 3 == 1) c.Send("half a li");
        if (i % 3 == 2) c.Send(std::string("\x00\xFF\xFE garbage\n", 13));
        if (i % 50 == 0) {
            ASSERT_TRUE(stays.Send("still " + std::to_string(i) + "\n"));
            ASSERT_EQ(stays.ReadLine(), "OK still " + std::to_string(i));
        }
    }
    for (int tries = 0; tries < 400 && m_server->Connections() > 1; ++tries)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(m_server->Connections(), 1u);
    ASSERT_TRUE(stays.Send("end\n"));
    EXPECT_EQ(stays.ReadLine(), "OK end");
}

// A client that sends and never reads fills its socket, then the server's bound: it is dropped,
// and the others are served all along.
TEST_F(ControlServerTest, DropsAClientThatNeverReadsItsAnswers) {
    TestClient greedy(m_address);
    TestClient other(m_address);
    const std::string burst(64 * 1024, '\n');  // 65536 answers "OK " a burst
    std::thread flood([&] {
        for (int i = 0; i < 200; ++i)
            if (!greedy.Send(burst)) return;  // dropped: the send fails
    });
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(other.Send("ping\n"));
        ASSERT_EQ(other.ReadLine(), "OK ping");
    }
    flood.join();
    for (int tries = 0; tries < 400 && m_server->Connections() > 1; ++tries)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(m_server->Connections(), 1u);
    EXPECT_NE(Log().find("does not read its replies"), std::string::npos) << Log();
}

// Drain sends what is ready, then closes every connection.
TEST_F(ControlServerTest, DrainSendsWhatIsReadyAndCloses) {
    TestClient client(m_address);
    ASSERT_TRUE(client.Send("one\n"));
    EXPECT_EQ(client.ReadLine(), "OK one");
    m_server->Drain(1000);
    EXPECT_EQ(client.ReadLine(), "<closed>");
}

}  // namespace
}  // namespace qxrun::testing
