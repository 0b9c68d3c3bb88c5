// The host session in process, as another host builds on it: the hook it calls between frames,
// in order and after the script's calls for the frame, with calls handed over through the control
// library's queue.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <utility>
#include <vector>

#include "control/call_queue.h"
#include "control/line_parser.h"
#include "stream_fixture.h"
#include "tools/qxrun/host_session.h"

namespace qxrun::testing {
namespace {

TEST(HostSession, CallsItsHooksBeforeEveryFrameAfterTheScript) {
    TempDir dir;
    std::ofstream(dir.File("s.qx")) << "@2 SetTickerSpeed 0 7\n";
    Options o;
    o.inputKind = InputKind::kPattern;
    o.pattern = "bars";
    o.width = 64;
    o.height = 32;
    o.frames = 5;
    o.module = QXFILTER_PATH;
    o.script = dir.File("s.qx");
    o.quiet = true;
    FILE* reports = std::fopen("/dev/null", "w");
    ASSERT_NE(reports, nullptr);
    Console console(reports, false, true);
    Interrupt interrupt;

    // A live channel's wiring: lines parsed elsewhere, made by the hook between frames.
    qxcontrol::CallQueue queue;
    queue.Post(qxcontrol::ParseLine("@4 SetTickerSpeed 0 9").call);
    std::vector<std::pair<int64_t, int>> seen;  // frame, the ticker's speed the frame gets
    {
        HostSession session(o, console, interrupt);
        ASSERT_TRUE(session.Prepare());
        session.AddBetweenFrames([&](int64_t frame, IOverlayControl* control) {
            queue.ApplyDue(frame, control);
            int speed = 0;
            control->GetTickerSpeed(0, &speed);
            seen.emplace_back(frame, speed);
        });
        session.Run();
        const RunResult result = session.Report();
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(result.frames, 5);
        EXPECT_EQ(result.callsMade, 1u);
    }
    std::fclose(reports);
    ASSERT_EQ(seen.size(), 5u);
    const int initial = seen[0].second;
    EXPECT_NE(initial, 7);
    EXPECT_EQ(seen, (std::vector<std::pair<int64_t, int>>{
                        {0, initial}, {1, initial}, {2, 7}, {3, 7}, {4, 9}}));
    EXPECT_EQ(queue.Pending(), 0u);
}

}  // namespace
}  // namespace qxrun::testing
