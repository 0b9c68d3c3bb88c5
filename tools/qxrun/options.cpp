#include "tools/qxrun/options.h"

#include <algorithm>
#include <cctype>
#include <numeric>

#include "tools/qxrun/script_values.h"
#include "tools/qxrun/test_pattern.h"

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

const std::vector<std::string> kOptionNames = {
    "--input",  "--size",   "--fps",     "--pattern", "--frames", "--output", "--png",  "--every",
    "--script", "--module", "--caption", "--ticker",  "--image",  "--help",   "--quiet"};

}  // namespace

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
    const std::string bad = CheckYuy2Size(int(w), int(h));
    if (!bad.empty()) return bad;
    *width = int(w);
    *height = int(h);
    return "";
}

std::string ParseOptions(const std::vector<std::string>& args, Options* options) {
    Options o;
    if (args.empty()) {
        o.demo = true;
        *options = o;
        return "";
    }
    bool sizeGiven = false, everyGiven = false;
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
        if (name == "--help" || name == "-h") {
            o.help = true;
            continue;
        }
        if (name == "--quiet" || name == "-q") {
            o.quiet = true;
            continue;
        }
        if (std::find(kOptionNames.begin(), kOptionNames.end(), name) == kOptionNames.end()) {
            if (name.rfind("-", 0) != 0) return "unexpected argument \"" + name + "\" (see --help)";
            const std::string close = ClosestName(name, kOptionNames);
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
            o.output = value;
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
        } else if (name == "--caption") {
            o.shortcuts.push_back({Shortcut::kCaption, value});
        } else if (name == "--ticker") {
            o.shortcuts.push_back({Shortcut::kTicker, value});
        } else if (name == "--image") {
            o.shortcuts.push_back({Shortcut::kImage, value});
        }
    }
    if (o.help) {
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
        if (IsRawName(o.input) || (o.input == "-" && sizeGiven)) {
            if (!sizeGiven) return "raw YUY2 input " + o.input + " needs --size WxH";
            o.inputKind = InputKind::kRawYuy2;
        } else if (EndsWith(o.input, ".y4m") || o.input == "-") {
            if (sizeGiven)
                return "--size is for raw input and patterns; a Y4M stream carries its own size";
            if (o.fps)
                return "--fps is for raw input and patterns; a Y4M stream carries its own frame "
                       "rate";
            o.inputKind = InputKind::kY4m;
        } else {
            return "cannot tell the format of input \"" + o.input +
                   "\" (name it .y4m for Y4M or .yuv for raw YUY2)";
        }
    } else {
        return "no input: give --input FILE or --pattern NAME (see --help)";
    }

    if (!o.output.empty()) {
        if (IsRawName(o.output)) {
            o.outputKind = OutputKind::kRawYuy2;
        } else if (EndsWith(o.output, ".y4m") || o.output == "-") {
            o.outputKind = OutputKind::kY4m;
        } else {
            return "cannot tell the format of output \"" + o.output +
                   "\" (name it .y4m for Y4M or .yuv for raw YUY2)";
        }
    }
    if (everyGiven && o.pngDir.empty()) return "--every applies to --png snapshots; give --png DIR";
    *options = o;
    return "";
}

std::string HelpText() {
    std::string patterns;
    for (const auto& n : TestPattern::Names()) patterns += (patterns.empty() ? "" : ", ") + n;
    return "Usage: qxrun [options]\n"
           "Runs video through the TORVEN QX Filter and drives its overlays from a script.\n"
           "With no options, runs a demo of every layer into ./qxrun-demo/.\n"
           "\n"
           "Input (one of):\n"
           "  --input FILE.y4m         Y4M, 8-bit 4:2:2 (C422); - reads standard input\n"
           "  --input FILE.yuv --size WxH [--fps N]\n"
           "                           raw YUY2 frames (default 25 fps); - with --size reads "
           "stdin\n"
           "  --pattern NAME [--size WxH] [--fps N]\n"
           "                           moving test pattern: " +
           patterns +
           "\n"
           "                           (default 640x360, 250 frames)\n"
           "  --frames N               stop after N frames\n"
           "\n"
           "Output:\n"
           "  --output FILE.y4m|FILE.yuv   Y4M 4:2:2 (keeps frame rate and aspect) or raw YUY2;\n"
           "                           - writes Y4M to standard output\n"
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
           "\n"
           "Other:\n"
           "  --quiet                  no progress display\n"
           "  --help                   this text\n"
           "\n"
           "Options take their value as the next argument or after '=' (--fps=25).\n"
           "See docs/qxrun.md for the script syntax.\n"
           "\n"
           "Exit status:\n"
           "  0    done\n"
           "  1    bad command line\n"
           "  2    the script is missing or has bad lines (nothing was run)\n"
           "  3    input missing, unreadable or malformed (frames before the fault are written)\n"
           "  4    an output file or snapshot cannot be written\n"
           "  5    the filter module cannot be loaded or cannot create the filter\n"
           "  6    the filter cannot be connected, or streaming failed\n"
           "  130  interrupted (frames processed until then are written)\n";
}

}  // namespace qxrun
