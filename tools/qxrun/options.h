// qxrun's command line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/qxrun/video_format.h"

namespace qxrun {

enum class InputKind { kNone, kY4m, kRawYuy2, kPattern };
enum class OutputKind { kNone, kY4m, kRawYuy2 };

// A --caption, --ticker or --image option, kept in command-line order.
struct Shortcut {
    enum Kind { kCaption, kTicker, kImage } kind;
    std::string value;
};

struct Options {
    InputKind inputKind = InputKind::kNone;
    std::string input;          // file or "-" (Y4M and raw)
    std::string pattern;        // pattern name
    int width = 0, height = 0;  // --size (raw input, patterns)
    std::optional<Rational> fps;
    std::optional<int64_t> frames;  // at most this many frames
    OutputKind outputKind = OutputKind::kNone;
    std::string output;
    std::string pngDir;
    int every = 25;
    std::string script;
    std::string module;
    std::vector<Shortcut> shortcuts;
    bool help = false;
    bool quiet = false;
    bool demo = false;  // no arguments: the built-in demo
};

// Size of patterns when --size is not given, and their length without --frames.
inline constexpr int kDefaultPatternWidth = 640;
inline constexpr int kDefaultPatternHeight = 360;
inline constexpr int64_t kDefaultPatternFrames = 250;

// Parses argv[1..]; "" or a message saying which option is wrong and why.
std::string ParseOptions(const std::vector<std::string>& args, Options* options);
std::string HelpText();

// "25", "30000/1001", "30000:1001" or "29.97"; false when it is no positive rate.
bool ParseFrameRate(const std::string& text, Rational* rate);
// "720x576"; "" or what is wrong.
std::string ParseSize(const std::string& text, int* width, int* height);

}  // namespace qxrun
