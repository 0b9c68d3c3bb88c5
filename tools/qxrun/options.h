// qxrun's command line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/qxrun/live/control_address.h"
#include "tools/qxrun/live/text_file_watcher.h"
#include "tools/qxrun/video_format.h"

namespace qxrun {

// kY4m: any input that is not raw; its content must then start with the Y4M signature.
enum class InputKind { kNone, kY4m, kRawYuy2, kPattern };
enum class OutputKind { kNone, kY4m, kRawYuy2 };
// What to do with an output file that exists: ask on a terminal (refuse elsewhere), overwrite
// (-y), never overwrite (-n).
enum class Overwrite { kAsk, kYes, kNo };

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
    std::optional<Chroma> outputChroma;  // --output-chroma; the input's own layout without it
    Overwrite overwrite = Overwrite::kAsk;
    std::string pngDir;
    int every = 25;
    std::string script;
    std::string module;
    std::optional<uint32_t> seed;  // --seed: the spray's seed, passed to the filter as QX_SEED
    std::vector<Shortcut> shortcuts;
    std::vector<ControlAddress> controls;   // --control: where the control server listens
    std::vector<TextFileOption> textFiles;  // --text-file INDEX=PATH
    bool realtime = false;                  // --realtime: frames at the input's rate
    std::optional<std::string> send;        // --send ADDRESS: run as a control client
    std::vector<std::string> sendLines;     // the lines after --send ADDRESS
    bool help = false;
    bool version = false;
    bool usage = false;  // no arguments: a short usage and a hint
    bool quiet = false;
    bool demo = false;  // --demo [DIR]
    std::string demoDir = "qxrun-demo";
};

// Size of patterns when --size is not given, and their length without --frames.
inline constexpr int kDefaultPatternWidth = 640;
inline constexpr int kDefaultPatternHeight = 360;
inline constexpr int64_t kDefaultPatternFrames = 250;

// Parses argv[1..]; "" or a message saying which option is wrong and why.
std::string ParseOptions(const std::vector<std::string>& args, Options* options);
std::string HelpText();
// The few lines printed when qxrun is run without arguments.
std::string UsageText();
std::string VersionText();

// Output names that tell nothing of a format but are no file to keep: standard output and the
// system's devices (/dev/null, /dev/stdout, /dev/fd/N). Y4M goes there unless --format says
// otherwise, and nothing asks before writing there: the shell's redirection has decided.
bool IsStreamName(const std::string& path);

// "25", "30000/1001", "30000:1001" or "29.97"; false when it is no positive rate.
bool ParseFrameRate(const std::string& text, Rational* rate);
// "720x576" with an even width; "" or what is wrong. Whether the filter takes a picture that
// large is for the input to check.
std::string ParseSize(const std::string& text, int* width, int* height);

}  // namespace qxrun
