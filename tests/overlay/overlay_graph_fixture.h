// source -> COverlayFilter -> sink in a graph, released at the end of each test with a check that
// every object built on the base classes is gone.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <thread>
#include <vector>

#include "tests/common/three_filter_graph.h"
#include "tests/overlay/overlay_probe.h"

class OverlayGraph : public ThreeFilterGraph<OverlayFilterProbe> {
  protected:
    OverlayGraph() : ThreeFilterGraph(L"overlay", 8, 6) {}

    // `count` frames of random YUY2 bytes, times 400000 apart starting at `firstTime`.
    static std::vector<SourceFrame> RandomFrames(int count, LONG width, LONG height,
                                                 unsigned seed = 1, REFERENCE_TIME firstTime = 0) {
        std::mt19937 random(seed);
        std::vector<SourceFrame> frames(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            auto& frame = frames[size_t(i)];
            frame.data.resize(size_t(width) * size_t(height) * 2);
            for (BYTE& b : frame.data) b = static_cast<BYTE>(random());
            frame.times = std::make_pair(firstTime + i * REFERENCE_TIME{400000},
                                         firstTime + (i + 1) * REFERENCE_TIME{400000});
        }
        return frames;
    }

    // Runs the graph until the sink saw the end of the stream, then stops it.
    void RunToEnd() {
        ASSERT_EQ(m_graph->Run(), S_OK);
        ASSERT_EQ(m_graph->WaitForEvent(EC_COMPLETE, nullptr, 20000), S_OK) << "no end of stream";
        ASSERT_EQ(m_graph->Stop(), S_OK);
    }
};
