// qxoverlay's properties and command signal used from another thread while frames stream
// through it (also run under ThreadSanitizer).
#include <atomic>
#include <string>
#include <thread>

#include "tests/bmp/bmp_writer.h"
#include "tests/gst/qxoverlay_harness.h"
#include "tests/qxrun/stream_fixture.h"

namespace qxgst_test {
namespace {

// The host thread keeps changing properties, emitting the command signal and reading a property
// back, while this thread pushes frames through the same element. Each command reply must be
// empty, each read must give what was set, and every output frame must keep the input's size. Once
// both threads are done, a last caption must be read back and drawn.
TEST(QxOverlayConcurrency, PropertiesAndCommandsFromAnotherThreadWhileFramesStream) {
    qxrun::testing::TempDir dir;
    const std::string logo = dir.File("logo.bmp");
    // The logo is 24 x 16: its left four columns magenta, the rest one other colour.
    ASSERT_TRUE(bmpwriter::Write24(
        logo, 24, 16, [](int32_t x, int32_t) { return x < 4 ? 0xFF00FFu : 0x3080F0u; }));
    OverlayHarness h;
    h.SetCaps(160, 96);
    const std::vector<Frame> frames = RandomFrames(4, 160, 96);

    // `streaming` tells the host thread when to stop; `rounds` counts its finished rounds, so the
    // push loop can wait for enough of them.
    std::atomic<bool> streaming{true};
    std::atomic<int> rounds{0};
    std::thread host([&] {
        // Every value comes from `i`, so the settings cycle: the caption text is empty every third
        // round and the image location every fourth, so those layers are shown, hidden and the
        // bitmap loaded again.
        for (int i = 0; streaming.load(); ++i) {
            GObject* element = G_OBJECT(h.Element());
            g_object_set(element, "caption-text", (i % 3 == 0) ? "" : "caption", "caption-x",
                         i % 101, "caption-color", 0xFF000000u | guint(i * 7919), nullptr);
            g_object_set(element, "image0-location", (i % 4 == 0) ? "" : logo.c_str(), "image0-x",
                         (i * 13) % 101, "image0-opacity", i % 256, nullptr);
            g_object_set(element, "ticker-text", "ticker", "ticker-speed", 10 + i % 50,
                         "ticker-repeat", TRUE, "pen-size", 1 + i % 6, "drawing-shown",
                         (i % 2) == 0, nullptr);
            gchar* reply = nullptr;
            const std::string line = "PenMove " + std::to_string(i % 100) + " 50";
            g_signal_emit_by_name(element, "command", line.c_str(), &reply);
            EXPECT_STREQ(reply, "");
            g_free(reply);
            gchar* text = nullptr;
            g_object_get(element, "ticker-text", &text, nullptr);
            // The ticker text is set to the same text each round, so reading it back must give
            // that text however the other writes interleave.
            EXPECT_STREQ(text, "ticker");
            g_free(text);
            rounds.fetch_add(1);
        }
    });
    // At least a few rounds of changes land between frames, however the threads are scheduled.
    int pushed = 0;
    // Runs until both at least 150 frames are pushed and at least 20 host rounds are done,
    // whichever comes later.
    for (; pushed < 150 || rounds.load() < 20; ++pushed) {
        const Frame out = h.Push(frames[size_t(pushed) % frames.size()]);
        ASSERT_EQ(out.size(), frames[0].size()) << "frame " << pushed;
    }
    // Stopping and joining before the last checks leaves this thread the only one touching the
    // element.
    streaming = false;
    host.join();

    g_object_set(G_OBJECT(h.Element()), "caption-text", "last", "caption-x", 42, nullptr);
    const Frame before = frames[0];
    // The frame must change: the caption set after the join is drawn.
    EXPECT_NE(h.Push(before), before);
    gchar* text = nullptr;
    gint x = 0;
    g_object_get(G_OBJECT(h.Element()), "caption-text", &text, "caption-x", &x, nullptr);
    EXPECT_STREQ(text, "last");
    EXPECT_EQ(x, 42);
    g_free(text);
    // The command signal sees the caption set through the property as the text of index 2.
    EXPECT_EQ(h.Command("GetText 2"), "GetText -> \"last\"");
}

}  // namespace
}  // namespace qxgst_test
