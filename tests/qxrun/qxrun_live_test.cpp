// qxrun driven live, as a separate process: the calls made through the control socket give the
// same video as the same calls in a script at the frames the answers named; bad clients neither
// stop the video nor cost a frame; --text-file never shows a half-written file; --send.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "child_process.h"
#include "stream_fixture.h"
#include "tests/bmp/bmp_writer.h"
#include "tests/qxrun/live/socket_client.h"

namespace qxrun::testing {
namespace {

const std::string kQxrun = QXRUN_PATH;
const std::string kModule = QXFILTER_PATH;

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Waits for a run's control socket to take connections (a few seconds at most): the file
// appears when it is bound, a moment before it listens.
bool WaitForSocket(const std::string& path) {
    for (int i = 0; i < 1000; ++i) {
        if (TestClient("unix:" + path).Connected()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// A pattern at 100 frames a second; `live`: paced, with a control socket. `frames` 0: a live
// pattern that runs until it is interrupted.
std::vector<std::string> QxrunArgs(const TempDir& dir, const std::string& out, int frames,
                                   bool live) {
    std::vector<std::string> args = {kQxrun,        "--pattern", "checker",  "--size", "96x54",
                                     "--fps",       "100",       "--seed",   "5",      "--output",
                                     dir.File(out), "--quiet",   "--module", kModule};
    if (frames > 0) args.insert(args.end(), {"--frames", std::to_string(frames)});
    if (live) args.insert(args.end(), {"--realtime", "--control", "unix:" + dir.File("qx.sock")});
    return args;
}

// The determinism that makes live control testable: every call made through the socket, written
// as a script line at the frame its answer named, gives the same bytes.
TEST(QxrunLive, SocketRunEqualsTheScriptOfItsAnswers) {
    TempDir dir;
    const std::string logo = dir.File("logo.bmp");
    ASSERT_TRUE(bmpwriter::Write24(
        logo, 120, 60, [](int32_t x, int32_t y) { return uint32_t(x * 0x020301 + y * 0x010204); }));
    ChildProcess run(QxrunArgs(dir, "live.y4m", 300, true), {});
    ASSERT_TRUE(WaitForSocket(dir.File("qx.sock")));
    // Images fitted ahead: from the file the request loads, then from the slot's own bitmap.
    const std::string load = "LoadImageFile 0 \"" + logo + "\"";
    const std::vector<std::vector<std::string>> batches = {
        {load, "SetImagePosition 0 20 30", "RenderImage 0 true"},
        {"SetImageScale 0 40"},
        {"RenderImage 0 true", "SetImageOpacity 0 160"},
        {"SetText 2 \"Live\\ncaption\"", "SetTextFont 2 \"DejaVu Sans\" 14 bold",
         "SetTextForeColor 2 yellow", "RenderText 2 true", "GetText 2"},
        {"SetPen red 0", "SetPenSize 3", "ShowDrawing on", "PenDown 10 10", "PenMove 40 30"},
        {"BEGIN", "SetCaptionPosition 0 100", "SetTextBackColor 2 #203040", "RenderText 2 true",
         "COMMIT"},
        {"SetPen #20E020 3", "SetPenSize 6", "PenDown 60 50", "PenMove 80 70", "GetPenMode"},
        {"SetText 0 \"ticker text\"", "SetTextFont 0 \"DejaVu Sans\" 12", "SetTickerSpeed 0 40",
         "RenderText 0 true", "EraserDown 20 20", "EraserMove 30 25"},
    };
    TestClient client("unix:" + dir.File("qx.sock"));
    ASSERT_TRUE(client.Connected());
    std::string script;
    for (const auto& batch : batches) {
        std::string lines;
        for (const std::string& l : batch) lines += l + "\n";
        ASSERT_TRUE(client.Send(lines));
        for (const std::string& line : batch) {
            const std::string answer = client.ReadLine();
            if (line == "BEGIN") {
                ASSERT_EQ(answer, "OK begin");
                continue;
            }
            ASSERT_EQ(answer.rfind("OK frame=", 0), 0u) << line << " -> " << answer;
            if (line == "COMMIT") continue;
            const std::string frame = answer.substr(9, answer.find(' ', 9) - 9);
            script += "@" + frame + " " + line + "\n";
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
    }
    client.EndInput();
    const ProcessResult live = run.Wait();
    ASSERT_EQ(live.exitCode, 0) << live.err;

    WriteFile(dir.File("replay.qx"), script);
    std::vector<std::string> replay = QxrunArgs(dir, "replay.y4m", 300, false);
    replay.insert(replay.end(), {"--script", dir.File("replay.qx")});
    const ProcessResult again = RunProcess(replay);
    ASSERT_EQ(again.exitCode, 0) << again.err;
    const std::string a = ReadAll(dir.File("live.y4m")), b = ReadAll(dir.File("replay.y4m"));
    ASSERT_FALSE(a.empty());
    EXPECT_TRUE(a == b) << "the live run and its script differ\n" << script;
}

// Garbage, bad lines, a thousand connections dropped, a client that never reads and one that
// leaves a group open: every frame is written, exactly as with no client at all. (That the
// client that never reads is dropped is the server's test's to show.)
TEST(QxrunLive, BadClientsNeitherStopTheVideoNorCostAFrame) {
    TempDir dir;
    ChildProcess run(QxrunArgs(dir, "live.y4m", 100, true), {});
    ASSERT_TRUE(WaitForSocket(dir.File("qx.sock")));
    const std::string address = "unix:" + dir.File("qx.sock");
    TestClient mute(address);  // sends and never reads
    std::string flood;
    for (int i = 0; i < 20000; ++i) flood += "PING\n";
    std::thread floodThread([&] {
        for (int i = 0; i < 20 && mute.Send(flood); ++i) {
        }
    });
    TestClient open(address);
    ASSERT_TRUE(open.Send("BEGIN\nSetText 2 \"never shown\"\nRenderText 2 true\n"));
    for (int i = 0; i < 1000; ++i) {
        TestClient c(address);
        if (i % 4 == 0) c.Send(std::string("\x00\xFF garbage\n\n", 12));
        if (i % 4 == 1) c.Send(std::string(70000, 'x'));
        if (i % 4 == 2) c.Send("SetTxt 2 x\nSetText 2\n@0 SetText 2 \"late\"\n");
    }
    floodThread.join();
    const ProcessResult live = run.Wait();
    ASSERT_EQ(live.exitCode, 0) << live.err;

    const ProcessResult quiet = RunProcess(QxrunArgs(dir, "plain.y4m", 100, false));
    ASSERT_EQ(quiet.exitCode, 0) << quiet.err;
    const std::string a = ReadAll(dir.File("live.y4m")), b = ReadAll(dir.File("plain.y4m"));
    ASSERT_FALSE(a.empty());
    EXPECT_TRUE(a == b);
}

// A writer rewrites the caption's file in small pieces, a millisecond apart; a client reads the
// caption before frame after frame: it only ever sees whole versions, and it sees them change.
TEST(QxrunLive, TextFileIsNeverShownHalfWritten) {
    TempDir dir;
    const std::string file = dir.File("caption.txt");
    // "x" is the caption until the file's first text has held still for a frame.
    const std::vector<std::string> versions = {"first caption, whole", "SECOND CAPTION, WHOLE",
                                               "third caption, whole", "FOURTH CAPTION, WHOLE",
                                               "x"};
    WriteFile(file, versions[0]);
    ChildProcess run({kQxrun,        "--pattern",  "bars",      "--size",
                      "96x54",       "--fps",      "50",        "--frames",
                      "60",          "--realtime", "--caption", "x",
                      "--text-file", "2=" + file,  "--control", "unix:" + dir.File("qx.sock"),
                      "--output",    "/dev/null",  "--quiet",   "--module",
                      kModule},
                     {});
    ASSERT_TRUE(WaitForSocket(dir.File("qx.sock")));
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (size_t v = 1; !done; ++v) {
            const std::string& text = versions[v % (versions.size() - 1)];
            std::FILE* f = std::fopen(file.c_str(), "wb");
            for (size_t at = 0; at < text.size(); at += 4) {
                std::fwrite(text.data() + at, 1, std::min<size_t>(4, text.size() - at), f);
                std::fflush(f);
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            std::fclose(f);
            std::this_thread::sleep_for(std::chrono::milliseconds(120));
        }
    });
    TestClient reader("unix:" + dir.File("qx.sock"));
    std::set<std::string> seen;
    std::string bad;
    for (int i = 0; i < 200; ++i) {
        if (!reader.Send("GetText 2\n")) break;
        const std::string answer = reader.ReadLine();
        if (answer.rfind("OK frame=", 0) != 0) break;  // the video has ended
        const std::string text = answer.substr(answer.find('"'));
        seen.insert(text);
        if (std::none_of(versions.begin(), versions.end(),
                         [&](const std::string& v) { return text == "\"" + v + "\""; })) {
            bad = text;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    done = true;
    writer.join();
    run.Wait();
    EXPECT_EQ(bad, "") << "a half-written text was shown";
    EXPECT_GE(seen.size(), 4u);
}

// STATE's lines, replayed as the script of a fresh run, give that run the same STATE.
TEST(QxrunLive, StateRebuildsTheSettings) {
    TempDir dir;
    bmpwriter::Write24(dir.File("logo.bmp"), 8, 6,
                       [](int32_t x, int32_t) { return x * 0x102030u; });
    ChildProcess first(QxrunArgs(dir, "a.y4m", 0, true), {});
    ASSERT_TRUE(WaitForSocket(dir.File("qx.sock")));
    const std::string address = "unix:" + dir.File("qx.sock");
    ProcessResult r = RunProcess({kQxrun,
                                  "--send",
                                  address,
                                  "SetText 2 \"State of\\nthings\"",
                                  "SetTextFont 2 \"DejaVu Sans\" 16 italic",
                                  "SetTextBackColor 2 #102030",
                                  "SetCaptionPosition 20 80",
                                  "RenderText 2 true",
                                  "SetText 1 \"vertical\"",
                                  "SetTickerSpeed 1 1",
                                  "SetTickerRepeat 1 2",
                                  "SetTickerMargin 4",
                                  "RenderText 1 true",
                                  "LoadImageFile 0 \"" + dir.File("logo.bmp") + "\"",
                                  "SetImageScale 0 40",
                                  "SetPen orange 2",
                                  "SetPenSize 7",
                                  "SetPenOpacity 99",
                                  "ShowDrawing on",
                                  "STATE"});
    first.Signal(SIGINT);
    EXPECT_EQ(first.Wait().exitCode, 130);
    std::vector<std::string> state = Lines(r.out);
    ASSERT_GT(state.size(), 17u) << r.out;
    ASSERT_EQ(r.exitCode, 0) << r.out;
    state.erase(state.begin(), state.begin() + 16);  // the calls' answers
    ASSERT_EQ(state.front().rfind("OK frame=", 0), 0u);
    std::string script;
    for (size_t i = 1; i < state.size(); ++i) script += state[i] + "\n";
    EXPECT_NE(script.find("SetTickerMargin 4\nRenderText 1 true\n"), std::string::npos) << script;
    EXPECT_NE(script.find("LoadImageFile 0 "), std::string::npos) << script;
    WriteFile(dir.File("state.qx"), script);

    std::vector<std::string> args = QxrunArgs(dir, "b.y4m", 0, true);
    args.insert(args.end(), {"--script", dir.File("state.qx")});
    ChildProcess second(args, {});
    ASSERT_TRUE(WaitForSocket(dir.File("qx.sock")));
    r = RunProcess({kQxrun, "--send", address, "STATE"});
    second.Signal(SIGINT);
    second.Wait();
    std::vector<std::string> again = Lines(r.out);
    ASSERT_FALSE(again.empty());
    again.erase(again.begin());
    state.erase(state.begin());
    EXPECT_EQ(again, state);
}

// --send: its arguments as lines, the answers printed, exit 7 when one is ERR.
TEST(QxrunLive, SendPrintsTheAnswersAndFailsOnAnErr) {
    TempDir dir;
    ChildProcess run(QxrunArgs(dir, "live.y4m", 0, true), {});
    ASSERT_TRUE(WaitForSocket(dir.File("qx.sock")));
    const std::string address = "unix:" + dir.File("qx.sock");
    ProcessResult r = RunProcess({kQxrun, "--send", address, "SetTextAlign 2 2", "GetTextAlign 2"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::vector<std::string> answers = Lines(r.out);
    ASSERT_EQ(answers.size(), 2u) << r.out;
    // The two lines may be made before different frames, the getter's never before the setter's.
    long setFrame = -1, getFrame = -1, align = -1;
    ASSERT_EQ(std::sscanf(answers[0].c_str(), "OK frame=%ld", &setFrame), 1) << r.out;
    ASSERT_EQ(std::sscanf(answers[1].c_str(), "OK frame=%ld %ld", &getFrame, &align), 2) << r.out;
    EXPECT_GE(getFrame, setFrame);
    EXPECT_EQ(align, 2);
    WriteFile(dir.File("lines"), "PING\nSetTxt 2 x\n");
    r = RunProcess({kQxrun, "--send", address}, WithStdin(dir.File("lines")));
    EXPECT_EQ(r.exitCode, 7);
    answers = Lines(r.out);
    ASSERT_EQ(answers.size(), 2u) << r.out;
    EXPECT_EQ(answers[1].rfind("ERR parse unknown method", 0), 0u) << r.out;
    run.Signal(SIGINT);
    run.Wait();
}

}  // namespace
}  // namespace qxrun::testing
