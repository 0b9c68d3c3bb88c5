// The control script: one IOverlayControl call a line, "@FRAME Method args...", '#' comments and
// blank lines. A line without "@FRAME" runs before the first frame (frame 0).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tools/qxrun/overlay_methods.h"

namespace qxrun {

struct ScriptCall {
    int64_t frame = 0;
    std::string source;  // file name or option the line came from
    int line = 0;
    const MethodInfo* method = nullptr;
    std::vector<ArgValue> args;
};

struct ParsedScript {
    std::vector<ScriptCall> calls;    // sorted by frame; lines of one frame keep their order
    std::vector<std::string> errors;  // "source:line: what is wrong", one per bad line
};

// Longest script line accepted, and the largest script file.
inline constexpr size_t kMaxScriptLine = 65536;
inline constexpr size_t kMaxScriptBytes = size_t{16} << 20;

// Parses a whole script; every bad line yields one error and the others still parse.
ParsedScript ParseScript(std::string_view text, const std::string& source);
// Reads and parses a script file ("-" for standard input); a file above kMaxScriptBytes or with
// a line above kMaxScriptLine stops the reading with one error.
ParsedScript ParseScriptFile(const std::string& path);
// Parses one line; "" or what is wrong (without the source and line). `call` gets no source.
// Sets *isCall to false for blank and comment lines.
std::string ParseScriptLine(std::string_view line, ScriptCall* call, bool* isCall);

// Appends `more` to `calls` and restores the stable frame order.
void MergeCalls(std::vector<ScriptCall>* calls, std::vector<ScriptCall> more);

// Script lines for the shortcut options; frameHeight sizes the fonts.
std::string CaptionScript(const std::string& text, int frameHeight);
std::string TickerScript(const std::string& text, int frameHeight);
std::string ImageScript(const std::string& path);

}  // namespace qxrun
