// The control language a line at a time: lines parsed into self-contained calls (or the words
// for what is wrong), the method table, calls made on an IOverlayControl with their results in the
// language's words, and the queue that hands calls to the thread making them between frames.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "control/call_queue.h"
#include "control/line_parser.h"
#include "tests/include/recording_control.h"

namespace qxcontrol {
namespace {

// Parses one line and makes its call on a fresh recorder; returns "call" or "call -> output".
std::string RunLine(const std::string& line) {
    // Parses the line, reports a parse error or an empty line as text, and otherwise applies the
    // call to a new recorder and returns the one call it recorded.
    const ParsedLine parsed = ParseLine(line);
    // Errors carry the "error: " prefix, which BadLinesSayWhatIsWrong requires at the start of
    // each result.
    if (parsed.kind == ParsedLine::Kind::kError) return "error: " + parsed.error;
    if (parsed.kind == ParsedLine::Kind::kNothing) return "(nothing)";
    // A new recorder for each line, so its calls list holds only what this line made.
    RecordingControl control;
    const CallResult r = parsed.call.Apply(&control);
    // A line that makes no call, or more than one, yields text that matches no expected string, so
    // the case fails visibly.
    if (control.calls.size() != 1) return "made " + std::to_string(control.calls.size()) + " calls";
    // The " -> output" part is added only when the call produced output, so setters read as the
    // bare call.
    return control.calls[0] + (r.output.empty() ? "" : " -> " + r.output);
}

TEST(ControlLine, GoodLinesMakeTheirCall) {
    struct Case {
        const char* line;
        const char* made;
    };
    // Each line is control-language text written as a C++ literal, and the expected string is the
    // recorder's rendering. For example, #FF8000 is shown as 0x000080FF, with red in the low byte;
    // 0xFFFFFFFF given for an integer becomes -1; and GetText with no size passes 1024.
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
    // Each case must match in full; the line itself is printed on failure.
    for (const Case& c : cases) EXPECT_EQ(RunLine(c.line), c.made) << c.line;
}

TEST(ControlLine, BadLinesSayWhatIsWrong) {
    struct Case {
        std::string line;
        const char* message;
    };
    // Messages are matched as substrings, so a case can check only the part that matters. The line
    // is a std::string so that the zero-byte case keeps all 15 bytes instead of ending at the
    // zero.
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
        {"SetText 2 \"" + std::string(kMaxLineBytes, 'a') + "\"", "line longer than 65536 bytes"},
        {std::string("SetText 2 \"a\0b\"", 15), "line contains a zero byte"},
    };
    for (const Case& c : cases) {
        const std::string got = RunLine(c.line);
        // The message must appear somewhere in the result, and the result must also begin with
        // "error: ", so an error text that leaked through as a call would still fail.
        EXPECT_NE(got.find(c.message), std::string::npos) << c.line << "\n  gave: " << got;
        EXPECT_EQ(got.rfind("error: ", 0), 0u) << c.line;
    }
}

// The one list of methods: every vtable slot of the interface once, in order, and each entry's
// invoker makes exactly the call of its name (a row pasted with the wrong lambda would not).
TEST(OverlayMethodTable, EachEntryCallsItsOwnMethodOnce) {
    const std::vector<MethodInfo>& methods = OverlayMethods();
    // The table must have exactly 45 entries, one per method of the interface.
    ASSERT_EQ(methods.size(), 45u);
    for (size_t i = 0; i < methods.size(); ++i) {
        const MethodInfo& m = methods[i];
        SCOPED_TRACE(m.name);
        // Entries start at slot 3, and entry i must sit at slot i + 3, so a missing, repeated or
        // reordered row shifts the slots and fails.
        EXPECT_EQ(m.slot, int(i) + 3);
        std::vector<ArgValue> args(m.args.size());
        // Every argument is given only its declared kind with default contents, so Invoke can be
        // driven without parsing any text.
        for (size_t a = 0; a < args.size(); ++a) args[a].kind = m.args[a].kind;
        RecordingControl control;
        control.result[m.slot] = S_FALSE;  // the result comes back from the slot that was called
        const CallResult r = Invoke(&control, m, args);
        ASSERT_EQ(control.calls.size(), 1u);
        // The recorded call's name, the text before '(', must equal the entry's name.
        EXPECT_EQ(control.calls[0].substr(0, control.calls[0].find('(')), m.name);
        EXPECT_EQ(r.result, S_FALSE);
    }
}

TEST(ControlLine, FrameIsKeptOnlyWhenTheLineGivesOne) {
    EXPECT_EQ(ParseLine("@42 ClearDrawing").call.frame, 42);
    // Frame 0 is kept as a value, which the optional distinguishes from a line with no frame.
    EXPECT_EQ(ParseLine("@0 ClearDrawing").call.frame, 0);
    EXPECT_FALSE(ParseLine("ClearDrawing").call.frame.has_value());
    // A line whose frame does not parse yields no method, so no half-built call can be applied.
    EXPECT_FALSE(ParseLine("@x ClearDrawing").call.method);  // an error carries no half call
}

// A parsed call outlives its line: nothing of it points into the text it came from.
TEST(ControlCall, OutlivesTheTextItCameFrom) {
    ParsedLine parsed;
    {
        std::string line = "SetTextFont 2 \"DejaVu Sans\" 20 bold";
        parsed = ParseLine(line);
        // The text is overwritten with 'x' before the string goes out of scope, so a call still
        // pointing into it would show x's rather than the face name.
        line.assign(line.size(), 'x');
    }
    ASSERT_EQ(parsed.kind, ParsedLine::Kind::kCall);
    RecordingControl control;
    parsed.call.Apply(&control);
    ASSERT_EQ(control.calls.size(), 1u);
    EXPECT_NE(control.calls[0].find("face=\"DejaVu Sans\""), std::string::npos) << control.calls[0];
}

TEST(ControlCall, ResultsInTheLanguagesWords) {
    struct Case {
        const char* line;
        HRESULT result;
        const char* said;
    };
    // S_OK with no output formats as an empty string. S_FALSE is reported as 1 with "(argument
    // rejected)", and E_FAIL is printed as its signed decimal value.
    const Case cases[] = {
        {"SetTextAlign 2 1", S_OK, ""},
        {"SetTextBackColor 0 0", S_FALSE, "SetTextBackColor returned 1 (argument rejected)"},
        {"SetTextBackColor 0 0", E_FAIL, "SetTextBackColor returned -2147467259"},
        {"GetTextAlign 2", S_OK, "GetTextAlign -> 1"},
        {"GetTextForeColor 2", S_FALSE, "GetTextForeColor returned 1 (argument rejected)"},
        {"GetCaptionPosition", S_OK, "GetCaptionPosition -> 100 0"},
        {"GetText 2 6", S_OK, "GetText -> \"Hello,\""},
    };
    for (const Case& c : cases) {
        const ParsedLine parsed = ParseLine(c.line);
        ASSERT_EQ(parsed.kind, ParsedLine::Kind::kCall) << c.line;
        RecordingControl control;
        // The result is set at the parsed method's slot, so it reaches the call the line makes.
        control.result[parsed.call.method->slot] = c.result;
        EXPECT_EQ(FormatResult(parsed.call, parsed.call.Apply(&control)), c.said) << c.line;
    }
}

// Uses EXPECT rather than ASSERT, because gtest's ASSERT needs a function that returns void; a bad
// line is reported and its call is still moved out.
ControlCall Call(const char* line) {
    ParsedLine parsed = ParseLine(line);
    EXPECT_EQ(parsed.kind, ParsedLine::Kind::kCall) << line;
    return std::move(parsed.call);
}

TEST(CallQueue, MakesDueCallsInPostingOrderAndKeepsLaterFramesWaiting) {
    CallQueue queue;
    std::vector<std::string> answers;
    const auto answer = [&](const ControlCall& call, const CallResult& r) {
        answers.push_back(FormatResult(call, r));
    };
    queue.Post(Call("@5 ShowDrawing true"), answer);
    queue.Post(Call("GetTextAlign 2"), answer);
    queue.Post(Call("@2 ClearDrawing"));
    queue.Post(Call("SetTextAlign 2 0"), answer);
    RecordingControl control;

    // At frame 0 only the two calls with no frame are due; they are made in posting order, and the
    // calls for frames 5 and 2 stay queued.
    EXPECT_EQ(queue.ApplyDue(0, &control), 2u);
    EXPECT_EQ(control.calls,
              (std::vector<std::string>{"GetTextAlign(2, ptr)", "SetTextAlign(2, 0)"}));
    // Only calls posted with a completion add an answer; SetTextAlign returns S_OK with no output,
    // so its answer is empty.
    EXPECT_EQ(answers, (std::vector<std::string>{"GetTextAlign -> 1", ""}));
    EXPECT_EQ(queue.Pending(), 2u);

    // A frame past a call's frame still makes it, once.
    EXPECT_EQ(queue.ApplyDue(3, &control), 1u);
    // The frame-2 call was removed when it was made, so a second pass at frame 3 finds nothing
    // due.
    EXPECT_EQ(queue.ApplyDue(3, &control), 0u);
    EXPECT_EQ(control.calls.back(), "ClearDrawing()");

    // Calls whose frame never comes are handed back unmade.
    const std::vector<CallQueue::Posted> left = queue.TakePending();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_STREQ(left[0].call.method->name, "ShowDrawing");
    EXPECT_EQ(queue.Pending(), 0u);
    EXPECT_EQ(queue.ApplyDue(9, &control), 0u);
}

// Lines parsed and posted on other threads while the streaming thread applies between frames:
// every call is made exactly once, each poster's calls in its own order, and a completion runs on
// the applying thread.
TEST(CallQueue, PostersAndTheApplyingThreadShareIt) {
    constexpr int kPosters = 4, kCallsEach = 500;
    CallQueue queue;
    RecordingControl control;  // touched by the applying thread only
    // Counts finished posts, so the applying loop stops only once every poster is done and the
    // queue is empty.
    std::atomic<int> posted{0};
    std::vector<std::thread> posters;
    for (int p = 0; p < kPosters; ++p) {
        posters.emplace_back([&, p] {
            for (int i = 0; i < kCallsEach; ++i) {
                queue.Post(Call(
                    ("SetTickerSpeed " + std::to_string(p) + " " + std::to_string(i)).c_str()));
                ++posted;
            }
        });
    }
    const std::thread::id applier = std::this_thread::get_id();
    bool completionsOnApplier = true;
    size_t made = 0;
    // Each pass is one frame. The loop runs while posts are outstanding or calls are still queued,
    // so no call is left behind.
    for (int64_t frame = 0; posted < kPosters * kCallsEach || queue.Pending() > 0; ++frame) {
        // Each frame also posts a call whose completion records whether it ran on this thread;
        // these ClearDrawing calls are counted in `made` and skipped by the tally below.
        queue.Post(Call("ClearDrawing"), [&](const ControlCall&, const CallResult&) {
            completionsOnApplier &= std::this_thread::get_id() == applier;
        });
        made += queue.ApplyDue(frame, &control);
    }
    // The loop ends only after all 2000 posts are counted, so each poster has finished its last
    // Post before the join.
    for (std::thread& t : posters) t.join();
    EXPECT_TRUE(completionsOnApplier);
    std::vector<int> next(kPosters, 0);
    size_t speeds = 0;
    for (const std::string& c : control.calls) {
        int index = 0, speed = 0;
        // Only SetTickerSpeed calls are tallied; the ClearDrawing calls fail the sscanf pattern
        // and are skipped.
        if (std::sscanf(c.c_str(), "SetTickerSpeed(%d, %d)", &index, &speed) != 2) continue;
        ++speeds;
        // Each poster posted speeds 0, 1, 2, … to its own index, so every speed must be the next
        // one expected for that index; a reorder, duplicate or gap fails here.
        EXPECT_EQ(speed, next[size_t(index)]++) << c;
    }
    // 4 posters × 500 calls: exactly 2000 speeds must have been made.
    EXPECT_EQ(speeds, size_t(kPosters * kCallsEach));
    // The counts ApplyDue returned must add up to the number of calls the recorder saw.
    EXPECT_EQ(made, control.calls.size());
}

}  // namespace
}  // namespace qxcontrol
