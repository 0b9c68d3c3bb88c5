// qxrun in the pipelines people run: the Y4M flavours ffmpeg writes, formats told by content,
// the command-line conventions, and faults on either side of the filter while frames are in
// flight. The built executable runs as a separate process, often inside a shell pipeline.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "stream_fixture.h"

namespace qxrun::testing {
namespace {

const std::string kQxrun = QXRUN_PATH;
const std::string kModule = QXFILTER_PATH;

// The sanitizers reserve terabytes of address space up front, so the limit applies to the
// release build only.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr const char* kAddressLimit = "";
#else
constexpr const char* kAddressLimit = "ulimit -v 1000000; ";
#endif

bool HaveFfmpeg() {
    return std::system("command -v ffmpeg >/dev/null 2>&1") == 0;
}

// Runs a shell command line; "Q" stands for qxrun with the built module.
ProcessResult Shell(std::string command) {
    const std::string q = "'" + kQxrun + "' --module '" + kModule + "'";
    for (size_t at; (at = command.find("Q ")) != std::string::npos;) command.replace(at, 1, q);
    return RunProcess({"/bin/sh", "-c", command});
}

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// A Y4M stream split into its header line and its frames' payloads.
struct Y4mParts {
    std::string header;
    std::vector<std::string> frames;
};

Y4mParts SplitY4m(const std::string& bytes) {
    Y4mParts parts;
    size_t at = bytes.find('\n');
    if (at == std::string::npos) return parts;
    parts.header = bytes.substr(0, at);
    for (++at; at < bytes.size();) {
        const size_t data = bytes.find('\n', at) + 1;
        const size_t next = bytes.find("FRAME", data);
        const size_t end = next == std::string::npos ? bytes.size() : next;
        parts.frames.push_back(bytes.substr(data, end - data));
        at = end;
    }
    return parts;
}

int MaxDifference(const std::string& a, const std::string& b) {
    int most = a.size() == b.size() ? 0 : 256;
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        most = std::max(most, std::abs(int(uint8_t(a[i])) - int(uint8_t(b[i]))));
    return most;
}

// Every flavour ffmpeg writes comes back in its own layout, header and X fields as they were;
// the layouts the filter's 4:2:2 holds exactly (4:2:0 in any siting, progressive or per field,
// 4:2:2, mono) come back bit for bit.
TEST(QxrunChroma, EachFlavourPassesThroughInItsOwnLayout) {
    if (!HaveFfmpeg()) GTEST_SKIP() << "no ffmpeg on PATH";
    struct Case {
        const char* name;
        const char* ffmpegArgs;
        const char* cField;
        bool exact;
    };
    const Case cases[] = {
        {"4:2:0 jpeg", "-pix_fmt yuv420p", " C420jpeg XYSCSS=420JPEG", true},
        {"4:2:0 mpeg2", "-pix_fmt yuv420p -chroma_sample_location left", " C420mpeg2", true},
        {"4:2:0 paldv", "-pix_fmt yuv420p -chroma_sample_location topleft", " C420paldv", true},
        {"4:2:0 full range", "-pix_fmt yuvj420p", " XCOLORRANGE=FULL", true},
        {"4:2:0 top field first", "-pix_fmt yuv420p -vf setfield=tff -flags +ildct", " It ", true},
        {"4:2:2", "-pix_fmt yuv422p", " C422 XYSCSS=422", true},
        {"mono", "-pix_fmt gray", " Cmono", true},
        {"4:4:4", "-pix_fmt yuv444p", " C444 XYSCSS=444", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const ProcessResult made =
            Shell("ffmpeg -v error -f lavfi -i testsrc2=s=64x48:r=25 -frames:v 4 " +
                  std::string(c.ffmpegArgs) + " -f yuv4mpegpipe '" + dir.File("in.y4m") + "'");
        ASSERT_EQ(made.exitCode, 0) << made.err;
        const std::string in = ReadAll(dir.File("in.y4m"));
        ASSERT_NE(in.substr(0, in.find('\n')).find(c.cField), std::string::npos)
            << in.substr(0, 90);

        const ProcessResult r = Shell("Q -i '" + dir.File("in.y4m") + "' -o '" +
                                      dir.File("out.y4m") + "' --caption ''");
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const std::string out = ReadAll(dir.File("out.y4m"));
        if (c.exact) {
            EXPECT_TRUE(out == in);
            continue;
        }
        const Y4mParts a = SplitY4m(in), b = SplitY4m(out);
        EXPECT_EQ(b.header, a.header);
        ASSERT_EQ(b.frames.size(), a.frames.size());
        for (size_t i = 0; i < a.frames.size(); ++i)  // luma exact, chroma resampled
            EXPECT_TRUE(b.frames[i].substr(0, 64 * 48) == a.frames[i].substr(0, 64 * 48));
    }
}

// --output-chroma converts as ffmpeg does, within rounding, on smooth pictures; the header says
// the new layout as ffmpeg would.
TEST(QxrunChroma, OutputChromaMatchesFfmpegsConversion) {
    if (!HaveFfmpeg()) GTEST_SKIP() << "no ffmpeg on PATH";
    struct Case {
        const char* from;
        const char* to;
        const char* pixFmt;
    };
    for (const Case& c : {Case{"yuv422p", "420", "yuv420p"}, Case{"yuv420p", "422", "yuv422p"},
                          Case{"yuv420p", "444", "yuv444p"}}) {
        SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
        TempDir dir;
        const std::string in = dir.File("in.y4m"), ours = dir.File("ours.y4m"),
                          theirs = dir.File("theirs.y4m");
        const ProcessResult made = Shell(
            "ffmpeg -v error -f lavfi -i gradients=s=64x48:speed=0.05:seed=7 -frames:v 3 "
            "-pix_fmt " +
            std::string(c.from) + " -f yuv4mpegpipe '" + in + "' && ffmpeg -v error -i '" + in +
            "' -pix_fmt " + c.pixFmt + " -f yuv4mpegpipe '" + theirs + "'");
        ASSERT_EQ(made.exitCode, 0) << made.err;
        const ProcessResult r =
            Shell("Q -q -i '" + in + "' --output-chroma " + c.to + " -o '" + ours + "'");
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const Y4mParts a = SplitY4m(ReadAll(theirs)), b = SplitY4m(ReadAll(ours));
        EXPECT_EQ(b.header.substr(0, b.header.find(" X")), a.header.substr(0, a.header.find(" X")));
        ASSERT_EQ(a.frames.size(), 3u);
        ASSERT_EQ(b.frames.size(), 3u);
        for (size_t i = 0; i < 3; ++i) EXPECT_LE(MaxDifference(a.frames[i], b.frames[i]), 2);
    }
}

// Y4M is told by its signature on pipes and /dev/fd/N whatever the name; devices and standard
// output take Y4M, --format chooses raw.
TEST(QxrunFormats, SignatureOnPipesAndDevicesAndFormatByOption) {
    TempDir dir;
    std::string clip = "YUV4MPEG2 W8 H2 F25:1 Ip A1:1 C422\n";
    for (int i = 0; i < 3; ++i) clip += "FRAME\n" + std::string(32, char('A' + i));
    WriteFile(dir.File("clip"), clip);
    const std::string in = "'" + dir.File("clip") + "'";

    ProcessResult r = Shell("cat " + in + " | Q -i /dev/fd/0 -o - | cat");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(r.out == clip);
    r = Shell("Q -q -i /dev/fd/3 -o /dev/stdout --format yuv 3<" + in);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(r.out == std::string(32, 'A') + std::string(32, 'B') + std::string(32, 'C'));
    EXPECT_EQ(r.err, "") << "--quiet prints nothing but errors";
    r = Shell("Q -i " + in + " -o /dev/null");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("3 frames in"), std::string::npos) << r.err;
}

// An existing output is kept unless -y; -n never overwrites; neither touches the file.
TEST(QxrunConventions, OverwriteOnlyWithYesAndVersionAndFailedStdout) {
    TempDir dir;
    const std::string out = dir.File("out.y4m");
    WriteFile(out, "keep me");
    const std::string run = "Q --pattern bars --size 8x2 --frames 2 -o '" + out + "' ";
    for (const char* flag : {"", "-n"}) {
        SCOPED_TRACE(flag);
        const ProcessResult r = Shell(run + flag + " </dev/null");
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_NE(r.err.find(out + " exists"), std::string::npos) << r.err;
        EXPECT_EQ(ReadAll(out), "keep me");
    }
    // On a terminal (script(1) gives qxrun one) the person is asked; only "y" overwrites.
    ProcessResult r = Shell("printf 'n\\n' | script -qec \"" + run + "\" /dev/null");
    EXPECT_EQ(r.exitCode, 1) << r.out;
    EXPECT_NE(r.out.find("exists. Overwrite? [y/N]"), std::string::npos) << r.out;
    EXPECT_EQ(ReadAll(out), "keep me");
    r = Shell("printf 'y\\n' | script -qec \"" + run + "\" /dev/null");
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(ReadAll(out).rfind("YUV4MPEG2 W8 H2", 0), 0u);

    WriteFile(out, "keep me");
    r = Shell(run + "-y");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(ReadAll(out).rfind("YUV4MPEG2 W8 H2", 0), 0u);

    // Video is never written to a terminal (script(1) gives qxrun one as standard output).
    r = Shell("script -qec \"Q --pattern bars --frames 1 -o -\" /dev/null");
    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
    EXPECT_NE((r.out + r.err).find("standard output is a terminal"), std::string::npos) << r.out;

    r = Shell("Q --version");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out.rfind("qxrun ", 0), 0u) << r.out;
    // Text that cannot reach standard output is an error, not a success.
    for (const char* args :
         {"--help", "--version", "--pattern checker --size 8x2 --frames 1 --script -"}) {
        SCOPED_TRACE(args);
        r = Shell(std::string("printf 'GetPenMode\\n' | Q ") + args + " >/dev/full");
        EXPECT_EQ(r.exitCode, 4) << r.err;
        EXPECT_NE(r.err.find("standard output: write failed: disk full"), std::string::npos)
            << r.err;
    }
}

// A writer that fails mid-run (here: the file size limit) leaves whole frames only, and a cut
// PNG is removed; the exit code says the output failed.
TEST(QxrunFaults, FailedWritesLeaveWholeFramesAndNoCutPng) {
    TempDir dir;
    const std::string out = dir.File("out.y4m");
    // 64 blocks of 512 bytes (dash) or 1024 bytes (bash); frames of 6 + 640 bytes either way
    // cross the limit mid-frame.
    ProcessResult r = Shell(
        "trap '' XFSZ; ulimit -f 64; Q --pattern zoneplate --size 16x20 "
        "--frames 500 -o '" +
        out + "'");
    EXPECT_EQ(r.exitCode, 4) << r.err;
    EXPECT_NE(r.err.find(out + ": write failed: "), std::string::npos) << r.err;
    const std::string bytes = ReadAll(out);
    const size_t header = bytes.find('\n') + 1, frame = 6 + 16 * 20 * 2;
    EXPECT_GT(bytes.size(), header + frame);
    EXPECT_EQ((bytes.size() - header) % frame, 0u) << bytes.size();

    r = Shell(
        "trap '' XFSZ; ulimit -f 1; Q --pattern zoneplate --size 320x240 --frames 1 "
        "-o /dev/null --png '" +
        dir.File("shots") + "'");
    EXPECT_EQ(r.exitCode, 4) << r.err;
    EXPECT_NE(r.err.find("frame-000000.png: "), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(dir.File("shots/frame-000000.png")));
}

// Inputs that used to hold a run or its memory: an endless script, a header claiming a huge
// picture over no data (under a 1 GB address-space limit), and a producer that stalls (the first
// SIGINT still ends the run at once, with whole frames).
TEST(QxrunFaults, EndlessScriptHugeHeaderAndStalledProducer) {
    TempDir dir;
    ProcessResult r = Shell("Q --pattern bars --script /dev/zero");
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("/dev/zero:1: line longer than 65536 bytes"), std::string::npos) << r.err;

    r = Shell(std::string(kAddressLimit) + "printf 'YUV4MPEG2 W16384 H8190 C422\\n' | Q -i - -o '" +
              dir.File("huge.y4m") + "'");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(ReadAll(dir.File("huge.y4m")).rfind("YUV4MPEG2 W16384 H8190 ", 0), 0u);

    const std::string fifo = dir.File("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ChildProcess child({kQxrun, "--module", kModule, "-i", fifo, "-o", dir.File("out.y4m")}, {});
    std::ofstream producer(fifo, std::ios::binary);
    std::string clip = "YUV4MPEG2 W8 H2 C422\n";
    for (int i = 0; i < 2; ++i) clip += "FRAME\n" + std::string(32, 'x');
    producer << clip << "FRAME\n" << std::string(10, 'y') << std::flush;  // then it stalls
    // The signal comes once both whole frames are written and qxrun waits inside the third.
    const std::string expected =
        "YUV4MPEG2 W8 H2 F25:1 Ip A1:1 C422" + clip.substr(clip.find('\n'));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (ReadAll(dir.File("out.y4m")).size() < expected.size() &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const auto sent = std::chrono::steady_clock::now();
    child.Signal(SIGINT);
    r = child.Wait();
    EXPECT_LT(std::chrono::steady_clock::now() - sent, std::chrono::seconds(3));
    EXPECT_EQ(r.exitCode, 130) << r.err;
    EXPECT_TRUE(ReadAll(dir.File("out.y4m")) == expected);
}

// A header is no reservation: a header claiming a 16384x8190 4:2:2 picture (268 MB a frame) over
// no data, or over a frame cut short after 1 MB (Y4M, or raw YUY2 of that --size), costs memory by
// the bytes that arrive, whatever the output. The peak (qxrun's and its shell's, measured by the
// kernel) is compared with the same run over a tiny picture, so the sanitizers' own memory does
// not count.
TEST(QxrunMemory, FollowsTheDataNotTheHeadersClaim) {
    constexpr long kBudgetKb = 32 * 1024;  // one claimed frame is 262,080 KiB
    TempDir dir;
    const std::string huge = "YUV4MPEG2 W16384 H8190 F25:1 C422\n";
    ASSERT_EQ(huge.size(), 34u);
    const std::string megabyte(1 << 20, '\x80');
    WriteFile(dir.File("huge.y4m"), huge);
    WriteFile(dir.File("cut.y4m"), huge + "FRAME\n" + megabyte);
    WriteFile(dir.File("cut.yuv"), megabyte);
    WriteFile(dir.File("tiny.y4m"), "YUV4MPEG2 W64 H32 F25:1 C422\n");
    const auto peak = [&](const std::string& input, const std::string& output, int exitCode) {
        const ProcessResult r =
            RunProcess({"/bin/bash", "-c",
                        "set -o pipefail; cd '" + dir.File("") + "'; '" + kQxrun + "' --module '" +
                            kModule + "' -i " + input + " " + output});
        EXPECT_EQ(r.exitCode, exitCode) << input << ": " << r.err;
        return r.peakKb;
    };
    const std::string outputs[] = {"-o out.y4m -y", "-o - | cat > /dev/null", "-o /dev/null"};
    for (const std::string& output : outputs) {
        SCOPED_TRACE(output);
        const long baseline = peak("tiny.y4m", output, 0);
        EXPECT_LT(peak("huge.y4m", output, 0) - baseline, kBudgetKb);
        EXPECT_LT(peak("cut.y4m", output, 3) - baseline, kBudgetKb);
        EXPECT_LT(peak("cut.yuv --size 16384x8190", output, 3) - baseline, kBudgetKb);
    }
}

// Ctrl-C while qxrun waits to open a script FIFO that has no writer yet ends the run as it does
// while it waits for an input FIFO: exit 130, nothing run.
TEST(QxrunInterrupt, WhileWaitingForAScriptFifo) {
    TempDir dir;
    const std::string fifo = dir.File("script.fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ChildProcess child({kQxrun, "--module", kModule, "--pattern", "bars", "--script", fifo, "-o",
                        dir.File("out.y4m")},
                       {});
    // The signal comes once qxrun waits inside open() for a writer.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (ReadAll("/proc/" + std::to_string(child.Pid()) + "/wchan") != "wait_for_partner" &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    child.Signal(SIGINT);
    const ProcessResult r = child.Wait();
    EXPECT_EQ(r.exitCode, 130) << r.err;
    EXPECT_NE(r.err.find("qxrun: interrupted"), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(dir.File("out.y4m")));
}

}  // namespace
}  // namespace qxrun::testing
