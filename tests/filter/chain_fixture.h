// source -> copy filter -> sink in a graph, released at the end of each test with a check that
// every object built on the base classes is gone.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "tests/common/three_filter_graph.h"
#include "tests/filter/copy_filter.h"

class Chain : public ThreeFilterGraph<CCopyFilter> {
  protected:
    Chain() : ThreeFilterGraph(L"copy", 8, 4) {}

    // `count` YUY2 frames of width x height; byte value = frame index; times 100 apart.
    static std::vector<SourceFrame> Frames(int count, LONG width = 8, LONG height = 4) {
        std::vector<SourceFrame> frames(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            frames[size_t(i)].data.assign(size_t(width * height * 2), static_cast<BYTE>(i + 1));
            frames[size_t(i)].times =
                std::make_pair(REFERENCE_TIME{i * 100}, REFERENCE_TIME{i * 100 + 100});
        }
        return frames;
    }
    // Runs the graph until the sink saw the end of the stream, then stops it. The events stay
    // queued for Events().
    void RunToEnd() {
        const size_t ended = Events(EC_COMPLETE).size();
        ASSERT_EQ(m_graph->Run(), S_OK);
        ASSERT_TRUE(WaitForQueued(EC_COMPLETE, ended + 1)) << "no end of stream";
        ASSERT_EQ(m_graph->Stop(), S_OK);
    }
    // Waits until `count` events of `code` are queued.
    bool WaitForQueued(LONG code, size_t count, int timeoutMs = 5000) {
        for (int waited = 0; waited < timeoutMs; waited += 2) {
            if (Events(code).size() >= count) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }
    // The events of one code still queued.
    std::vector<GraphEvent> Events(LONG code) {
        std::vector<GraphEvent> found;
        for (const GraphEvent& e : m_graph->PendingEvents()) {
            if (e.code == code) found.push_back(e);
        }
        return found;
    }
};
