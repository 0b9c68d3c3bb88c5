// --text-file on the streaming thread's side: a file's first text at frame 0, a change shown once
// it held still for a frame, a shown ticker's change held until its pass ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <thread>

#include "tests/qxrun/live/preparing_control.h"
#include "tests/qxrun/stream_fixture.h"
#include "tools/qxrun/live/text_file_feed.h"

namespace qxrun::testing {
namespace {

class FakePasses : public ITickerPasses {
  public:
    ULONG ended = 0;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE GetTickerPassesEnded(ULONG* passes) override {
        *passes = ended;
        return S_OK;
    }
};

class TextFileFeedTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Replace(m_dir.File("ticker.txt"), "t0");
        Replace(m_dir.File("caption.txt"), "c0");
        std::string error;
        m_watcher = TextFileWatcher::Start(
            {{0, m_dir.File("ticker.txt")}, {2, m_dir.File("caption.txt")}},
            [](const std::string&) {}, &error);
        ASSERT_TRUE(m_watcher) << error;
        m_feed = std::make_unique<TextFileFeed>(*m_watcher, m_memory);
    }
    // Written beside and renamed over, then waited for until the watcher has it.
    void Replace(const std::string& path, const std::string& text) {
        std::ofstream(path + ".new") << text;
        ASSERT_EQ(std::rename((path + ".new").c_str(), path.c_str()), 0);
        if (!m_watcher) return;
        const size_t i = path.find("ticker") != std::string::npos ? 0 : 1;
        for (int tries = 0; tries < 1000 && m_watcher->Latest(i).text != text; ++tries)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        ASSERT_EQ(m_watcher->Latest(i).text, text);
    }
    void TearDown() override { m_control.Open(); }
    // The calls made before `frame`.
    std::vector<std::string> Frame(int64_t frame, ITickerPasses* passes) {
        m_control.calls.clear();
        m_feed->BeforeFrame(frame, &m_control, passes);
        std::vector<std::string> calls;
        for (const std::string& c : m_control.calls)
            if (c.rfind("IsTextShown", 0) != 0 && c.rfind("QueryInterface", 0) != 0)
                calls.push_back(c);
        return calls;
    }

    TempDir m_dir;
    PreparingControl m_control;
    SettingsMemory m_memory;
    FakePasses m_passes;
    std::unique_ptr<TextFileWatcher> m_watcher;
    std::unique_ptr<TextFileFeed> m_feed;
};

using Calls = std::vector<std::string>;

TEST_F(TextFileFeedTest, ShowsAStableChangeAndHoldsATickersUntilItsPassEnds) {
    m_control.offersPreparation = false;
    // The texts at the start, from frame 0, the ticker's too.
    EXPECT_EQ(Frame(0, &m_passes), (Calls{"SetText(0, \"t0\")", "RenderText(0, true)",
                                          "SetText(2, \"c0\")", "RenderText(2, true)"}));
    EXPECT_EQ(Frame(1, &m_passes), Calls{});

    Replace(m_dir.File("ticker.txt"), "t1");
    Replace(m_dir.File("caption.txt"), "c1");
    EXPECT_EQ(Frame(2, &m_passes), Calls{});  // seen, not yet stable for a frame
    EXPECT_EQ(Frame(3, &m_passes), (Calls{"SetText(2, \"c1\")", "RenderText(2, true)"}));
    EXPECT_EQ(Frame(4, &m_passes), Calls{});  // the ticker's pass runs on
    Replace(m_dir.File("ticker.txt"), "t2");  // a newer text waits for the same pass
    EXPECT_EQ(Frame(5, &m_passes), Calls{});
    EXPECT_EQ(Frame(6, &m_passes), Calls{});
    m_passes.ended = 1;
    EXPECT_EQ(Frame(7, &m_passes), (Calls{"SetText(0, \"t2\")", "RenderText(0, true)"}));

    // Written back to what is shown: nothing to do.
    Replace(m_dir.File("caption.txt"), "c1x");
    Replace(m_dir.File("caption.txt"), "c1");
    EXPECT_EQ(Frame(8, &m_passes), Calls{});
    EXPECT_EQ(Frame(9, &m_passes), Calls{});

    // A writer that holds the file open may only be pausing: its text waits for the close.
    std::FILE* f = std::fopen(m_dir.File("caption.txt").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("half", f);
    std::fflush(f);
    for (int tries = 0; tries < 1000 && m_watcher->Latest(1).text != "half"; ++tries)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    for (int64_t frame = 20; frame < 24; ++frame) EXPECT_EQ(Frame(frame, &m_passes), Calls{});
    std::fputs(" and whole", f);
    std::fclose(f);
    for (int tries = 0; tries < 1000 && !(m_watcher->Latest(1).text == "half and whole" &&
                                          m_watcher->Latest(1).closed);
         ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    Frame(24, &m_passes);
    EXPECT_EQ(Frame(25, &m_passes),
              (Calls{"SetText(2, \"half and whole\")", "RenderText(2, true)"}));

    // A hidden layer takes the text without a render; a filter without ITickerPasses gets the
    // ticker's text at once.
    m_control.textShown = false;
    Replace(m_dir.File("ticker.txt"), "t3");
    EXPECT_EQ(Frame(10, nullptr), Calls{});
    EXPECT_EQ(Frame(11, nullptr), Calls{"SetText(0, \"t3\")"});
    m_control.textShown = true;
    Replace(m_dir.File("ticker.txt"), "t4");
    Frame(12, nullptr);
    EXPECT_EQ(Frame(13, nullptr), (Calls{"SetText(0, \"t4\")", "RenderText(0, true)"}));
}

// With a filter that prepares, a change is rendered ahead while frames go on, and shown at the
// first frame after the render is ready; a ticker's render runs while its pass runs out. The
// texts at the start still show from frame 0.
TEST_F(TextFileFeedTest, AChangeIsRenderedAheadAndShownOnceReady) {
    EXPECT_EQ(Frame(0, &m_passes), (Calls{"SetText(0, \"t0\")", "RenderText(0, true)",
                                          "SetText(2, \"c0\")", "RenderText(2, true)"}));
    Replace(m_dir.File("caption.txt"), "c1");
    Replace(m_dir.File("ticker.txt"), "t1");
    EXPECT_EQ(Frame(1, &m_passes), Calls{});  // seen
    EXPECT_EQ(Frame(2, &m_passes), Calls{});  // stable: the renders begin
    ASSERT_TRUE(m_control.WaitForPreparations(1));
    for (int64_t frame = 3; frame < 8; ++frame) EXPECT_EQ(Frame(frame, &m_passes), Calls{});
    m_control.Open();
    ASSERT_TRUE(m_control.WaitForPreparations(2));
    Calls shown;
    int64_t frame = 8;
    for (; frame < 60000 && shown.empty(); ++frame) {
        shown = Frame(frame, &m_passes);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(shown, (Calls{"SetText(2, \"c1\")", "RenderText(2, true)"}));
    EXPECT_EQ(m_control.Prepared(),
              (std::vector<std::string>{"PrepareText(0, \"t1\")", "PrepareText(2, \"c1\")"}));
    EXPECT_EQ(Frame(frame++, &m_passes), Calls{});  // the ticker's pass runs on
    m_passes.ended = 1;
    EXPECT_EQ(Frame(frame, &m_passes), (Calls{"SetText(0, \"t1\")", "RenderText(0, true)"}));
}

}  // namespace
}  // namespace qxrun::testing
