// qxrun's command line: what each option sets, and the message a bad value gives.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tools/qxrun/options.h"

namespace qxrun {
namespace {

// Splits on whitespace only, so no argument can hold a space or be empty. Lines that need one,
// such as "Hello world", are passed as brace lists instead.
std::vector<std::string> Split(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> args;
    for (std::string a; in >> a;) args.push_back(a);
    return args;
}

// One Options object serves every call below. Each group of expectations concerns the line parsed
// just before it.
TEST(Options, GoodCommandLines) {
    Options o;
    // An empty command line is not an error. It asks for the usage text.
    ASSERT_EQ(ParseOptions({}, &o), "");
    EXPECT_TRUE(o.usage);
    EXPECT_FALSE(o.demo);

    ASSERT_EQ(ParseOptions(Split("--demo"), &o), "");
    EXPECT_TRUE(o.demo);
    // A bare --demo takes a default directory. In the next call, the plain word "/tmp/d" after it
    // is taken as the directory, while --quiet is still read as an option.
    EXPECT_EQ(o.demoDir, "qxrun-demo");
    ASSERT_EQ(ParseOptions(Split("--demo /tmp/d --quiet"), &o), "");
    EXPECT_EQ(o.demoDir, "/tmp/d");
    EXPECT_TRUE(o.quiet);

    // Short forms, the content deciding an unnamed input, devices and --format for the output.
    ASSERT_EQ(ParseOptions(Split("-i /dev/fd/3 -o /dev/null -y -q"), &o), "");
    // /dev/fd/3 has no extension and no --size, and it is read as Y4M. Compare 525, where --size
    // makes /dev/stdin raw YUY2.
    EXPECT_EQ(o.inputKind, InputKind::kY4m);
    EXPECT_EQ(o.outputKind, OutputKind::kY4m);
    // -y gives kYes here and -n gives kNo at 521.
    EXPECT_EQ(o.overwrite, Overwrite::kYes);
    ASSERT_EQ(ParseOptions(Split("-i clip -o cut --format yuv -n"), &o), "");
    // Neither "clip" nor "cut" names a format, so --format yuv decides the output.
    EXPECT_EQ(o.outputKind, OutputKind::kRawYuy2);
    EXPECT_EQ(o.overwrite, Overwrite::kNo);
    ASSERT_EQ(ParseOptions(Split("-i a.mp4 --output=- --output-chroma 420"), &o), "");
    // An .mp4 name is still read as Y4M, with "-" as the output.
    EXPECT_EQ(o.inputKind, InputKind::kY4m);
    EXPECT_EQ(o.outputChroma, Chroma::k420);
    ASSERT_EQ(ParseOptions(Split("-i /dev/stdin --size 8x2 -o x.yuv"), &o), "");
    EXPECT_EQ(o.inputKind, InputKind::kRawYuy2);
    ASSERT_EQ(ParseOptions(Split("--version"), &o), "");
    EXPECT_TRUE(o.version);

    ASSERT_EQ(ParseOptions(Split("--input in.y4m --output out.y4m --png shots --every 10 --script "
                                 "s.qx --module ./libqxfilter.so --quiet"),
                           &o),
              "");
    EXPECT_EQ(o.inputKind, InputKind::kY4m);
    EXPECT_EQ(o.outputKind, OutputKind::kY4m);
    EXPECT_EQ(o.pngDir, "shots");
    EXPECT_EQ(o.every, 10);
    EXPECT_EQ(o.script, "s.qx");
    EXPECT_EQ(o.module, "./libqxfilter.so");
    EXPECT_TRUE(o.quiet);
    EXPECT_FALSE(o.frames.has_value());
    EXPECT_FALSE(o.seed.has_value());
    // 4294967295 is the largest unsigned 32-bit value and is accepted. 4294967296 is refused in
    // BadValuesAreNamed.
    ASSERT_EQ(ParseOptions(Split("--pattern bars --seed 4294967295"), &o), "");
    EXPECT_EQ(o.seed, 4294967295u);

    ASSERT_EQ(ParseOptions(Split("--input=cap.YUV --size=720x576 --fps 30000/1001 --frames 9 "
                                 "--output -"),
                           &o),
              "");
    // The --name=value form works for --input and --size, and the upper-case .YUV extension still
    // gives raw input.
    EXPECT_EQ(o.inputKind, InputKind::kRawYuy2);
    EXPECT_EQ(o.width, 720);
    EXPECT_EQ(o.height, 576);
    // The rate stays the exact fraction 30000/1001 rather than a rounded decimal.
    EXPECT_EQ(*o.fps, (Rational{30000, 1001}));
    EXPECT_EQ(*o.frames, 9);
    EXPECT_EQ(o.outputKind, OutputKind::kY4m);

    ASSERT_EQ(ParseOptions(Split("--input - --size 64x32 --output o.yuv"), &o), "");
    EXPECT_EQ(o.inputKind, InputKind::kRawYuy2);
    EXPECT_EQ(o.outputKind, OutputKind::kRawYuy2);

    ASSERT_EQ(ParseOptions({"--pattern", "zoneplate", "--caption", "Hello world", "--image",
                            "logo.bmp", "--ticker", "news", "--fps", "29.97"},
                           &o),
              "");
    EXPECT_EQ(o.inputKind, InputKind::kPattern);
    // With --pattern and no --size or --frames, the pattern defaults apply.
    EXPECT_EQ(o.width, kDefaultPatternWidth);
    EXPECT_EQ(*o.frames, kDefaultPatternFrames);
    // The decimal 29.97 becomes the exact fraction 2997/100.
    EXPECT_EQ(*o.fps, (Rational{2997, 100}));
    // The shortcuts are kept in command-line order: caption, image, ticker. So index 2 is the
    // ticker.
    ASSERT_EQ(o.shortcuts.size(), 3u);
    EXPECT_EQ(o.shortcuts[0].kind, Shortcut::kCaption);
    EXPECT_EQ(o.shortcuts[0].value, "Hello world");
    EXPECT_EQ(o.shortcuts[2].kind, Shortcut::kTicker);

    // Live control: several servers, text files, pacing; a live pattern runs until stopped.
    ASSERT_EQ(ParseOptions(Split("--pattern bars --realtime --control unix:/tmp/qx.sock "
                                 "--control tcp:5250 --text-file 2=cap.txt --text-file 0=t.txt"),
                           &o),
              "");
    EXPECT_TRUE(o.realtime);
    // Unlike the default frame count at 567, a --realtime pattern has no frame count.
    EXPECT_FALSE(o.frames);
    ASSERT_EQ(o.controls.size(), 2u);
    // A port alone, as in tcp:5250, is described with host 127.0.0.1.
    EXPECT_EQ(o.controls[1].Describe(), "tcp:127.0.0.1:5250");
    ASSERT_EQ(o.textFiles.size(), 2u);
    // --text-file entries keep their order, so [1] is the second option, with index 0.
    EXPECT_EQ(o.textFiles[1].index, 0);
    EXPECT_EQ(o.textFiles[1].path, "t.txt");

    // --send: every argument after the address is a line, whatever it looks like.
    ASSERT_EQ(
        ParseOptions({"--send", "unix:/tmp/qx.sock", "SetText 2 \"a\"", "--input", "PING"}, &o),
        "");
    EXPECT_EQ(*o.send, "unix:/tmp/qx.sock");
    // "--input" after the address is kept as a line to send and is not parsed as an option.
    EXPECT_EQ(o.sendLines, (std::vector<std::string>{"SetText 2 \"a\"", "--input", "PING"}));

    // --help does not stop parsing: a later unknown option still fails, and the message starts
    // with "unknown option".
    ASSERT_EQ(ParseOptions(Split("--help --bogus-is-not-looked-at"), &o).find("unknown option"),
              0u);
    ASSERT_EQ(ParseOptions(Split("--help"), &o), "");
    EXPECT_TRUE(o.help);
    EXPECT_NE(HelpText().find("--pattern NAME"), std::string::npos);
}

TEST(Options, BadValuesAreNamed) {
    struct Case {
        const char* line;
        const char* message;
    };
    // Only a substring has to match, so several cases give just the part of the message that tells
    // them apart. An overlong number such as 99999999999999999 is reported as "is not a size"
    // rather than as too large. --outptu=b.y4m is named with its value, while the suggestion names
    // only the option.
    const Case cases[] = {
        {"--inptu a.y4m", "unknown option --inptu (did you mean --input?)"},
        {"--input=a.y4m --outptu=b.y4m", "unknown option --outptu=b.y4m (did you mean --output?)"},
        {"-i a.y4m -o=/dev/null",
         "unknown option -o=/dev/null (a short option takes its value as the next argument: -o "
         "/dev/null, or --output=/dev/null)"},
        {"stray", "unexpected argument \"stray\""},
        {"--input", "--input needs a value"},
        {"--pattern bars --size 720", "--size: \"720\" is not a size like 720x576"},
        {"--pattern bars --size 721x576", "--size: width 721 is odd"},
        {"--pattern bars --size 0x576", "not positive"},
        {"--pattern bars --size 99999x2", "larger than 32768 pixels a side"},
        {"--pattern bars --size 99999999999999999x2", "is not a size"},
        {"--pattern bars --fps 0", "--fps: \"0\" is not a positive frame rate"},
        {"--pattern bars --fps 25/0", "is not a positive frame rate"},
        {"--pattern bars --fps -25", "is not a positive frame rate"},
        {"--pattern bars --fps 99999999999.5", "is not a positive frame rate"},
        {"--pattern bars --frames 0", "--frames: \"0\" is not a frame count of 1 or more"},
        {"--pattern bars --frames ten", "is not a frame count"},
        {"--pattern plasma",
         "--pattern: unknown pattern \"plasma\" (known: bars, gradient, "
         "checker, zoneplate)"},
        {"--pattern bars --input a.y4m", "give either --input or --pattern, not both"},
        {"--output o.y4m", "no input: give --input FILE or --pattern NAME"},
        {"--input a.yuv", "raw YUY2 input a.yuv needs --size WxH"},
        {"--input a.y4m --size 64x32", "a Y4M stream carries its own size"},
        {"--input a.y4m --fps 25", "a Y4M stream carries its own frame rate"},
        {"--input a.y4m --output b.avi",
         "cannot tell the format of output \"b.avi\" (name it .y4m or .yuv, or give --format "
         "y4m|yuv; for other formats, pipe Y4M to ffmpeg: -o - | ffmpeg -i - b.avi)"},
        {"--input a.y4m --output b.y4m --format mp4", "--format: \"mp4\" is no output format"},
        {"--input a.y4m --format y4m", "--format applies to --output"},
        {"--input a.y4m -o b.y4m --output-chroma 411", "\"411\" is no layout"},
        {"--input a.y4m -o b.yuv --output-chroma 420", "--output-chroma applies to Y4M output"},
        {"--demo d --input a.y4m", "--demo makes its own input and outputs"},
        {"--quiet=1", "--quiet takes no value"},
        {"--input a.y4m --every 5", "--every applies to --png snapshots"},
        {"--input a.y4m --png d --every 0", "--every: \"0\" is not a frame interval"},
        {"--pattern bars --seed 4294967296", "--seed: \"4294967296\" is not a seed"},
        {"--pattern bars --seed -1", "--seed: \"-1\" is not a seed"},
        {"--pattern bars --control /tmp/qx.sock", "--control: \"/tmp/qx.sock\" is not unix:PATH"},
        {"--pattern bars --control tcp:99999", "the port must be a number"},
        {"--pattern bars --text-file caption.txt",
         "--text-file: \"caption.txt\" is not INDEX=PATH"},
        {"--pattern bars --realtime=1", "--realtime takes no value"},
        {"--send", "--send needs an address"},
        {"--send qx.sock PING", "--send: \"qx.sock\" is not unix:PATH"},
        {"--pattern bars --send unix:qx.sock", "--send runs a control client"},
        {"--demo d --control unix:qx.sock", "--demo makes its own input and outputs"},
    };
    for (const Case& c : cases) {
        // A fresh Options for each case, so no case depends on values left by another.
        Options o;
        const std::string error = ParseOptions(Split(c.line), &o);
        // On a mismatch, the failing line and the full message it gave are printed.
        EXPECT_NE(error.find(c.message), std::string::npos) << c.line << "\n  gave: " << error;
    }
}

}  // namespace
}  // namespace qxrun
