// A filter that fails mid-run, with frames in flight on both sides of it: the reader has read
// ahead and the writer still has frames to write. The filter comes from a test module (the real
// filter, whose frames fail from frame QXFAIL_AFTER_FRAMES on), loaded with --module as any
// module is. The run must end with exit 6, say why, and keep exactly the frames the filter
// delivered before the failure, whole and as the real filter made them.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "child_process.h"
#include "stream_fixture.h"

namespace qxrun::testing {
namespace {

const std::string kQxrun = QXRUN_PATH;
const std::string kModule = QXFILTER_PATH;
const std::string kFailingModule = QXFAIL_FILTER_PATH;

std::string Quote(const std::string& text) {
    return "'" + text + "'";
}

// A pipeline's status is the last failure in it; a producer that qxrun stops reading from early
// (SIGPIPE) does not count.
ProcessResult Shell(const std::string& command) {
    return RunProcess({"/bin/bash", "-c", "set -o pipefail; " + command});
}

int CountSnapshots(const std::string& dir) {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        count += entry.path().extension() == ".png";
    return count;
}

TEST(QxrunFaults, FilterFailingMidRunKeepsTheWholeFramesItDelivered) {
    constexpr int kInputFrames = 80;
    TempDir dir;
    const std::string in = dir.File("in.y4m");
    // 320x240: the reader, the filter and the writer each take a while over a frame, so several
    // frames are in flight when the filter fails.
    ProcessResult made = Shell(Quote(kQxrun) + " --module " + Quote(kModule) +
                               " -q --pattern zoneplate --size 320x240 --frames " +
                               std::to_string(kInputFrames) + " -o " + Quote(in));
    ASSERT_EQ(made.exitCode, 0) << made.err;

    struct Case {
        const char* name;
        int failAfter;
        const char* input;      // IN stands for the input file
        const char* output;     // OUT for the output file, PNG for a snapshot folder
        const char* extension;  // of the output file
    };
    const Case cases[] = {
        {"y4m through pipes", 37, "{ cat IN || true; } | Q -i -", "-o - | cat > OUT", "y4m"},
        {"y4m 4:2:0 to a file, snapshots", 37, "Q -i IN",
         "--output-chroma 420 -o OUT --png PNG --every 5", "y4m"},
        {"raw yuy2 through a pipe", 23, "{ cat IN || true; } | Q -i -", "--format yuv -o OUT",
         "raw"},
        {"the first frame fails", 0, "Q -i IN", "-o OUT", "y4m"},
        {"the last frame fails", kInputFrames - 1, "{ cat IN || true; } | Q -i -", "-o OUT", "yuv"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir run;
        const auto command = [&](const std::string& qxrun, const std::string& out,
                                 const std::string& png, const std::string& extra) {
            std::string line = std::string(c.input) + " " + extra + " " + c.output;
            for (const auto& [word, value] : {std::pair<std::string, std::string>{"Q ", qxrun},
                                              {"IN", Quote(in)},
                                              {"OUT", Quote(out)},
                                              {"PNG", Quote(png)}}) {
                for (size_t at; (at = line.find(word)) != std::string::npos;)
                    line.replace(at, word.size(), value);
            }
            return line;
        };
        // What the real filter makes of the frames before the failure; none: the header alone.
        const std::string expected = run.File(std::string("expected.") + c.extension),
                          actual = run.File(std::string("actual.") + c.extension);
        if (c.failAfter > 0) {
            made = Shell(command(Quote(kQxrun) + " --module " + Quote(kModule) + " ", expected,
                                 run.File("expected-png"),
                                 "--caption Breaking --frames " + std::to_string(c.failAfter)));
            ASSERT_EQ(made.exitCode, 0) << made.err;
        } else {
            const std::string input = ReadAll(in);
            std::ofstream(expected, std::ios::binary) << input.substr(0, input.find('\n') + 1);
        }

        const ProcessResult r =
            Shell(command("QXFAIL_AFTER_FRAMES=" + std::to_string(c.failAfter) + " " +
                              Quote(kQxrun) + " --module " + Quote(kFailingModule) + " ",
                          actual, run.File("actual-png"), "--caption Breaking"));
        EXPECT_EQ(r.exitCode, 6) << r.err;
        EXPECT_NE(r.err.find("the filter failed a frame: 0x8007000E (out of memory)"),
                  std::string::npos)
            << r.err;
        EXPECT_NE(r.err.find("qxrun: " + std::to_string(c.failAfter) + " frames in "),
                  std::string::npos)
            << r.err;
        const std::string got = ReadAll(actual), want = ReadAll(expected);
        EXPECT_EQ(got.size(), want.size());
        EXPECT_TRUE(got == want) << "the output differs from the real filter's frames";
        if (std::filesystem::exists(run.File("expected-png"))) {
            EXPECT_EQ(CountSnapshots(run.File("actual-png")),
                      CountSnapshots(run.File("expected-png")));
        }
    }
}

// A control call that keeps the filter busy (a long render) does not hold an interrupted run:
// one SIGINT, or one SIGTERM, ends it about a second later with exit 130, the frames before the
// call written whole, and a word on what the filter was still doing.
TEST(QxrunFaults, InterruptDuringALongControlCallEndsTheRunPromptly) {
    constexpr int kFramesBefore = 5;
    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal == SIGINT ? "SIGINT" : "SIGTERM");
        TempDir run;
        std::ofstream(run.File("s.qx")) << "@" << kFramesBefore << " RenderText 2 true\n";
        const std::string out = run.File("out.y4m");
        ChildProcess child({kQxrun, "--module", kFailingModule, "--pattern", "bars", "--size",
                            "64x32", "--frames", "100", "--script", run.File("s.qx"), "-o", out},
                           WithEnv({"QXSTALL_RENDER_MS=60000"}));
        // The frames before the call are written, then the render stalls the stream.
        const size_t frameBytes = 6 + 64 * 32 * 2;
        const auto whole = [&] {
            const std::string bytes = ReadAll(out);
            const size_t header = bytes.find('\n');
            return header == std::string::npos ? 0 : (bytes.size() - header - 1) / frameBytes;
        };
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (whole() < kFramesBefore && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const auto sent = std::chrono::steady_clock::now();
        child.Signal(signal);
        const ProcessResult r = child.Wait();
        // A generous budget against the 60 s stall; the grace is one second.
        EXPECT_LT(std::chrono::steady_clock::now() - sent, std::chrono::seconds(10));
        EXPECT_EQ(r.exitCode, 130) << r.err;
        EXPECT_NE(r.err.find("still busy with RenderText (" + run.File("s.qx") + ":1)"),
                  std::string::npos)
            << r.err;
        const std::string bytes = ReadAll(out);
        EXPECT_EQ(bytes.size() - bytes.find('\n') - 1, kFramesBefore * frameBytes);
    }
}

}  // namespace
}  // namespace qxrun::testing
