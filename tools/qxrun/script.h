// The control script: a file of control-language lines, "@FRAME Method args...", '#' comments
// and blank lines. A line without "@FRAME" runs before the first frame (frame 0). The lines
// themselves are the control library's (control/line_parser.h); this is the file around them and
// the lines the shortcut options stand for.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "control/control_call.h"

namespace qxrun {

struct ScriptCall {
    int64_t frame = 0;
    std::string source;  // file name or the option the call came from
    int line = 0;        // 0 for the calls of a shortcut option, which has no lines
    qxcontrol::ControlCall call;
};

// "demo.qx:12" or "--caption": where a call came from, for messages.
std::string CallPlace(const ScriptCall& call);

struct ParsedScript {
    std::vector<ScriptCall> calls;    // sorted by frame; lines of one frame keep their order
    std::vector<std::string> errors;  // "source:line: what is wrong", one per bad line
};

// The largest script file.
inline constexpr size_t kMaxScriptBytes = size_t{16} << 20;

// Parses a whole script; every bad line yields one error and the others still parse.
ParsedScript ParseScript(std::string_view text, const std::string& source);
// Reads and parses a script file ("-" for standard input); a file above kMaxScriptBytes or with
// a line above qxcontrol::kMaxLineBytes stops the reading with one error. `interrupted` ends a
// wait for the file (a FIFO without a writer) early, with the error "interrupted".
ParsedScript ParseScriptFile(const std::string& path, int wakeFd = -1);

// Appends `more` to `calls` and restores the stable frame order.
void MergeCalls(std::vector<ScriptCall>* calls, std::vector<ScriptCall> more);

// The calls of the shortcut options, at frame 0, their source the option; frameHeight sizes the
// fonts. The text or path goes to the filter as given, whatever its length.
std::vector<ScriptCall> CaptionCalls(const std::string& text, int frameHeight);
std::vector<ScriptCall> TickerCalls(const std::string& text, int frameHeight);
std::vector<ScriptCall> ImageCalls(const std::string& path);

}  // namespace qxrun
