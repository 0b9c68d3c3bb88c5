// The built qxrun executable, run as a separate process on small generated inputs, with the filter
// created from the built libqxfilter.so: pass-through, the script's timing, ffmpeg reading the
// output, bad input of every kind, module lookup, interruption and the demo.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <thread>

#include "child_process.h"
#include "stream_fixture.h"

namespace qxrun::testing {
namespace {

const std::string kQxrun = QXRUN_PATH;
const std::string kModule = QXFILTER_PATH;
const std::string kRegSvr = QXREGSVR_PATH;

ProcessResult Qxrun(std::vector<std::string> args, const ChildProcess::Setup& setup = {}) {
    args.insert(args.begin(), kQxrun);
    return RunProcess(args, setup);
}

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string RandomBytes(size_t n, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(n, '\0');
    for (char& c : bytes) c = char(random() & 0xFF);
    return bytes;
}

// A Y4M stream in the form qxrun writes (fields W H F I A C422), so a lossless pass-through
// reproduces it byte for byte; each frame's planes are random.
std::string Y4mClip(int width, int height, int frames, const std::string& fields, unsigned seed) {
    std::string clip = "YUV4MPEG2 W" + std::to_string(width) + " H" + std::to_string(height) + " " +
                       fields + " C422\n";
    for (int i = 0; i < frames; ++i)
        clip += "FRAME\n" + RandomBytes(size_t(width) * height * 2, seed + unsigned(i));
    return clip;
}

size_t Y4mHeaderBytes(const std::string& clip) {
    return clip.find('\n') + 1;
}

struct SizeCase {
    int width, height;
    std::string fields;  // Y4M rate, interlacing and aspect
};

// Every byte of every frame comes out as it went in, through files and through pipes.
TEST(QxrunPassThrough, IsLosslessForY4mAndRawOfSeveralSizes) {
    const SizeCase cases[] = {{2, 1, "F25:1 Ip A1:1"},
                              {6, 4, "F30000:1001 It A16:15"},
                              {66, 20, "F24:1 Ib A0:0"},
                              {320, 240, "F50:1 Ip A4:3"},
                              {1922, 3, "F60000:1001 Ip A1:1"}};
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        TempDir dir;
        const std::string clip = Y4mClip(c.width, c.height, 3, c.fields, 7);
        WriteFile(dir.File("in.y4m"), clip);
        ProcessResult r = Qxrun(
            {"--input", dir.File("in.y4m"), "--output", dir.File("out.y4m"), "--module", kModule});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_TRUE(ReadAll(dir.File("out.y4m")) == clip);
        EXPECT_NE(r.err.find("3 frames in "), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find('\r'), std::string::npos) << "no progress line without a terminal";

        // Standard input to standard output.
        r = Qxrun({"--input", "-", "--output", "-", "--module", kModule},
                  WithStdin(dir.File("in.y4m")));
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_TRUE(r.out == clip);

        const std::string raw = RandomBytes(size_t(c.width) * c.height * 2 * 4, 99);
        WriteFile(dir.File("in.yuv"), raw);
        const std::string size = std::to_string(c.width) + "x" + std::to_string(c.height);
        r = Qxrun({"--input", dir.File("in.yuv"), "--size", size, "--output", dir.File("out.yuv"),
                   "--module", kModule});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_TRUE(ReadAll(dir.File("out.yuv")) == raw);
    }
}

// The spray draws random dots: --seed makes a run repeat byte for byte, another seed sprays
// differently.
TEST(QxrunSeed, MakesARunWithSprayStrokesRepeat) {
    TempDir dir;
    WriteFile(dir.File("spray.qx"),
              "@0 SetPen #20E020 3\n"
              "@0 SetPenSize 8\n"
              "@0 SetPenOpacity 90\n"
              "@0 ShowDrawing true\n"
              "@1 PenDown 30 40\n"
              "@2 PenMove 40 50\n"
              "@3 PenMove 60 45\n");
    const auto run = [&](const std::string& seed, const std::string& out) {
        const ProcessResult r = Qxrun({"--pattern", "checker", "--size", "64x48", "--frames", "5",
                                       "--script", dir.File("spray.qx"), "--seed", seed, "--output",
                                       dir.File(out), "--quiet", "--module", kModule});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return ReadAll(dir.File(out));
    };
    const std::string first = run("7", "a.y4m"), again = run("7", "b.y4m"),
                      other = run("8", "c.y4m");
    ASSERT_FALSE(first.empty());
    EXPECT_TRUE(first == again);
    EXPECT_FALSE(first == other);
}

// Calls are made right before their frame, in script order within a frame, after the shortcut
// options' lines; getters print what they read; rejected calls and calls whose frame never comes
// are reported.
TEST(QxrunScript, AppliesCallsAtTheirFramesAndPrintsGetters) {
    TempDir dir;
    WriteFile(dir.File("s.qx"),
              "@0 GetText 2\n"
              "@3 SetTextForeColor 2 #FF0000\n"
              "@2 GetTextForeColor 2\n"
              "@3 GetTextForeColor 2\n"
              "@4 SetCaptionPosition 150 -3\n"
              "@4 GetCaptionPosition\n"
              "@5 SetTextBackColor 2 0\n"
              "@5 GetTickerSpeed 2\n"
              "@9 ClearDrawing\n");
    const ProcessResult r =
        Qxrun({"--pattern", "checker", "--size", "64x32", "--frames", "6", "--caption", "Hello",
               "--script", dir.File("s.qx"), "--module", kModule});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::string lines;
    std::istringstream out(r.out);
    for (std::string line; std::getline(out, line);) {
        if (line.rfind(dir.File("s.qx"), 0) == 0) lines += line.substr(dir.File("").size()) + "\n";
    }
    EXPECT_EQ(lines,
              "s.qx:1: frame 0: GetText -> \"Hello\"\n"
              "s.qx:3: frame 2: GetTextForeColor -> 0x00FFFFFF\n"
              "s.qx:4: frame 3: GetTextForeColor -> 0x000000FF\n"
              "s.qx:6: frame 4: GetCaptionPosition -> 100 0\n"
              "s.qx:7: frame 5: SetTextBackColor returned 1 (argument rejected)\n"
              "s.qx:8: frame 5: GetTickerSpeed -> 0\n");
    EXPECT_NE(r.err.find("1 script call(s) not made"), std::string::npos) << r.err;
}

// The shortcut options take text past a script line's 64 KiB and report under their own name;
// an image shortcut whose file loads nothing is warned about rather than shown as nothing.
TEST(QxrunShortcuts, LongTextAndAnImageThatLoadsNothing) {
    TempDir dir;
    // A caption longer than a script line may be: the filter gets it all (and may refuse to
    // render it, which is reported as any rejected call is).
    const std::string longText(70000, 'a');
    ProcessResult r = Qxrun({"--pattern", "bars", "--size", "64x32", "--frames", "2", "--caption",
                             longText, "--module", kModule});
    EXPECT_EQ(r.exitCode, 0) << r.err.substr(0, 400);
    EXPECT_EQ(r.err.find("line longer"), std::string::npos) << r.err.substr(0, 400);
    EXPECT_EQ(r.out.find("--caption:"), r.out.rfind("--caption:", 0)) << r.out.substr(0, 400);

    r = Qxrun({"--pattern", "bars", "--size", "64x32", "--frames", "2", "--image",
               dir.File("missing.bmp"), "--module", kModule});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("qxrun: --image: frame 0: RenderImage 0 shows nothing: image slot 0 "
                         "holds no image (did its LoadImageFile load nothing?)"),
              std::string::npos)
        << r.err;
}

// ffmpeg reads qxrun's Y4M back as the very bytes that went in.
TEST(QxrunOutput, FfmpegReadsTheY4mLosslessly) {
    if (std::system("command -v ffmpeg >/dev/null 2>&1") != 0) GTEST_SKIP() << "no ffmpeg on PATH";
    TempDir dir;
    const std::string raw = RandomBytes(66 * 20 * 2 * 5, 3);
    WriteFile(dir.File("in.yuv"), raw);
    const ProcessResult r =
        Qxrun({"--input", dir.File("in.yuv"), "--size", "66x20", "--fps", "30000/1001", "--output",
               dir.File("out.y4m"), "--module", kModule});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const ProcessResult ff =
        RunProcess({"/bin/sh", "-c",
                    "ffmpeg -v error -y -i '" + dir.File("out.y4m") +
                        "' -f rawvideo -pix_fmt yuyv422 '" + dir.File("back.yuv") + "'"});
    ASSERT_EQ(ff.exitCode, 0) << ff.err;
    EXPECT_TRUE(ReadAll(dir.File("back.yuv")) == raw);
}

struct BadCase {
    const char* name;
    std::function<void(const TempDir&)> prepare;
    std::vector<std::string> args;  // "@" is replaced by the temporary folder
    int exitCode;
    std::string message;          // part of stderr, "@" replaced as above
    std::string keptOutput = "";  // the output's expected bytes; "-" = no output file
};

// Each kind of fault: its message names the file and the place, its exit code, and every frame
// before the fault is in the output, whole.
TEST(QxrunBadInput, ReportsTheFaultAndKeepsEarlierFrames) {
    const std::string clip = Y4mClip(64, 32, 3, "F25:1 Ip A1:1", 11);
    const std::string raw = RandomBytes(64 * 32 * 2 * 2, 5);
    const BadCase cases[] = {
        {"missing input",
         {},
         {"--input", "@/missing.y4m", "--output", "@/out.y4m"},
         3,
         "@/missing.y4m: cannot open for reading",
         "-"},
        {"10-bit",
         [](const TempDir& d) { WriteFile(d.File("in.y4m"), "YUV4MPEG2 W64 H32 C420p10\n"); },
         {"--input", "@/in.y4m", "--output", "@/out.y4m"},
         3,
         "@/in.y4m: header line 1: colour space C420p10 is 10-bit video",
         "-"},
        {"not Y4M, whatever the name",
         [](const TempDir& d) { WriteFile(d.File("in.y4m"), "\x1a\x45\xdf\xa3 matroska"); },
         {"--input", "@/in.y4m", "--output", "@/out.y4m"},
         3,
         "@/in.y4m: not a Y4M stream (no YUV4MPEG2 signature). qxrun reads Y4M and raw YUY2; "
         "convert other video with ffmpeg: ffmpeg -i INPUT -f yuv4mpegpipe - | qxrun -i - ...",
         "-"},
        {"Y4M given a raw size",
         [&](const TempDir& d) { WriteFile(d.File("in"), clip); },
         {"--input", "@/in", "--size", "64x32", "--output", "@/out.y4m"},
         3,
         "@/in: is a Y4M stream, which carries its own size; leave out --size",
         "-"},
        {"larger than the filter takes",
         [](const TempDir& d) { WriteFile(d.File("in.y4m"), "YUV4MPEG2 W16384 H8192 C422\n"); },
         {"--input", "@/in.y4m", "--output", "@/out.y4m"},
         3,
         "@/in.y4m: header line 1: picture size 16384x8192 is too large",
         "-"},
        {"odd width",
         [](const TempDir& d) { WriteFile(d.File("in.y4m"), "YUV4MPEG2 W65 H32 C422\n"); },
         {"--input", "@/in.y4m", "--output", "@/out.y4m"},
         3,
         "@/in.y4m: header line 1: width 65",
         "-"},
        {"frame cut short",
         [&](const TempDir& d) {
             WriteFile(d.File("in.y4m"), clip + "FRAME\n" + raw.substr(0, 100));
         },
         {"--input", "@/in.y4m", "--output", "@/out.y4m"},
         3,
         "@/in.y4m: frame 4 (at byte " + std::to_string(clip.size()) +
             "): frame cut short: 100 of 4096 bytes",
         clip},
        {"first frame cut short",
         [&](const TempDir& d) {
             WriteFile(d.File("in.y4m"), clip.substr(0, Y4mHeaderBytes(clip) + 6 + 50));
         },
         {"--input", "@/in.y4m", "--output", "@/out.y4m"},
         3,
         "@/in.y4m: frame 1 (at byte " + std::to_string(Y4mHeaderBytes(clip)) +
             "): frame cut short: 50 of 4096 bytes",
         "-"},  // the graph and the outputs wait for a first frame
        {"broken FRAME line",
         [&](const TempDir& d) { WriteFile(d.File("in.y4m"), clip + "FRAMX\n"); },
         {"--input", "@/in.y4m", "--output", "@/out.y4m"},
         3,
         "@/in.y4m: frame 4",
         clip},
        {"raw file of a wrong size",
         [&](const TempDir& d) { WriteFile(d.File("in.yuv"), raw + raw.substr(0, 10)); },
         {"--input", "@/in.yuv", "--size", "64x32", "--output", "@/out.yuv"},
         3,
         "@/in.yuv: frame 3 (at byte 8192): frame cut short: 10 of 4096 bytes",
         raw},
        {"unknown method",
         [](const TempDir& d) { WriteFile(d.File("s.qx"), "# ok\n@3 SetTxt 2 \"a\"\n"); },
         {"--pattern", "bars", "--script", "@/s.qx", "--output", "@/out.y4m"},
         2,
         "@/s.qx:2: unknown method \"SetTxt\" (did you mean SetText?)",
         "-"},
        {"wrong argument count",
         [](const TempDir& d) { WriteFile(d.File("s.qx"), "SetCaptionPosition 5\n"); },
         {"--pattern", "bars", "--script", "@/s.qx", "--output", "@/out.y4m"},
         2,
         "@/s.qx:1: SetCaptionPosition takes 2 arguments, got 1",
         "-"},
        {"wrong argument type",
         [](const TempDir& d) { WriteFile(d.File("s.qx"), "@1 SetTextForeColor 2 rde\n"); },
         {"--pattern", "bars", "--script", "@/s.qx", "--output", "@/out.y4m"},
         2,
         "@/s.qx:1: argument 2 (color, a colour) of SetTextForeColor: \"rde\" is not a colour",
         "-"},
        {"missing script",
         {},
         {"--pattern", "bars", "--script", "@/none.qx"},
         2,
         "@/none.qx: cannot open the script: No such file or directory",
         "-"},
        {"module that is no module",
         [](const TempDir& d) { WriteFile(d.File("libfake.so"), "not a shared object"); },
         {"--pattern", "bars", "--module", "@/libfake.so", "--output", "@/out.y4m"},
         5,
         "@/libfake.so: cannot load the module",
         "-"},
        {"output folder missing",
         {},
         {"--pattern", "bars", "--output", "@/no/out.y4m"},
         4,
         "@/no/out.y4m: cannot open for writing",
         "-"},
        {"output names the input",
         [&](const TempDir& d) { WriteFile(d.File("out.y4m"), clip); },
         {"--input", "@/out.y4m", "--output", "@/./out.y4m"},
         1,
         "@/./out.y4m: the output is the input file",
         clip},  // the input is left as it was
        {"snapshot folder cannot be made",
         [](const TempDir& d) { WriteFile(d.File("shots"), "a file, not a folder"); },
         {"--pattern", "bars", "--output", "@/out.y4m", "--png", "@/shots"},
         4,
         "@/shots: cannot create the snapshot folder",
         "-"},
        {"unknown option",
         {},
         {"--pattern", "bars", "--frobnicate"},
         1,
         "unknown option --frobnicate",
         "-"},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const auto place = [&](std::string text) {
            for (size_t at; (at = text.find('@')) != std::string::npos && text[at + 1] == '/';)
                text.replace(at, 1, dir.Path().string());
            return text;
        };
        if (c.prepare) c.prepare(dir);
        std::vector<std::string> args;
        for (const std::string& a : c.args) args.push_back(place(a));
        if (std::find(args.begin(), args.end(), "--module") == args.end()) {
            args.push_back("--module");
            args.push_back(kModule);
        }
        const ProcessResult r = Qxrun(args);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        EXPECT_NE(r.err.find(place(c.message)), std::string::npos) << r.err;
        std::string outName = std::filesystem::exists(dir.File("out.yuv")) ? "out.yuv" : "out.y4m";
        if (c.keptOutput == "-") {
            EXPECT_FALSE(std::filesystem::exists(dir.File(outName)))
                << "no output for a run that never started";
        } else {
            EXPECT_TRUE(ReadAll(dir.File(outName)) == c.keptOutput) << "frames before the fault";
        }
    }
}

// Without --module, qxrun takes the module built beside it, else the one the registry names.
TEST(QxrunModule, FallsBackFromTheBuiltModuleToTheRegistry) {
    TempDir dir;
    std::filesystem::copy_file(kQxrun, dir.File("qxrun"));
    std::filesystem::permissions(dir.File("qxrun"), std::filesystem::perms::owner_exec,
                                 std::filesystem::perm_options::add);
    const std::string registry = "QX_REGISTRY=" + dir.File("registry");
    const std::vector<std::string> args = {
        dir.File("qxrun"), "--pattern", "gradient", "--size",         "16x8",
        "--frames",        "2",         "--output", dir.File("o.yuv")};

    ProcessResult r = RunProcess(args, WithEnv({registry}));
    EXPECT_EQ(r.exitCode, 5);
    EXPECT_NE(r.err.find("no filter module"), std::string::npos) << r.err;

    r = RunProcess({kRegSvr, "-s", kModule}, WithEnv({registry}));
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    r = RunProcess(args, WithEnv({registry}));
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(ReadAll(dir.File("o.yuv")).size(), 16u * 8 * 2 * 2);
}

// SIGINT ends the input after the current frame; the output holds whole frames only.
TEST(QxrunInterrupt, StopsCleanlyOnSigint) {
    TempDir dir;
    ChildProcess child({kQxrun, "--pattern", "zoneplate", "--size", "8x2", "--frames", "2000000",
                        "--output", dir.File("out.y4m"), "--module", kModule},
                       {});
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The signal handler is in place once frames are being written.
    const auto written = [&] {
        std::error_code notYet;
        const auto size = std::filesystem::file_size(dir.File("out.y4m"), notYet);
        return !notYet && size >= 1000;
    };
    while (!written() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    child.Signal(SIGINT);
    const ProcessResult r = child.Wait();
    EXPECT_EQ(r.exitCode, 130) << r.err;
    const std::string out = ReadAll(dir.File("out.y4m"));
    const size_t header = Y4mHeaderBytes(out), frameBytes = 6 + 8 * 2 * 2;
    ASSERT_GT(out.size(), header);
    EXPECT_EQ((out.size() - header) % frameBytes, 0u);
    EXPECT_LT(out.size(), header + 2000000 * frameBytes);
}

// Without arguments qxrun only says how to use it; --demo writes its clip, snapshots, script and
// bitmaps into ./qxrun-demo/ (or the folder given).
TEST(QxrunDemo, WritesItsFilesIntoTheCurrentFolder) {
    TempDir dir;
    ProcessResult r = RunProcess({kQxrun}, InFolder(dir.Path().string()));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("Usage: qxrun"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("qxrun --demo"), std::string::npos) << r.err;
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));

    r = RunProcess({kQxrun, "--demo"}, InFolder(dir.Path().string()));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("qxrun demo wrote:"), std::string::npos) << r.out;
    const std::filesystem::path demo = dir.Path() / "qxrun-demo";
    const std::string clip = ReadAll((demo / "demo.y4m").string());
    ASSERT_EQ(clip.rfind("YUV4MPEG2 W640 H360 ", 0), 0u);
    EXPECT_EQ(clip.size(), Y4mHeaderBytes(clip) + 100 * (6 + 640 * 360 * 2));
    for (const char* png :
         {"frame-000000.png", "frame-000025.png", "frame-000050.png", "frame-000075.png"}) {
        EXPECT_EQ(ReadAll((demo / png).string()).substr(0, 8), "\x89PNG\r\n\x1a\n") << png;
    }
    EXPECT_FALSE(std::filesystem::exists(demo / "frame-000100.png"));
    for (const char* file : {"demo.qx", "logo.bmp", "badge.bmp"})
        EXPECT_TRUE(std::filesystem::exists(demo / file)) << file;
    // Every call of the demo's script succeeds, and its getters report all five layers shown.
    EXPECT_NE(r.out.find(" made, 0 returned non-zero"), std::string::npos) << r.out;
    for (const char* shown : {"IsTextShown -> true", "IsImageShown -> true",
                              "IsDrawingShown -> true", "GetImageOpacity -> 128"}) {
        EXPECT_NE(r.out.find(shown), std::string::npos) << shown;
    }
    // Its spray has a fixed seed: a second run into another folder gives the same clip.
    r = RunProcess({kQxrun, "--demo", "again", "-q"}, InFolder(dir.Path().string()));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(ReadAll((dir.Path() / "again" / "demo.y4m").string()) == clip);
}

}  // namespace
}  // namespace qxrun::testing
