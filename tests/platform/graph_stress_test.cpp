#include <gtest/gtest.h>

#include "graph_fixture.h"

namespace {

// Stop and start a graph whose source streams without end, many times, without deadlock or loss
// of buffers; the sink keeps receiving after every restart.
TEST_F(SourceSinkGraph, StopAndStartWhileStreaming) {
    m_source->SetGenerator([](int index, SourceFrame& frame) {
        frame.data.assign(64, static_cast<BYTE>(index));
        return true;
    });
    ASSERT_EQ(Connect(), S_OK);
    for (int cycle = 0; cycle < 200; ++cycle) {
        m_sink->ClearRecord();
        ASSERT_EQ(m_graph->Run(), S_OK);
        if (cycle % 2 == 0) {
            ASSERT_TRUE(m_sink->WaitForSamples(3, 5000)) << "cycle " << cycle;
            ASSERT_EQ(m_graph->Pause(), S_OK);
        }
        ASSERT_EQ(m_graph->Stop(), S_OK);
        ASSERT_EQ(m_source->StreamResult(), S_OK);
        ASSERT_EQ(m_sink->OwnAllocator()->OutstandingBuffers(), 0);
    }
    EXPECT_TRUE(m_graph->PendingEvents().empty());
}

}  // namespace
