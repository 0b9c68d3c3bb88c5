// Stopping and starting a running graph many times, while the source keeps pushing frames and
// changing the picture size mid-stream: no deadlock, and every run delivers.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "tests/filter/chain_fixture.h"

namespace {

using Stress = Chain;

TEST_F(Stress, StopAndStartARunningGraphRepeatedly) {
    auto small = std::make_shared<CMediaType>(MakeYuy2Type(8, 4));
    auto large = std::make_shared<CMediaType>(MakeYuy2Type(16, 8, true));
    // Endless frames; every third frame switches the size through the input pin.
    m_source->SetGenerator([=](int index, SourceFrame& frame) {
        const bool isLarge = (index / 3) % 2 == 1;
        frame.data.assign(isLarge ? 256 : 64, BYTE(index));
        frame.times = std::make_pair(REFERENCE_TIME{index}, REFERENCE_TIME{index + 1});
        if (index % 3 == 0 && index > 0) {
            frame.newType = isLarge ? large : small;
            frame.newTypeThroughReconnect = true;
        }
        return true;
    });
    ConnectAll(*small);
    for (int run = 0; run < 150; ++run) {
        const size_t before = m_sink->SampleCount();
        ASSERT_EQ(m_graph->Run(), S_OK) << "run " << run;
        EXPECT_TRUE(m_sink->WaitForSamples(before + 2, 5000)) << "run " << run;
        ASSERT_EQ(m_graph->Stop(), S_OK) << "run " << run;
        if (run % 50 == 49) m_sink->ClearRecord();
    }
    // The size changes did happen along the way.
    const auto widths = m_filter->SeenInputWidths();
    EXPECT_NE(std::find(widths.begin(), widths.end(), 16), widths.end());
    EXPECT_FALSE(Events(EC_VIDEO_SIZE_CHANGED).empty());
    EXPECT_EQ(m_filter->StartCount(), 150);
    EXPECT_EQ(m_filter->StopCount(), 150);
}

}  // namespace
