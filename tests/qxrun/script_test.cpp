// The control script: lines parsed into calls, calls made on an IOverlayControl, errors that
// name the file, the line and what is wrong, and the executor's timing.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "tests/include/recording_control.h"
#include "tools/qxrun/script.h"
#include "tools/qxrun/script_executor.h"

namespace qxrun {
namespace {

// Parses one line and makes its call on a fresh recorder; returns "call" or "call -> output".
std::string RunLine(const std::string& line) {
    ScriptCall call;
    bool isCall = false;
    const std::string bad = ParseScriptLine(line, &call, &isCall);
    if (!bad.empty()) return "error: " + bad;
    if (!isCall) return "(nothing)";
    RecordingControl control;
    const InvokeResult r = Invoke(&control, *call.method, call.args);
    if (control.calls.size() != 1) return "made " + std::to_string(control.calls.size()) + " calls";
    return control.calls[0] + (r.output.empty() ? "" : " -> " + r.output);
}

TEST(ScriptLine, GoodLinesMakeTheirCall) {
    struct Case {
        const char* line;
        const char* made;
    };
    const Case cases[] = {
        {"", "(nothing)"},
        {"   # only a comment", "(nothing)"},
        {"@0 SetText 2 \"Hello \\\"you\\\"\\tx\"", "SetText(2, \"Hello \"you\"\tx\")"},
        {"SetText -5 \"caf\\xC3\\xA9\" # trailing comment", "SetText(-5, \"caf\xC3\xA9\")"},
        {"SetText 2 \"a # b\"", "SetText(2, \"a # b\")"},
        {"SetText 2 null", "SetText(2, null)"},
        {"SetText 2 \"null\"", "SetText(2, \"null\")"},
        {"LoadImageFile 0 logo.bmp", "LoadImageFile(0, \"logo.bmp\")"},
        {"SetTextFont 2 \"DejaVu Sans\" 32 bold italic charset=0 quality=antialiased",
         "SetTextFont(2, {h=32 w=0 esc=0 ori=0 weight=700 italic=1 underline=0 strike=0 "
         "charset=0 out=0 clip=0 quality=4 pitch=0 face=\"DejaVu Sans\"})"},
        {"SetTextFont 0 Gulim -14 underline strikeout weight=300 width=5 escapement=900 "
         "orientation=900 charset=129 quality=3 outprecision=1 clipprecision=2 pitch=34",
         "SetTextFont(0, {h=-14 w=5 esc=900 ori=900 weight=300 italic=0 underline=1 strike=1 "
         "charset=129 out=1 clip=2 quality=3 pitch=34 face=\"Gulim\"})"},
        {"SetTextFont 2 null", "SetTextFont(2, null)"},
        {"SetTextForeColor 0 #FF8000", "SetTextForeColor(0, 0x000080FF)"},
        {"SetTextBackColor 1 none", "SetTextBackColor(1, 0xFF000000)"},
        {"SetTextBackColor 0 1", "SetTextBackColor(0, 0x00000001)"},
        {"SetTextOutlineColor 2 Red", "SetTextOutlineColor(2, 0x000000FF)"},
        {"SetPen 0x00FF00FF 7", "SetPen(0x00FF00FF, 7)"},
        {"RenderText 1 on", "RenderText(1, true)"},
        {"RenderImage 0 off", "RenderImage(0, false)"},
        {"ShowDrawing TRUE", "ShowDrawing(true)"},
        {"SetCaptionPosition 150 -3", "SetCaptionPosition(150, -3)"},
        {"SetImageOpacity 1 0x100", "SetImageOpacity(1, 256)"},
        {"SetTextAlign 2 0xFFFFFFFF", "SetTextAlign(2, -1)"},
        {"SetTickerSpeed 0 -2147483648", "SetTickerSpeed(0, -2147483648)"},
        {"SetImagePosition 0 33 66", "SetImagePosition(0, 33, 66)"},
        {"PenDown 12.5 99.75", "PenDown(12.5, 99.75)"},
        {"PenMove 1e2 -0.5", "PenMove(100, -0.5)"},
        {"SetEraserCursor 50 .125", "SetEraserCursor(50, 0.125)"},
        {"ClearDrawing", "ClearDrawing()"},
        {"#SetText 2 x", "(nothing)"},
        {"GetText 2", "GetText(2, ptr, 1024) -> \"Hello, world\""},
        {"GetText 2 4", "GetText(2, ptr, 4) -> \"Hell\""},
        {"GetText 2 0", "GetText(2, ptr, 0) -> \"\""},
        {"GetTextFont 0", "GetTextFont(0, ptr) -> \"Gulim\" 14 charset=129 quality=0"},
        {"GetTextBackColor 0", "GetTextBackColor(0, ptr) -> 0xFF000000"},
        {"GetCaptionPosition", "GetCaptionPosition(ptr, ptr) -> 100 0"},
        {"GetImagePosition 1", "GetImagePosition(1, ptr, ptr) -> 10 90"},
        {"IsImageShown 0", "IsImageShown(0, ptr) -> false"},
        {"GetPenOpacity", "GetPenOpacity(ptr) -> 255"},
    };
    for (const Case& c : cases) EXPECT_EQ(RunLine(c.line), c.made) << c.line;
}

TEST(ScriptLine, BadLinesSayWhatIsWrong) {
    struct Case {
        const char* line;
        const char* message;
    };
    const Case cases[] = {
        {"SetTxt 2 \"x\"", "unknown method \"SetTxt\" (did you mean SetText?)"},
        {"settextforecolor 2 red",
         "unknown method \"settextforecolor\" (did you mean SetTextForeColor?)"},
        {"Frobnicate", "unknown method \"Frobnicate\""},
        {"SetText 2", "SetText takes 2 arguments, got 1 (usage: SetText index text)"},
        {"ClearDrawing 1", "ClearDrawing takes 0 arguments, got 1"},
        {"ClearDrawing #done", "ClearDrawing takes 0 arguments, got 1"},
        {"SetTickerMargin", "SetTickerMargin takes 1 argument, got 0"},
        {"GetText 2 4 5", "GetText takes 1 to 2 arguments, got 3 (usage: GetText index [size])"},
        {"SetTextFont 2", "SetTextFont takes 2 or more arguments, got 1"},
        {"SetTextFont 2 Face", "a font needs a face name and a height"},
        {"SetTextFont 2 Face big",
         "argument 2 (font, a font) of SetTextFont: font height: "
         "\"big\" is not an integer"},
        {"SetTextFont 2 Face 12 heavy", "unknown font option \"heavy\""},
        {"SetTextFont 2 Face 12 size=3", "unknown font option \"size\""},
        {"SetTextFont 2 \"A face name that is much longer than it may be\" 12",
         "is longer than 31 bytes"},
        {"SetTextFont 2 Face 12 charset=300", "charset=300 is not within 0..255"},
        {"SetTextForeColor 2 #12345",
         "argument 2 (color, a colour) of SetTextForeColor: "
         "\"#12345\" is not a colour"},
        {"SetTextForeColor 2 rde", "\"rde\" is not a colour"},
        {"SetTextForeColor 2 0x100000000", "is not a colour"},
        {"RenderText 2 maybe", "\"maybe\" is not a boolean"},
        {"RenderText \"2\" true", "argument 1 (index, an integer) of RenderText: \"2\" is not"},
        {"SetTextAlign 2 1.5", "\"1.5\" is not an integer"},
        {"SetTextAlign 2 2147483648", "\"2147483648\" is out of the 32-bit integer range"},
        {"SetTextAlign 2 -2147483649", "out of the 32-bit integer range"},
        {"PenDown 1 nan", "\"nan\" is not a finite number"},
        {"PenDown 1 1e39", "is not a finite number"},
        {"@x SetText 2 a", "frame \"@x\" is not @ followed by a frame number"},
        {"@-1 ClearDrawing", "is not @ followed by a frame number"},
        {"@5", "frame @5 is not followed by a method"},
        {"SetText 2 \"unterminated", "string has no closing quote"},
        {"SetText 2 \"bad \\q\"", "unknown escape \\q"},
        {"SetText 2 \"\\x4\"", "\\x needs two hex digits"},
        {"SetText 2 \"\\x00\"", "\\x00 would end the string early"},
        {"SetText 2 \"a\"b", "closing quote must be followed by a space"},
        {"SetText 2 a\"b", "stray quote"},
        {"GetText 2 2000000", "GetText buffer size 2000000 is larger than 1048576"},
    };
    for (const Case& c : cases) {
        const std::string got = RunLine(c.line);
        EXPECT_NE(got.find(c.message), std::string::npos) << c.line << "\n  gave: " << got;
        EXPECT_EQ(got.rfind("error: ", 0), 0u) << c.line;
    }
}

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
    const std::string text = "SetText 2 \"" + std::string(kMaxScriptLine, 'a') + "\"\n" +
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

TEST(Script, ShortcutsExpandToLinesThatKeepTheirText) {
    const std::string tricky = "say \"hi\"\n\\ #not a comment\t\x01";
    struct Case {
        std::string script;
        std::string firstCall;
        std::string lastCall;
    };
    const Case cases[] = {
        {CaptionScript(tricky, 576), "SetText(2, \"" + tricky + "\")", "RenderText(2, true)"},
        {TickerScript(tricky, 576), "SetText(0, \"" + tricky + "\")", "RenderText(0, true)"},
        {ImageScript("/tmp/my \"logo\".bmp"), "LoadImageFile(0, \"/tmp/my \"logo\".bmp\")",
         "RenderImage(0, true)"},
    };
    for (const Case& c : cases) {
        const ParsedScript parsed = ParseScript(c.script, "--shortcut");
        ASSERT_TRUE(parsed.errors.empty()) << parsed.errors[0];
        RecordingControl control;
        for (const auto& call : parsed.calls) Invoke(&control, *call.method, call.args);
        ASSERT_FALSE(control.calls.empty());
        EXPECT_EQ(control.calls.front(), c.firstCall);
        EXPECT_EQ(control.calls.back(), c.lastCall);
    }
}

// The one list of methods: every vtable slot of the interface once, in order, and each entry's
// invoker makes exactly the call of its name (a row pasted with the wrong lambda would not).
TEST(OverlayMethodTable, EachEntryCallsItsOwnMethodOnce) {
    const std::vector<MethodInfo>& methods = OverlayMethods();
    ASSERT_EQ(methods.size(), 45u);
    for (size_t i = 0; i < methods.size(); ++i) {
        const MethodInfo& m = methods[i];
        SCOPED_TRACE(m.name);
        EXPECT_EQ(m.slot, int(i) + 3);
        std::vector<ArgValue> args(m.args.size());
        for (size_t a = 0; a < args.size(); ++a) args[a].kind = m.args[a].kind;
        RecordingControl control;
        control.result[m.slot] = S_FALSE;  // the result comes back from the slot that was called
        const InvokeResult r = Invoke(&control, m, args);
        ASSERT_EQ(control.calls.size(), 1u);
        EXPECT_EQ(control.calls[0].substr(0, control.calls[0].find('(')), m.name);
        EXPECT_EQ(r.result, S_FALSE);
    }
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
    std::ostringstream report;

    EXPECT_EQ(executor.ApplyDue(0, &control, report), 3u);
    EXPECT_EQ(control.calls, (std::vector<std::string>{"SetText(2, \"a\")", "RenderText(2, true)",
                                                       "SetText(0, \"tick\")"}));
    EXPECT_EQ(executor.ApplyDue(1, &control, report), 0u);
    EXPECT_EQ(executor.ApplyDue(2, &control, report), 3u);
    EXPECT_EQ(report.str(),
              "run.qx:1: frame 2: SetTextBackColor returned 1 (argument rejected)\n"
              "run.qx:4: frame 2: GetTextAlign -> 1\n"
              "run.qx:7: frame 2: GetTextForeColor returned 1 (argument rejected)\n");
    EXPECT_EQ(executor.Rejected(), 2u);
    EXPECT_EQ(executor.Pending(), 2u);

    // A frame that jumps past a call's frame still makes it, once.
    EXPECT_EQ(executor.ApplyDue(7, &control, report), 1u);
    EXPECT_EQ(executor.ApplyDue(7, &control, report), 0u);
    EXPECT_EQ(control.calls.back(), "ClearDrawing()");
    EXPECT_EQ(executor.Pending(), 1u);  // @9 never came
}

}  // namespace
}  // namespace qxrun
