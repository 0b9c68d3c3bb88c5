// The control language, a line at a time: "[@FRAME] Method args... [# comment]". One parser for
// every host (qxrun's scripts, a live control channel, a pipeline element's command), so a line
// means the same and fails with the same words wherever it is given.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "control/control_call.h"

namespace qxcontrol {

// The longest line accepted, in bytes (without its newline).
inline constexpr size_t kMaxLineBytes = 65536;

struct ParsedLine {
    enum class Kind {
        kNothing,  // a blank or comment line
        kCall,     // `call` holds the call
        kError,    // `error` says what is wrong
    };
    Kind kind = Kind::kNothing;
    ControlCall call;
    // What is wrong, in the language's words and without a place ("unknown method \"SetTxt\" (did
    // you mean SetText?)"); a host prefixes its own ("demo.qx:4: ").
    std::string error;
};

// Parses one line (without its newline). Never throws for bad text; the parsed call owns all it
// needs.
ParsedLine ParseLine(std::string_view line);

}  // namespace qxcontrol
