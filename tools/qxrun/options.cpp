#include "tools/qxrun/options.h"

#include <algorithm>
#include <cctype>
#include <numeric>

#include "control/argument_forms.h"
#include "tools/qxrun/test_pattern.h"
#include "tools/qxrun/y4m_writer.h"

namespace qxrun {
namespace {

bool EndsWith(const std::string& s, const std::string& suffix) {
    if (s.size() < suffix.size()) return false;
    std::string tail = s.substr(s.size() - suffix.size());
    std::transform(tail.begin(), tail.end(), tail.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    return tail == suffix;
}

bool IsRawName(const std::string& path) {
    return EndsWith(path, ".yuv") || EndsWith(path, ".yuy2") || EndsWith(path, ".raw");
}

// A whole-token decimal number of at most 15 digits.
bool ParseCount(const std::string& text, int64_t* value) {
    if (text.empty() || text.size() > 15) return false;
    if (!std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return false;
    }
    *value = std::stoll(text);
    return true;
}

// Options that take a value.
const std::vector<std::string> kOptionNames = {
    "--input", "--size",   "--fps",           "--pattern", "--frames",  "--output",
    "--png",   "--every",  "--script",        "--module",  "--caption", "--ticker",
    "--image", "--format", "--output-chroma", "--seed"};
// Options without a value (--demo takes an optional one).
const std::vector<std::string> kFlagNames = {"--help",      "--quiet",        "--version",
                                             "--overwrite", "--no-overwrite", "--demo"};

}  // namespace

bool IsStreamName(const std::string& path) {
    return path == "-" || path.rfind("/dev/", 0) == 0 || path.rfind("/proc/self/fd/", 0) == 0;
}

bool ParseFrameRate(const std::string& text, Rational* rate) {
    const size_t sep = text.find_first_of("/:");
    int64_t num = 0, den = 1;
    if (sep != std::string::npos) {
        if (!ParseCount(text.substr(0, sep), &num) || !ParseCount(text.substr(sep + 1), &den)) {
            return false;
        }
    } else {
        const size_t dot = text.find('.');
        if (dot == std::string::npos) {
            if (!ParseCount(text, &num)) return false;
        } else {
            const std::string whole = text.substr(0, dot), frac = text.substr(dot + 1);
            if (frac.empty() || frac.size() > 6 || whole.size() > 9) return false;
            int64_t w = 0, f = 0;
            if (!(whole.empty() || ParseCount(whole, &w)) || !ParseCount(frac, &f)) return false;
            den = 1;
            for (size_t i = 0; i < frac.size(); ++i) den *= 10;
            num = w * den + f;
        }
    }
    if (num <= 0 || den <= 0 || num > 0x7FFFFFFF || den > 0x7FFFFFFF) return false;
    const int64_t g = std::gcd(num, den);
    *rate = {num / g, den / g};
    return true;
}

std::string ParseSize(const std::string& text, int* width, int* height) {
    const size_t x = text.find_first_of("xX");
    int64_t w = 0, h = 0;
    if (x == std::string::npos || !ParseCount(text.substr(0, x), &w) ||
        !ParseCount(text.substr(x + 1), &h)) {
        return "\"" + text + "\" is not a size like 720x576";
    }
    if (w > kMaxSide || h > kMaxSide) {
        return "\"" + text + "\" is larger than " + std::to_string(kMaxSide) + " pixels a side";
    }
    if (w == 0 || h == 0) return "\"" + text + "\" is not positive";
    if (w % 2 != 0) return "width " + std::to_string(w) + " is odd; YUY2 needs an even width";
    *width = int(w);
    *height = int(h);
    return "";
}

std::string ParseOptions(const std::vector<std::string>& args, Options* options) {
    Options o;
    if (args.empty()) {
        o.usage = true;
        *options = o;
        return "";
    }
    bool sizeGiven = false, everyGiven = false;
    std::string format;
    for (size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::optional<std::string> inlineValue;
        if (name.rfind("--", 0) == 0) {
            const size_t eq = name.find('=');
            if (eq != std::string::npos) {
                inlineValue = name.substr(eq + 1);
                name = name.substr(0, eq);
            }
        }
        if (name == "-i") name = "--input";
        if (name == "-o") name = "--output";
        if (name == "-h") name = "--help";
        if (name == "-q") name = "--quiet";
        if (name == "-y") name = "--overwrite";
        if (name == "-n") name = "--no-overwrite";
        if (inlineValue && name != "--demo" &&
            std::find(kFlagNames.begin(), kFlagNames.end(), name) != kFlagNames.end()) {
            return name + " takes no value";
        }
        if (name == "--help") {
            o.help = true;
            continue;
        }
        if (name == "--version") {
            o.version = true;
            continue;
        }
        if (name == "--quiet") {
            o.quiet = true;
            continue;
        }
        if (name == "--overwrite" || name == "--no-overwrite") {
            o.overwrite = name == "--overwrite" ? Overwrite::kYes : Overwrite::kNo;
            continue;
        }
        if (name == "--demo") {
            o.demo = true;
            if (inlineValue) {
                o.demoDir = *inlineValue;
            } else if (i + 1 < args.size() && args[i + 1].rfind("-", 0) != 0) {
                o.demoDir = args[++i];
            }
            if (o.demoDir.empty()) return "--demo needs a folder name when given one";
            continue;
        }
        if (std::find(kOptionNames.begin(), kOptionNames.end(), name) == kOptionNames.end()) {
            if (name.rfind("-", 0) != 0) return "unexpected argument \"" + name + "\" (see --help)";
            std::vector<std::string> known = kOptionNames;
            known.insert(known.end(), kFlagNames.begin(), kFlagNames.end());
            const std::string close = qxcontrol::ClosestName(name, known);
            return "unknown option " + name +
                   (close.empty() ? "" : " (did you mean " + close + "?)");
        }
        std::string value;
        if (inlineValue) {
            value = *inlineValue;
        } else {
            if (i + 1 >= args.size()) return name + " needs a value (see --help)";
            value = args[++i];
        }
        if (name == "--input") {
            if (value.empty()) return "--input needs a file name, or - for standard input";
            o.input = value;
        } else if (name == "--pattern") {
            o.pattern = value;
        } else if (name == "--size") {
            const std::string bad = ParseSize(value, &o.width, &o.height);
            if (!bad.empty()) return "--size: " + bad;
            sizeGiven = true;
        } else if (name == "--fps") {
            Rational rate;
            if (!ParseFrameRate(value, &rate)) {
                return "--fps: \"" + value +
                       "\" is not a positive frame rate like 25, 29.97 or 30000/1001";
            }
            o.fps = rate;
        } else if (name == "--frames") {
            int64_t n = 0;
            if (!ParseCount(value, &n) || n < 1)
                return "--frames: \"" + value + "\" is not a frame count of 1 or more";
            o.frames = n;
        } else if (name == "--output") {
            if (value.empty()) return "--output needs a file name, or - for standard output";
            o.output = value;
        } else if (name == "--format") {
            if (value != "y4m" && value != "yuv")
                return "--format: \"" + value + "\" is no output format (y4m or yuv)";
            format = value;
        } else if (name == "--output-chroma") {
            Chroma chroma;
            if (!ParseChromaName(value, &chroma))
                return "--output-chroma: \"" + value + "\" is no layout (420, 422, 444 or mono)";
            o.outputChroma = chroma;
        } else if (name == "--png") {
            if (value.empty()) return "--png needs a folder";
            o.pngDir = value;
        } else if (name == "--every") {
            int64_t n = 0;
            if (!ParseCount(value, &n) || n < 1 || n > 0x7FFFFFFF) {
                return "--every: \"" + value + "\" is not a frame interval of 1 or more";
            }
            o.every = int(n);
            everyGiven = true;
        } else if (name == "--script") {
            o.script = value;
        } else if (name == "--module") {
            o.module = value;
        } else if (name == "--seed") {
            int64_t n = 0;
            if (!ParseCount(value, &n) || n > 0xFFFFFFFF)
                return "--seed: \"" + value + "\" is not a seed in 0..4294967295";
            o.seed = static_cast<uint32_t>(n);
        } else if (name == "--caption") {
            o.shortcuts.push_back({Shortcut::kCaption, value});
        } else if (name == "--ticker") {
            o.shortcuts.push_back({Shortcut::kTicker, value});
        } else if (name == "--image") {
            o.shortcuts.push_back({Shortcut::kImage, value});
        }
    }
    if (o.help || o.version) {
        *options = o;
        return "";
    }
    if (o.demo) {
        // The demo makes its own input, script and outputs.
        if (!o.input.empty() || !o.pattern.empty() || !o.output.empty() || !o.script.empty() ||
            !o.pngDir.empty() || !o.shortcuts.empty()) {
            return "--demo makes its own input and outputs; give only --module or --quiet with it";
        }
        *options = o;
        return "";
    }

    if (!o.input.empty() && !o.pattern.empty()) return "give either --input or --pattern, not both";
    if (!o.pattern.empty()) {
        const auto& names = TestPattern::Names();
        if (std::find(names.begin(), names.end(), o.pattern) == names.end()) {
            std::string known;
            for (const auto& n : names) known += (known.empty() ? "" : ", ") + n;
            return "--pattern: unknown pattern \"" + o.pattern + "\" (known: " + known + ")";
        }
        o.inputKind = InputKind::kPattern;
        if (!sizeGiven) {
            o.width = kDefaultPatternWidth;
            o.height = kDefaultPatternHeight;
        }
        if (!o.frames) o.frames = kDefaultPatternFrames;
    } else if (!o.input.empty()) {
        if (EndsWith(o.input, ".y4m") && sizeGiven)
            return "--size is for raw input and patterns; a Y4M stream carries its own size";
        if (IsRawName(o.input) || sizeGiven) {
            if (!sizeGiven) return "raw YUY2 input " + o.input + " needs --size WxH";
            o.inputKind = InputKind::kRawYuy2;
        } else {
            // Any other input is Y4M when its first bytes say so (checked when it is opened).
            if (o.fps)
                return "--fps is for raw input and patterns; a Y4M stream carries its own frame "
                       "rate";
            o.inputKind = InputKind::kY4m;
        }
    } else {
        return "no input: give --input FILE or --pattern NAME (see --help)";
    }

    if (!o.output.empty()) {
        if (format == "yuv" || (format.empty() && IsRawName(o.output))) {
            o.outputKind = OutputKind::kRawYuy2;
        } else if (!format.empty() || EndsWith(o.output, ".y4m") || IsStreamName(o.output)) {
            o.outputKind = OutputKind::kY4m;
        } else {
            return "cannot tell the format of output \"" + o.output +
                   "\" (name it .y4m or .yuv, or give --format y4m|yuv; for other formats, "
                   "pipe Y4M to ffmpeg: -o - | ffmpeg -i - " +
                   o.output + ")";
        }
    } else if (!format.empty()) {
        return "--format applies to --output; give --output FILE";
    }
    if (o.outputChroma && o.outputKind != OutputKind::kY4m)
        return "--output-chroma applies to Y4M output; raw output is YUY2 (4:2:2)";
    if (everyGiven && o.pngDir.empty()) return "--every applies to --png snapshots; give --png DIR";
    *options = o;
    return "";
}

std::string UsageText() {
    return "Usage: qxrun -i INPUT [-o OUTPUT] [--script FILE] [options]\n"
           "       qxrun --pattern NAME [-o OUTPUT] [--caption TEXT] ...\n"
           "       qxrun --demo [DIR]\n"
           "\n"
           "Try 'qxrun --demo' to see every overlay layer (writes ./qxrun-demo/), or\n"
           "'qxrun --help' for all options. For example:\n"
           "  ffmpeg -i clip.mp4 -f yuv4mpegpipe - | qxrun -i - --caption Hello -o out.y4m\n";
}

std::string VersionText() {
    return std::string("qxrun ") + QXRUN_VERSION + " (TORVEN QX Filter host)\n";
}

std::string HelpText() {
    std::string patterns;
    for (const auto& n : TestPattern::Names()) patterns += (patterns.empty() ? "" : ", ") + n;
    return "Usage: qxrun [options]\n"
           "Runs video through the TORVEN QX Filter and drives its overlays from a script.\n"
           "\n"
           "Input (one of):\n"
           "  -i, --input FILE         Y4M, 8-bit 4:2:0, 4:2:2, 4:4:4 or mono, recognised by its\n"
           "                           content (pipes and /dev/fd/N too); - reads standard input\n"
           "  -i FILE.yuv --size WxH [--fps N]\n"
           "                           raw YUY2 frames (default 25 fps); any input with --size is\n"
           "                           raw\n"
           "  --pattern NAME [--size WxH] [--fps N]\n"
           "                           moving test pattern: " +
           patterns +
           "\n"
           "                           (default 640x360, 250 frames)\n"
           "  --frames N               stop after N frames\n"
           "  Other formats: ffmpeg -i in.mp4 -f yuv4mpegpipe - | qxrun -i - ...\n"
           "\n"
           "Output:\n"
           "  -o, --output FILE        FILE.y4m: Y4M in the input's chroma layout (keeps frame\n"
           "                           rate, aspect, interlacing, siting and X fields);\n"
           "                           FILE.yuv: raw YUY2; - (standard output), /dev/null and\n"
           "                           other devices: Y4M\n"
           "  --format y4m|yuv         the output's format whatever its name\n"
           "  --output-chroma 420|422|444|mono\n"
           "                           the Y4M output's chroma layout\n"
           "  -y, --overwrite          overwrite an existing output file\n"
           "  -n, --no-overwrite       never overwrite (without -y or -n a terminal asks)\n"
           "  --png DIR [--every N]    PNG snapshot of every Nth frame (default 25) into DIR\n"
           "\n"
           "Control:\n"
           "  --script FILE            one IOverlayControl call a line: @FRAME Method args...\n"
           "                           e.g. @0 SetText 2 \"Hello\"  /  @50 RenderText 2 true\n"
           "  --caption TEXT           show TEXT as the caption from the first frame\n"
           "  --ticker TEXT            scroll TEXT as the ticker\n"
           "  --image FILE.bmp         show a bitmap in image slot 0\n"
           "  --module PATH            load the filter from this module (default: the\n"
           "                           libqxfilter.so built with qxrun, else the registry's)\n"
           "  --seed N                 seed the spray brush (0..4294967295), so that a run with\n"
           "                           spray strokes repeats byte for byte (as QX_SEED=N does)\n"
           "\n"
           "Other:\n"
           "  --demo [DIR]             run the demo of every layer into DIR (./qxrun-demo)\n"
           "  -q, --quiet              print nothing but errors and the script's results\n"
           "  --version                the version\n"
           "  -h, --help               this text\n"
           "\n"
           "Options take their value as the next argument or after '=' (--fps=25).\n"
           "See docs/qxrun.md for the script syntax.\n"
           "\n"
           "Exit status:\n"
           "  0    done\n"
           "  1    bad command line, or an existing output not to be overwritten\n"
           "  2    the script is missing, too large or has bad lines (nothing was run)\n"
           "  3    input missing, unreadable, malformed or too large (frames before the fault\n"
           "       are written)\n"
           "  4    an output cannot be written (a full disk, a closed pipe)\n"
           "  5    the filter module cannot be loaded or cannot create the filter\n"
           "  6    the filter cannot be connected, or streaming failed\n"
           "  130  interrupted (frames processed until then are written)\n";
}

}  // namespace qxrun
