// RenderText rasterises without the settings lock: frames keep flowing while a long render runs,
// and a setter that races a render never lets the layer show an image of a look that is gone.
// Also run under ThreadSanitizer.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/common/test_fonts.h"
#include "tests/overlay/overlay_graph_fixture.h"

namespace {

constexpr LONG kW = 64, kH = 48;

LOGFONTA Font(LONG height) {
    LOGFONTA font{};
    font.lfHeight = height;
    font.lfWeight = 700;
    std::strncpy(font.lfFaceName, "DejaVu Sans", LF_FACESIZE - 1);
    return font;
}

// Lines of glyphs large enough that rasterising them takes many frames' time.
std::string LongText(int lines, const char* tag) {
    std::string text;
    for (int i = 0; i < lines; ++i) {
        text += std::string(tag) + " WMWMWMWMWM @#&%QW " + std::to_string(i) + "\n";
    }
    return text;
}

std::vector<BYTE> ImageBytes(const LayerImage& image) {
    if (image.Empty()) return {};
    const BYTE* p = image.pixels.Data();
    return std::vector<BYTE>(p, p + size_t(image.Stride()) * size_t(image.height));
}

class TextRenderOffLock : public OverlayGraph {
  protected:
    void SetUp() override {
        OverlayGraph::SetUp();
        UseTestFonts();
        // Frames without end, until the test stops the graph.
        m_source->SetGenerator([](int index, SourceFrame& frame) {
            frame.data.assign(size_t(2) * kW * kH, BYTE(index));
            return true;
        });
        ConnectAll(MakeYuy2Type(kW, kH));
        ASSERT_EQ(m_graph->Run(), S_OK);
        ASSERT_TRUE(m_sink->WaitForSamples(3, 20000)) << "the stream does not start";
    }
    void TearDown() override {
        EXPECT_EQ(m_graph->Stop(), S_OK);
        OverlayGraph::TearDown();
    }
};

TEST_F(TextRenderOffLock, FramesFlowWhileALongRenderRuns) {
    IOverlayControl* c = m_filter->Control();
    const LOGFONTA font = Font(160);
    ASSERT_EQ(c->SetTextFont(2, &font), S_OK);
    ASSERT_EQ(c->SetText(2, LongText(12, "render").c_str()), S_OK);
    // Frames that went through the filter while the render ran; holding the settings lock for the
    // render would let at most the one frame already past the lock through.
    const size_t before = m_sink->SampleCount();
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(c->RenderText(2, true), S_OK);
    const auto took = std::chrono::steady_clock::now() - start;
    const size_t during = m_sink->SampleCount() - before;
    RecordProperty("render_ms",
                   int(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
    EXPECT_GE(during, 5u) << "frames waited for the glyphs";
    bool shown = false;
    EXPECT_EQ(c->IsTextShown(2, &shown), S_OK);
    EXPECT_TRUE(shown);
}

// A render and a setter of the look race, round after round. Whatever the order, a shown caption
// shows exactly what a render of its current look gives; an image of the look the setter
// replaced is never shown, and a setter that lands during the render leaves the caption hidden.
TEST_F(TextRenderOffLock, ASetterRacingARenderNeverLeavesAStaleImageShown) {
    IOverlayControl* c = m_filter->Control();
    const LOGFONTA font = Font(48);
    ASSERT_EQ(c->SetTextFont(2, &font), S_OK);
    std::mt19937 rng(3);
    int hidden = 0;
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        const std::string before = LongText(6, ("old" + std::to_string(round)).c_str());
        const std::string after = LongText(6, ("new" + std::to_string(round)).c_str());
        ASSERT_EQ(c->SetText(2, before.c_str()), S_OK);
        const auto delay = std::chrono::microseconds(rng() % 20000);
        std::thread render([&] { EXPECT_EQ(c->RenderText(2, true), S_OK); });
        std::this_thread::sleep_for(delay);
        ASSERT_EQ(c->SetText(2, after.c_str()), S_OK);
        render.join();

        bool shown = false;
        ASSERT_EQ(c->IsTextShown(2, &shown), S_OK);
        if (!shown) {
            ++hidden;
            continue;
        }
        // Shown: the render began after the setter, so its image is of the new look.
        CCaptionLayer expected;
        expected.SetFont(font);
        expected.SetText(after.c_str());
        ASSERT_EQ(expected.Render(2, true, FrameSize{kW, kH}), S_OK);
        std::vector<BYTE> got;
        {
            CAutoLock lock(&m_filter->SettingsLock());
            got = ImageBytes(m_filter->Caption().Image());
        }
        EXPECT_EQ(got, ImageBytes(expected.Image())) << "a stale image is shown";
    }
    RecordProperty("hidden_rounds", hidden);
}

}  // namespace
