// The control script: lines parsed into calls, calls made on an IOverlayControl, errors that
// name the file, the line and what is wrong, and the executor's timing.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "control/line_parser.h"
#include "tests/include/recording_control.h"
#include "tools/qxrun/script.h"
#include "tools/qxrun/script_executor.h"

namespace qxrun {
namespace {

TEST(Script, ErrorsNameTheSourceAndLineAndGoodLinesStillParse) {
    const ParsedScript parsed = ParseScript(
        "# demo\n"
        "@10 SetText 2 \"late\"\n"
        "\n"
        "@0 SetTxt 2 x\n"
        "@0 SetText 2 \"early\"\n"
        "@10 RenderText 2 true\n"
        "RenderText 2 sometimes\n"
        "ShowDrawing true",  // no final newline
        "demo.qx");
    ASSERT_EQ(parsed.errors.size(), 2u);
    EXPECT_EQ(parsed.errors[0], "demo.qx:4: unknown method \"SetTxt\" (did you mean SetText?)");
    EXPECT_EQ(parsed.errors[1].rfind("demo.qx:7: argument 2 (show, a boolean) of RenderText", 0),
              0u)
        << parsed.errors[1];

    // Sorted by frame; lines of one frame keep their order.
    std::vector<std::pair<int64_t, int>> order;
    for (const auto& c : parsed.calls) order.emplace_back(c.frame, c.line);
    EXPECT_EQ(order, (std::vector<std::pair<int64_t, int>>{{0, 5}, {0, 8}, {10, 2}, {10, 6}}));
    EXPECT_EQ(parsed.calls[0].source, "demo.qx");
}

TEST(Script, RefusesOverlongLinesAndZeroBytes) {
    const std::string text = "SetText 2 \"" + std::string(qxcontrol::kMaxLineBytes, 'a') + "\"\n" +
                             std::string("SetText 2 \"a\0b\"\n", 16) + "ClearDrawing\n";
    const ParsedScript parsed = ParseScript(text, "s");
    ASSERT_EQ(parsed.errors.size(), 2u);
    EXPECT_EQ(parsed.errors[0], "s:1: line longer than 65536 bytes");
    EXPECT_EQ(parsed.errors[1], "s:2: line contains a zero byte");
    ASSERT_EQ(parsed.calls.size(), 1u);
    EXPECT_EQ(parsed.calls[0].line, 3);
}

TEST(Script, MissingFileIsNamed) {
    const ParsedScript parsed = ParseScriptFile("/nonexistent/qx.script");
    ASSERT_EQ(parsed.errors.size(), 1u);
    EXPECT_EQ(parsed.errors[0],
              "/nonexistent/qx.script: cannot open the script: No such file or directory");
}

// The shortcut options' calls pass their text on as given, at any length: no script line is
// written for them, so no line limit applies and no message names a line the user never wrote.
TEST(Script, ShortcutsPassTheirTextOnAsGiven) {
    const std::string tricky = "say \"hi\"\n\\ #not a comment\t\x01";
    const std::string huge(qxcontrol::kMaxLineBytes + 1000, 'w');
    struct Case {
        std::vector<ScriptCall> calls;
        std::string source;
        std::string firstCall;
        std::string lastCall;
    };
    const Case cases[] = {
        {CaptionCalls(tricky, 576), "--caption", "SetText(2, \"" + tricky + "\")",
         "RenderText(2, true)"},
        {TickerCalls(tricky, 576), "--ticker", "SetText(0, \"" + tricky + "\")",
         "RenderText(0, true)"},
        {CaptionCalls(huge, 576), "--caption", "SetText(2, \"" + huge + "\")",
         "RenderText(2, true)"},
        {ImageCalls("/tmp/my \"logo\".bmp"), "--image",
         "LoadImageFile(0, \"/tmp/my \"logo\".bmp\")", "RenderImage(0, true)"},
    };
    for (const Case& c : cases) {
        RecordingControl control;
        for (const auto& call : c.calls) {
            EXPECT_EQ(call.frame, 0);
            EXPECT_EQ(CallPlace(call), c.source);
            call.call.Apply(&control);
        }
        ASSERT_FALSE(control.calls.empty());
        EXPECT_EQ(control.calls.front(), c.firstCall);
        EXPECT_EQ(control.calls.back(), c.lastCall);
    }
    // The font's height follows the frame's.
    RecordingControl control;
    CaptionCalls("x", 576)[1].call.Apply(&control);
    EXPECT_NE(control.calls[0].find("{h=48 "), std::string::npos) << control.calls[0];
}

TEST(ScriptExecutor, AppliesCallsAtTheirFramesAndReportsRejectionsAndGetters) {
    ParsedScript parsed = ParseScript(
        "@2 SetTextBackColor 0 0\n"
        "@0 SetText 2 \"a\"\n"
        "@5 ClearDrawing\n"
        "@2 GetTextAlign 2\n"
        "@0 RenderText 2 true\n"
        "@9 ShowDrawing false\n"
        "@2 GetTextForeColor 2\n",
        "run.qx");
    ASSERT_TRUE(parsed.errors.empty());
    MergeCalls(&parsed.calls, ParseScript("@0 SetText 0 \"tick\"\n", "--ticker").calls);
    ScriptExecutor executor(std::move(parsed.calls));
    RecordingControl control;
    control.result[10] = S_FALSE;  // SetTextBackColor rejects
    control.result[7] = S_FALSE;   // so does GetTextForeColor: no value is printed for it
    std::ostringstream report, warnings;

    EXPECT_EQ(executor.ApplyDue(0, &control, report, warnings), 3u);
    EXPECT_EQ(control.calls, (std::vector<std::string>{"SetText(2, \"a\")", "RenderText(2, true)",
                                                       "SetText(0, \"tick\")"}));
    EXPECT_EQ(executor.ApplyDue(1, &control, report, warnings), 0u);
    EXPECT_EQ(executor.ApplyDue(2, &control, report, warnings), 3u);
    EXPECT_EQ(report.str(),
              "run.qx:1: frame 2: SetTextBackColor returned 1 (argument rejected)\n"
              "run.qx:4: frame 2: GetTextAlign -> 1\n"
              "run.qx:7: frame 2: GetTextForeColor returned 1 (argument rejected)\n");
    EXPECT_EQ(executor.Rejected(), 2u);
    EXPECT_EQ(executor.Pending(), 2u);

    // A frame that jumps past a call's frame still makes it, once.
    EXPECT_EQ(executor.ApplyDue(7, &control, report, warnings), 1u);
    EXPECT_EQ(executor.ApplyDue(7, &control, report, warnings), 0u);
    EXPECT_EQ(control.calls.back(), "ClearDrawing()");
    EXPECT_EQ(executor.Pending(), 1u);  // @9 never came
}

// A RenderImage that returned 0 and left its slot hidden (nothing was loaded) is warned about;
// one that shows its image, hides it, or was rejected (and reported) is not.
TEST(ScriptExecutor, WarnsWhenARenderedImageSlotShowsNothing) {
    struct Case {
        const char* line;
        bool shownAfter;
        HRESULT renderResult;
        bool warned;
    };
    const Case cases[] = {
        {"RenderImage 1 true", false, S_OK, true},
        {"RenderImage 1 true", true, S_OK, false},
        {"RenderImage 1 false", false, S_OK, false},
        {"RenderImage 1 true", false, S_FALSE, false},
    };
    for (const Case& c : cases) {
        ScriptExecutor executor(ParseScript(c.line, "--image").calls);
        RecordingControl control;
        control.imageShown = c.shownAfter;
        control.result[33] = c.renderResult;
        std::ostringstream report, warnings;
        executor.ApplyDue(0, &control, report, warnings);
        EXPECT_EQ(warnings.str(),
                  c.warned ? "--image:1: frame 0: RenderImage 1 shows nothing: image slot 1 holds "
                             "no image (did its LoadImageFile load nothing?)\n"
                           : "")
            << c.line << " shown " << c.shownAfter;
    }
}

}  // namespace
}  // namespace qxrun
