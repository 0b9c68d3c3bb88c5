// Control addresses and listening sockets: what an address may say, a Unix socket only its owner
// may use that replaces nothing but a stale socket and goes at the end, TCP on loopback unless a
// host is named.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <fstream>

#include "tests/qxrun/live/socket_client.h"
#include "tests/qxrun/stream_fixture.h"
#include "tools/qxrun/live/control_socket.h"

namespace qxrun::testing {
namespace {

TEST(ControlAddress, ParsesUnixAndTcpForms) {
    struct Case {
        std::string text;
        std::string described;  // "" when refused
        bool hostNamed;
    } cases[] = {
        {"unix:/tmp/qx.sock", "unix:/tmp/qx.sock", false},
        {"unix:rel.sock", "unix:rel.sock", false},
        {"tcp:5250", "tcp:127.0.0.1:5250", false},
        {"tcp::5250", "tcp:127.0.0.1:5250", false},
        {"tcp:0.0.0.0:5250", "tcp:0.0.0.0:5250", true},
        {"tcp:localhost:0", "tcp:localhost:0", true},
        {"tcp:[::1]:5250", "tcp:[::1]:5250", true},
        {"unix:", "", false},
        {"unix:" + std::string(200, 'x'), "", false},
        {"tcp:", "", false},
        {"tcp:host:", "", false},
        {"tcp:65536", "", false},
        {"tcp:-1", "", false},
        {"tcp:::1:5250", "", false},
        {"tcp:[::1]5250", "", false},
        {"/tmp/qx.sock", "", false},
        {"udp:5250", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ControlAddress a;
        const std::string error = ParseControlAddress(c.text, &a);
        // A refused case only checks that some error text came back; the address it filled is not
        // read.
        if (c.described.empty()) {
            EXPECT_FALSE(error.empty());
            continue;
        }
        ASSERT_EQ(error, "");
        EXPECT_EQ(a.Describe(), c.described);
        EXPECT_EQ(a.hostNamed, c.hostNamed);
    }
}

// EXPECT_EQ records a failed parse but does not return, so Open is still called. Open's error text
// goes into *error, and callers check the result for null.
std::unique_ptr<ListenSocket> Listen(const std::string& text, std::string* error) {
    ControlAddress a;
    EXPECT_EQ(ParseControlAddress(text, &a), "");
    return ListenSocket::Open(a, error);
}

TEST(ListenSocket, UnixSocketIsTheOwnersAndGoesAtTheEnd) {
    TempDir dir;
    const std::string path = dir.File("qx.sock");
    std::string error;
    {
        // The socket lives only in this block, so the lstat after the block shows that destroying
        // the ListenSocket removes the socket file.
        auto s = Listen("unix:" + path, &error);
        ASSERT_TRUE(s) << error;
        struct stat st {};
        ASSERT_EQ(::lstat(path.c_str(), &st), 0);
        EXPECT_TRUE(S_ISSOCK(st.st_mode));
        // Masking with 0777 keeps only the permission bits; 0600 means only the owner may read and
        // write the socket.
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        EXPECT_FALSE(s->ReachableFromOutside());
        // A second server on the same path is refused while the first listens.
        EXPECT_FALSE(Listen("unix:" + path, &error));
        EXPECT_NE(error.find("another server"), std::string::npos) << error;
        TestClient client("unix:" + path);
        EXPECT_TRUE(client.Connected());
    }
    struct stat st {};
    EXPECT_NE(::lstat(path.c_str(), &st), 0) << "the socket file stays after the end";
}

TEST(ListenSocket, ReplacesOnlyAStaleSocket) {
    TempDir dir;
    std::string error;
    // A socket nobody listens on (a run that was killed) is replaced.
    const std::string stale = dir.File("stale.sock");
    {
        // UniqueFd closes the bound socket at the end of the block. That leaves a socket file on
        // disk with no listener behind it, which Listen must replace.
        UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM, 0));
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::snprintf(a.sun_path, sizeof a.sun_path, "%s", stale.c_str());
        ASSERT_EQ(::bind(fd.Get(), reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    }
    EXPECT_TRUE(Listen("unix:" + stale, &error)) << error;

    // Anything else stays as it is.
    const std::string file = dir.File("file");
    std::ofstream(file) << "keep me";
    // A regular file at the path is refused, and its contents are checked afterwards to show they
    // were not touched.
    EXPECT_FALSE(Listen("unix:" + file, &error));
    EXPECT_NE(error.find("not a socket"), std::string::npos) << error;
    EXPECT_EQ(ReadAll(file), "keep me");
    const std::string link = dir.File("link");
    ASSERT_EQ(::symlink(file.c_str(), link.c_str()), 0);
    // A symlink, a directory and a path inside a missing folder are each refused as well.
    EXPECT_FALSE(Listen("unix:" + link, &error));
    EXPECT_FALSE(Listen("unix:" + dir.Path().string(), &error));
    EXPECT_FALSE(Listen("unix:" + dir.File("no/such/folder.sock"), &error));
}

TEST(ListenSocket, TcpListensOnLoopbackUnlessAHostIsNamed) {
    std::string error;
    // Port 0 lets the system pick a free port, so BoundAddress must report the real port rather
    // than ":0". rfind(prefix, 0) == 0 is a starts-with test.
    auto s = Listen("tcp:0", &error);
    ASSERT_TRUE(s) << error;
    EXPECT_EQ(s->BoundAddress().rfind("tcp:127.0.0.1:", 0), 0u) << s->BoundAddress();
    EXPECT_NE(s->BoundAddress(), "tcp:127.0.0.1:0");
    EXPECT_FALSE(s->ReachableFromOutside());
    TestClient client(s->BoundAddress());
    EXPECT_TRUE(client.Connected());

    auto any = Listen("tcp:0.0.0.0:0", &error);
    ASSERT_TRUE(any) << error;
    EXPECT_TRUE(any->ReachableFromOutside());
}

}  // namespace
}  // namespace qxrun::testing
