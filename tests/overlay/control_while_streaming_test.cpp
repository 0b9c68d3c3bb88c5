// Host threads calling IOverlayControl while frames stream and the stream stops and starts: no
// deadlock, every frame delivered unchanged (no layer can be shown by these calls).
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "tests/overlay/overlay_graph_fixture.h"

namespace {

// Each host thread loops over text slots 0 to 3 and image slots 0 and 1, deriving every argument
// from i, and ignores all return codes. Starting at seed (0, 1000, 2000, 3000) makes threads
// differ. Values include -1 ticker repeat, margins down to -5 and opacities up to 299; with i =
// 1000, -i % 150 truncates to -100.
void HammerControl(IOverlayControl* c, int seed, const std::atomic<bool>& stop) {
    char buffer[32];
    LOGFONTA font{};
    LOGFONTA* target = &font;
    COLORREF color = 0;
    int a = 0, b = 0;
    bool shown = false;
    // A relaxed load suffices: the flag only ends the loop and guards no other data.
    for (int i = seed; !stop.load(std::memory_order_relaxed); ++i) {
        const int index = i % 4;
        c->SetText(index, ("text " + std::to_string(i)).c_str());
        c->GetText(index, buffer, sizeof buffer);
        c->SetTextFont(index, &font);
        c->GetTextFont(index, &target);
        c->SetTextForeColor(index, COLORREF(i));
        c->SetTextBackColor(index, COLORREF(i | 1));
        c->GetTextBackColor(index, &color);
        c->SetTextAlign(index, i % 3);
        c->SetTickerSpeed(index, i % 100);
        c->SetTickerRepeat(index, i % 7 - 1);
        c->SetTickerMargin(i % 20 - 5);
        c->IsTextShown(index, &shown);
        c->SetCaptionPosition(i % 150, -i % 150);
        c->GetCaptionPosition(&a, &b);
        c->SetImagePosition(i % 2, i % 120, i % 90);
        c->SetImageScale(i % 2, i % 130);
        c->SetImageOpacity(i % 2, i % 300);
        c->GetImageOpacity(i % 2, &a);
        c->IsImageShown(i % 2, &shown);
    }
}

// The four threads run through all three start and stop cycles, so the calls meet running,
// stopping and restarting streams.
TEST_F(OverlayGraph, HostThreadsHammerSettersWhileFramesStream) {
    constexpr int kFrames = 400;
    const auto frames = RandomFrames(kFrames, 64, 48);
    m_source->SetFrames(frames);
    ConnectAll(MakeYuy2Type(64, 48));

    std::atomic<bool> stop{false};
    std::vector<std::thread> hosts;
    for (int t = 0; t < 4; ++t) {
        hosts.emplace_back(HammerControl, m_filter->Control(), t * 1000, std::cref(stop));
    }
    for (int run = 0; run < 3; ++run) {
        SCOPED_TRACE(run);
        // The record is cleared before each run, so Samples() holds only this run's frames.
        m_sink->ClearRecord();
        RunToEnd();
        const auto samples = m_sink->Samples();
        // ASSERT rather than EXPECT, so the index loop below never reads past either vector.
        ASSERT_EQ(samples.size(), frames.size());
        for (size_t i = 0; i < samples.size(); ++i) {
            ASSERT_TRUE(samples[i].data == frames[i].data) << "frame " << i;
        }
    }
    // The flag is set and the threads are joined only after the last run, so no thread outlives
    // the filter.
    stop = true;
    for (auto& host : hosts) host.join();
    EXPECT_EQ(m_source->StreamResult(), S_OK);
}

}  // namespace
