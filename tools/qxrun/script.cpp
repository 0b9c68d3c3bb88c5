/*
 * Turns control-script text and shortcut options into lists of ScriptCall ordered by frame.
 * ParseScriptFile reads the file or standard input through InputStream, checking line and size
 * limits as it goes. ParseScript then splits the text into lines and hands each to
 * qxcontrol::ParseLine, collecting calls and per-line errors. The shortcut builders parse fixed
 * template lines the same way, then put the user's text or path into the first call's string
 * argument after parsing. MergeCalls and SortByFrame keep every list in stable frame order, so
 * calls at one frame run in the order they were written or appended.
 */
#include "tools/qxrun/script.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>

#include "control/line_parser.h"
#include "tools/qxrun/stream_io.h"

namespace qxrun {
namespace {

void SortByFrame(std::vector<ScriptCall>* calls) {
    // stable_sort keeps equal frames in their existing order. Two @10 lines stay in file order,
    // and shortcut calls merged later run after the script's own frame-0 calls.
    std::stable_sort(calls->begin(), calls->end(),
                     [](const ScriptCall& a, const ScriptCall& b) { return a.frame < b.frame; });
}

// A shortcut's calls: fixed lines, each parsed as a script line is, at frame 0.
std::vector<ScriptCall> ShortcutCalls(const char* option, const std::vector<std::string>& lines) {
    std::vector<ScriptCall> calls;
    for (const std::string& line : lines) {
        // Only the parsed call is kept. frame and line stay 0, so these calls run before the first
        // frame and CallPlace shows just the option name.
        qxcontrol::ParsedLine parsed = qxcontrol::ParseLine(line);
        ScriptCall call;
        call.source = option;
        call.call = std::move(parsed.call);
        calls.push_back(std::move(call));
    }
    return calls;
}

std::string FontLine(int index, int frameHeight, int divisor) {
    // Font height is the frame height divided by the divisor, but at least 12. At 1080 lines this
    // gives 90 for the caption and 77 for the ticker; at 120 lines the caption's 10 is raised to
    // 12.
    const int height = std::max(12, frameHeight / divisor);
    return "SetTextFont " + std::to_string(index) + " \"DejaVu Sans\" " + std::to_string(height) +
           " bold charset=0 quality=antialiased";
}

// The first call's string argument (the text or the path) set to `value` as given, so no line
// length applies to it.
std::vector<ScriptCall> WithString(std::vector<ScriptCall> calls, const std::string& value) {
    // Each template's first line is "Method index \"\"", so args[1] is its empty string. calls
    // must be non-empty and its first call must have at least two arguments.
    calls.front().call.args[1].s = value;
    return calls;
}

}  // namespace

std::string CallPlace(const ScriptCall& call) {
    return call.line > 0 ? call.source + ":" + std::to_string(call.line) : call.source;
}

ParsedScript ParseScript(std::string_view text, const std::string& source) {
    ParsedScript parsed;
    int lineNumber = 0;
    while (!text.empty()) {
        // The last line needs no newline: find returns npos, substr takes the rest and
        // remove_prefix empties text. A trailing '\n' adds no extra empty line, so "a\nb" and
        // "a\nb\n" both give two lines.
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        ++lineNumber;
        qxcontrol::ParsedLine one = qxcontrol::ParseLine(line);
        // Other kinds, such as blank or comment lines, add nothing but still advance lineNumber.
        if (one.kind == qxcontrol::ParsedLine::Kind::kError) {
            parsed.errors.push_back(source + ":" + std::to_string(lineNumber) + ": " + one.error);
        } else if (one.kind == qxcontrol::ParsedLine::Kind::kCall) {
            ScriptCall call;
            // A line without @FRAME runs at frame 0.
            call.frame = one.call.frame.value_or(0);
            call.source = source;
            call.line = lineNumber;
            call.call = std::move(one.call);
            parsed.calls.push_back(std::move(call));
        }
    }
    SortByFrame(&parsed.calls);
    return parsed;
}

ParsedScript ParseScriptFile(const std::string& path, int wakeFd) {
    ParsedScript failed;
    // Opening a FIFO waits for its writer; a signal ends the wait (no SA_RESTART) with EINTR.
    const int fd = path == "-" ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // errno is read right after open, before anything can change it.
        failed.errors.push_back(path + (errno == EINTR ? ": interrupted"
                                                       : ": cannot open the script: " +
                                                             std::string(std::strerror(errno))));
        return failed;
    }
    InputStream in(fd, path, fd != STDIN_FILENO);
    // When wakeFd becomes readable, a waiting read stops and the stream reports Interrupted. With
    // -1, both slots are unused and reads are plain.
    in.SetWakeDescriptors(wakeFd, -1);
    // Read with limits checked on the way, so an endless input (/dev/zero, a pipe that never
    // ends) stops at once instead of growing memory.
    std::string text;
    std::string error;
    // lineStart is the offset in text where the current unfinished line begins; lines is its
    // 1-based number, used in messages.
    size_t lineStart = 0;
    int lines = 1;
    char chunk[65536];
    for (;;) {
        const size_t got = in.Read(chunk, sizeof chunk);
        if (in.Interrupted()) {
            error = path + ": interrupted";
            break;
        }
        if (const std::string bad = in.ReadError(); !bad.empty()) {
            error = path + ": cannot read the script: " + bad;
            break;
        }
        for (size_t i = 0; i < got; ++i) {
            if (chunk[i] == '\n') {
                // The chunk is not yet appended, so text.size() + i + 1 is the offset just after
                // this newline once it is.
                lineStart = text.size() + i + 1;
                ++lines;
            }
        }
        text.append(chunk, got);
        // Measures the unfinished line from lineStart to the end of the text read so far, so an
        // overlong line fails even before its newline arrives.
        if (text.size() - lineStart > qxcontrol::kMaxLineBytes) {
            error = path + ":" + std::to_string(lines) + ": line longer than " +
                    std::to_string(qxcontrol::kMaxLineBytes) + " bytes";
            break;
        }
        if (text.size() > kMaxScriptBytes) {
            error = path + ": larger than " + std::to_string(kMaxScriptBytes >> 20) +
                    " MiB; is it a script?";
            break;
        }
        // InputStream::Read keeps reading until the request is filled or a read returns nothing.
        // After the error checks above, a short count therefore means end of file.
        if (got < sizeof chunk) break;  // the end of the file
    }
    if (!error.empty()) {
        failed.errors.push_back(error);
        return failed;
    }
    return ParseScript(text, path);
}

void MergeCalls(std::vector<ScriptCall>* calls, std::vector<ScriptCall> more) {
    calls->insert(calls->end(), std::make_move_iterator(more.begin()),
                  std::make_move_iterator(more.end()));
    SortByFrame(calls);
}

std::vector<ScriptCall> CaptionCalls(const std::string& text, int frameHeight) {
    // The caption uses text slot 2 with a font of frameHeight / 12, white with a black outline.
    return WithString(
        ShortcutCalls("--caption",
                      {"SetText 2 \"\"", FontLine(2, frameHeight, 12), "SetTextForeColor 2 white",
                       "SetTextOutlineColor 2 black", "RenderText 2 true"}),
        text);
}

std::vector<ScriptCall> TickerCalls(const std::string& text, int frameHeight) {
    // The ticker uses text slot 0 with a font of frameHeight / 14, yellow on #202020.
    return WithString(
        ShortcutCalls("--ticker",
                      {"SetText 0 \"\"", FontLine(0, frameHeight, 14), "SetTextForeColor 0 yellow",
                       "SetTextBackColor 0 #202020", "SetTickerRepeat 0 0", "RenderText 0 true"}),
        text);
}

std::vector<ScriptCall> ImageCalls(const std::string& path) {
    // The image goes to image slot 0 at position 100, 100.
    return WithString(
        ShortcutCalls("--image",
                      {"LoadImageFile 0 \"\"", "SetImagePosition 0 100 100", "RenderImage 0 true"}),
        path);
}

}  // namespace qxrun
