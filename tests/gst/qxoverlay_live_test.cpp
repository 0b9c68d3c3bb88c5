// qxoverlay's control property: a client of qxrun's live protocol drives the element while
// frames stream (the server's thread against the streaming thread; also under ThreadSanitizer).
#include <string>
#include <vector>

#include "tests/gst/qxoverlay_harness.h"
#include "tests/qxrun/live/socket_client.h"
#include "tests/qxrun/stream_fixture.h"

namespace qxgst_test {
namespace {

using qxrun::testing::TempDir;
using qxrun::testing::TestClient;

std::string ControlProperty(GstElement* element) {
    gchar* address = nullptr;
    g_object_get(G_OBJECT(element), "control", &address, nullptr);
    std::string text = address != nullptr ? address : "<none>";
    g_free(address);
    return text;
}

TEST(QxOverlayLiveControl, AClientDrivesTheElementWithQxrunsProtocol) {
    TempDir dir;
    // A Unix socket inside the test's temporary folder.
    const std::string address = "unix:" + dir.File("qx.sock");
    OverlayHarness h;
    h.SetCaps(160, 96);
    h.Set("control", address.c_str());
    EXPECT_EQ(ControlProperty(h.Element()), address);

    TestClient client(address);
    ASSERT_TRUE(client.Connected());
    // Four lines in one write: two setters, a getter and a misspelled method that must get an
    // error answer.
    ASSERT_TRUE(client.Send("SetText 2 \"live\"\nRenderText 2 true\nGetText 2\nSetTxt 1\n"));
    const Frame frame = RandomFrames(1, 160, 96)[0];
    // The calls are made before a frame once the server's thread has posted them.
    std::vector<std::string> answers;
    Frame out;
    // Answers only come as frames are pushed, since the calls are made before a frame; each round
    // pushes one frame and then reads lines until ReadLine(20) reports "<timeout>", for up to 500
    // frames or until four answers are in.
    for (int n = 0; n < 500 && answers.size() < 4; ++n) {
        out = h.Push(frame);
        for (std::string line = client.ReadLine(20); line != "<timeout>";
             line = client.ReadLine(20)) {
            answers.push_back(line);
        }
    }
    ASSERT_EQ(answers.size(), 4u);
    // Setters answer with a line starting "OK frame=", the getter's ends with the quoted text, and
    // the unknown method's starts with "ERR".
    EXPECT_EQ(answers[0].rfind("OK frame=", 0), 0u) << answers[0];
    EXPECT_EQ(answers[1].rfind("OK frame=", 0), 0u) << answers[1];
    EXPECT_EQ(answers[2].substr(answers[2].size() - 7), " \"live\"") << answers[2];
    EXPECT_EQ(answers[3].rfind("ERR", 0), 0u) << answers[3];
    EXPECT_NE(h.Push(frame), frame) << "the caption the client rendered is not drawn";
    // The command signal reads the state the client changed.
    EXPECT_EQ(h.Command("GetText 2"), "GetText -> \"live\"");

    // Unset: the channel closes.
    h.Set("control", "");
    EXPECT_EQ(ControlProperty(h.Element()), "<none>");
    // With the property unset, connecting to the old address must fail.
    EXPECT_EQ(TestClient(address).Connected(), false);
}

// After a first address is listened on, a UDP address and a socket in a folder that does not exist
// are refused; the property keeps the first address and it still takes connections.
TEST(QxOverlayLiveControl, AnAddressItCannotListenOnIsRefusedAndKeepsTheChannel) {
    TempDir dir;
    const std::string address = "unix:" + dir.File("qx.sock");
    OverlayHarness h;
    h.Set("control", address.c_str());
    h.Set("control", "udp:1234");
    h.Set("control", ("unix:" + dir.File("missing/qx.sock")).c_str());
    EXPECT_EQ(ControlProperty(h.Element()), address);
    EXPECT_TRUE(TestClient(address).Connected());
}

}  // namespace
}  // namespace qxgst_test
