/*
 * Turns qxrun's command line into Options and builds the usage, version and help texts. Every
 * option is one row of kOptionDefinitions whose setter fills a Parsing record; ParseOptions splits
 * "--name=value", finds the row, fetches the value and calls the setter, then checks how the
 * options combine: a --send client, the demo, pattern or file input, and the output's format from
 * --format or the output's name. An unknown option is compared with the table's long names for a
 * suggestion, and HelpText lays out the same table by group. Parsers return "" on success or the
 * message to print.
 */
#include "tools/qxrun/options.h"

#include <algorithm>
#include <cctype>
#include <numeric>

#include "control/argument_forms.h"
#include "tools/qxrun/test_pattern.h"
#include "tools/qxrun/y4m_writer.h"

namespace qxrun {
namespace {

// Only the tail of s is lowered, so the suffix must be given in lower case: "CLIP.Y4M" ends with
// ".y4m", but nothing ends with ".Y4M".
bool EndsWith(const std::string& s, const std::string& suffix) {
    if (s.size() < suffix.size()) return false;
    std::string tail = s.substr(s.size() - suffix.size());
    std::transform(tail.begin(), tail.end(), tail.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    return tail == suffix;
}

// Raw by extension alone; a raw-named input still needs --size, which ParseOptions checks.
bool IsRawName(const std::string& path) {
    return EndsWith(path, ".yuv") || EndsWith(path, ".yuy2") || EndsWith(path, ".raw");
}

// A whole-token decimal number of at most 15 digits.
bool ParseCount(const std::string& text, int64_t* value) {
    // Fifteen digits stay far below the int64 limit, so stoll cannot overflow; signs, spaces and
    // the empty text fail, so "+5", " 5" and "" are rejected.
    if (text.empty() || text.size() > 15) return false;
    if (!std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return false;
    }
    *value = std::stoll(text);
    return true;
}

}  // namespace

// An output named like this is a stream or a device, which ParseOptions makes Y4M; rfind(prefix,
// 0) == 0 is a prefix test.
bool IsStreamName(const std::string& path) {
    return path == "-" || path.rfind("/dev/", 0) == 0 || path.rfind("/proc/self/fd/", 0) == 0;
}

// Accepts "N/D" or "N:D", a decimal "W.F", or a whole number, and stores the reduced fraction.
// "29.97" gives den 100 and num 29*100+97 = 2997, so 2997/100; "50/2" reduces by gcd 2 to 25/1;
// "30000/1001" stays as it is.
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
            // At most 9 whole and 6 fractional digits keep num = w*10^6+f below 10^15, so nothing
            // overflows before the range check. ".5" passes (an empty whole part counts as 0),
            // "5." and "1.2345678" fail.
            if (frac.empty() || frac.size() > 6 || whole.size() > 9) return false;
            int64_t w = 0, f = 0;
            if (!(whole.empty() || ParseCount(whole, &w)) || !ParseCount(frac, &f)) return false;
            den = 1;
            for (size_t i = 0; i < frac.size(); ++i) den *= 10;
            num = w * den + f;
        }
    }
    // Both parts must be positive and fit a 32-bit int, so "0", "0/1" and "25/0" are rejected.
    if (num <= 0 || den <= 0 || num > 0x7FFFFFFF || den > 0x7FFFFFFF) return false;
    const int64_t g = std::gcd(num, den);
    *rate = {num / g, den / g};
    return true;
}

// Sets width and height only on success. Checks run in order: the WxH form, the kMaxSide bound,
// zero sides, then an even width, since YUY2 shares chroma between pixel pairs; "721x576" fails on
// the odd width.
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

namespace {

// What parsing collects beside the options themselves.
struct Parsing {
    // Beside the options, the record keeps what ParseOptions must check after the loop: whether
    // --size and --every were given rather than defaulted, and --format's word until the output
    // name is known.
    Options o;
    bool sizeGiven = false, everyGiven = false;
    std::string format;
};

// One option: its names, its value, where --help lists it and what it sets. Every option is
// defined here once: the parser, the names an unknown option is compared with and the help text
// all come from this table.
struct OptionDefinition {
    const char* name;   // "--input"
    char shortName;     // 'i' for -i; 0 when there is none
    const char* value;  // the value's name in --help; null for a flag, "[DIR]" when optional
    const char* group;  // the --help section
    const char* help;   // its --help text; '\n' starts another line of the text column
    // Sets the option from its value ("" for a flag); "" or what is wrong with the value.
    std::string (*set)(Parsing& p, const std::string& value);
};

// Lets a flag's row return this call directly: it sets the flag and reports no error.
std::string Set(bool& flag) {
    flag = true;
    return "";
}

// Row order matters: FindOption returns the first match, and HelpText starts a new section
// whenever the group changes, so rows of one group must stay together or their heading is printed
// twice.
const OptionDefinition kOptionDefinitions[] = {
    {"--input", 'i', "FILE", "Input (one of)",
     "Y4M, 8-bit 4:2:0, 4:2:2, 4:4:4 or mono, recognised by its\n"
     "content (pipes and /dev/fd/N too); - reads standard input",
     [](Parsing& p, const std::string& v) -> std::string {
         // ParseOptions passes "" for "--input=", so this catches an empty inline value.
         if (v.empty()) return "--input needs a file name, or - for standard input";
         p.o.input = v;
         return "";
     }},
    {"--size", 0, "WxH", "Input (one of)",
     "raw YUY2 frames of this size (any input with --size is raw);\n"
     "a pattern's size",
     [](Parsing& p, const std::string& v) -> std::string {
         const std::string bad = ParseSize(v, &p.o.width, &p.o.height);
         if (!bad.empty()) return "--size: " + bad;
         p.sizeGiven = true;
         return "";
     }},
    {"--fps", 0, "N", "Input (one of)", "frame rate of raw input and patterns (default 25)",
     [](Parsing& p, const std::string& v) -> std::string {
         Rational rate;
         if (!ParseFrameRate(v, &rate)) {
             return "--fps: \"" + v +
                    "\" is not a positive frame rate like 25, 29.97 or 30000/1001";
         }
         p.o.fps = rate;
         return "";
     }},
    {"--pattern", 0, "NAME", "Input (one of)",
     "moving test pattern: {patterns}\n(default 640x360, 250 frames)",
     [](Parsing& p, const std::string& v) -> std::string {
         p.o.pattern = v;
         return "";
     }},
    {"--frames", 0, "N", "Input (one of)", "stop after N frames",
     [](Parsing& p, const std::string& v) -> std::string {
         int64_t n = 0;
         // ParseCount accepts 0; the count must still be 1 or more.
         if (!ParseCount(v, &n) || n < 1)
             return "--frames: \"" + v + "\" is not a frame count of 1 or more";
         p.o.frames = n;
         return "";
     }},
    {"--output", 'o', "FILE", "Output",
     "FILE.y4m: Y4M in the input's chroma layout (keeps frame\n"
     "rate, aspect, interlacing, siting and X fields);\n"
     "FILE.yuv: raw YUY2; - (standard output), /dev/null and\n"
     "other devices: Y4M",
     [](Parsing& p, const std::string& v) -> std::string {
         if (v.empty()) return "--output needs a file name, or - for standard output";
         p.o.output = v;
         return "";
     }},
    {"--format", 0, "y4m|yuv", "Output", "the output's format whatever its name",
     [](Parsing& p, const std::string& v) -> std::string {
         // Only these exact lowercase words; the choice waits in p.format until ParseOptions knows
         // the output name.
         if (v != "y4m" && v != "yuv")
             return "--format: \"" + v + "\" is no output format (y4m or yuv)";
         p.format = v;
         return "";
     }},
    {"--output-chroma", 0, "420|422|444|mono", "Output", "the Y4M output's chroma layout",
     [](Parsing& p, const std::string& v) -> std::string {
         Chroma chroma;
         if (!ParseChromaName(v, &chroma))
             return "--output-chroma: \"" + v + "\" is no layout (420, 422, 444 or mono)";
         p.o.outputChroma = chroma;
         return "";
     }},
    {"--overwrite", 'y', nullptr, "Output", "overwrite an existing output file",
     [](Parsing& p, const std::string&) -> std::string {
         // -y and -n overwrite the same field, so whichever comes last on the command line wins.
         p.o.overwrite = Overwrite::kYes;
         return "";
     }},
    {"--no-overwrite", 'n', nullptr, "Output", "never overwrite (without -y or -n a terminal asks)",
     [](Parsing& p, const std::string&) -> std::string {
         p.o.overwrite = Overwrite::kNo;
         return "";
     }},
    {"--png", 0, "DIR", "Output", "PNG snapshot of every Nth frame (see --every) into DIR",
     [](Parsing& p, const std::string& v) -> std::string {
         if (v.empty()) return "--png needs a folder";
         p.o.pngDir = v;
         return "";
     }},
    {"--every", 0, "N", "Output", "the snapshots' interval in frames (default 25)",
     [](Parsing& p, const std::string& v) -> std::string {
         int64_t n = 0;
         // The upper bound keeps the int conversion below exact.
         if (!ParseCount(v, &n) || n < 1 || n > 0x7FFFFFFF)
             return "--every: \"" + v + "\" is not a frame interval of 1 or more";
         p.o.every = int(n);
         p.everyGiven = true;
         return "";
     }},
    {"--script", 0, "FILE", "Control",
     "one IOverlayControl call a line: @FRAME Method args...\n"
     "e.g. @0 SetText 2 \"Hello\"  /  @50 RenderText 2 true",
     [](Parsing& p, const std::string& v) -> std::string {
         p.o.script = v;
         return "";
     }},
    {"--caption", 0, "TEXT", "Control", "show TEXT as the caption from the first frame",
     [](Parsing& p, const std::string& v) -> std::string {
         // Each --caption, --ticker and --image adds a shortcut in command-line order, so giving
         // one twice adds two.
         p.o.shortcuts.push_back({Shortcut::kCaption, v});
         return "";
     }},
    {"--ticker", 0, "TEXT", "Control", "scroll TEXT as the ticker",
     [](Parsing& p, const std::string& v) -> std::string {
         p.o.shortcuts.push_back({Shortcut::kTicker, v});
         return "";
     }},
    {"--image", 0, "FILE.bmp", "Control", "show a bitmap in image slot 0",
     [](Parsing& p, const std::string& v) -> std::string {
         p.o.shortcuts.push_back({Shortcut::kImage, v});
         return "";
     }},
    {"--module", 0, "PATH", "Control",
     "load the filter from this module (default: the\n"
     "libqxfilter.so built with qxrun, else the registry's)",
     [](Parsing& p, const std::string& v) -> std::string {
         p.o.module = v;
         return "";
     }},
    {"--seed", 0, "N", "Control",
     "seed the spray brush (0..4294967295), so that a run with\n"
     "spray strokes repeats byte for byte (as QX_SEED=N does)",
     [](Parsing& p, const std::string& v) -> std::string {
         int64_t n = 0;
         // ParseCount refuses signs, so only the upper bound of a 32-bit seed needs a check.
         if (!ParseCount(v, &n) || n > 0xFFFFFFFF)
             return "--seed: \"" + v + "\" is not a seed in 0..4294967295";
         p.o.seed = static_cast<uint32_t>(n);
         return "";
     }},
    {"--control", 0, "ADDRESS", "Live control (docs/qxrun.md)",
     "take control lines from clients: unix:PATH (a socket of\n"
     "mode 0600) or tcp:[HOST:]PORT (loopback unless a HOST is\n"
     "named); may be given several times",
     [](Parsing& p, const std::string& v) -> std::string {
         ControlAddress address;
         if (const std::string bad = ParseControlAddress(v, &address); !bad.empty())
             return "--control: " + bad;
         p.o.controls.push_back(address);
         return "";
     }},
    {"--text-file", 0, "INDEX=PATH", "Live control (docs/qxrun.md)",
     "keep text INDEX (2: the caption, others: the ticker)\n"
     "equal to the file's contents as it changes",
     [](Parsing& p, const std::string& v) -> std::string {
         TextFileOption definition;
         // The INDEX=PATH form is checked by ParseTextFileOption, which returns "" or what is
         // wrong.
         if (const std::string bad = ParseTextFileOption(v, &definition); !bad.empty())
             return "--text-file: " + bad;
         p.o.textFiles.push_back(definition);
         return "";
     }},
    {"--realtime", 0, nullptr, "Live control (docs/qxrun.md)",
     "hand frames on at the input's frame rate, like a live\n"
     "source; a pattern then runs until stopped",
     [](Parsing& p, const std::string&) { return Set(p.o.realtime); }},
    {"--send", 0, "ADDRESS [LINE...]", "Live control (docs/qxrun.md)",
     "send control lines (every argument after the address, or\n"
     "standard input) to a running qxrun and print the answers;\n"
     "exit 7 on an ERR answer",
     // Taken apart by ParseOptions: the lines are the rest of the command line.
     [](Parsing&, const std::string&) -> std::string { return ""; }},
    {"--demo", 0, "[DIR]", "Other", "run the demo of every layer into DIR (./qxrun-demo)",
     [](Parsing& p, const std::string& v) -> std::string {
         // A "[DIR]" row: ParseOptions passes "" when no folder follows, and demoDir then keeps
         // its default.
         p.o.demo = true;
         if (!v.empty()) p.o.demoDir = v;
         return "";
     }},
    {"--quiet", 'q', nullptr, "Other", "print nothing but errors and the script's results",
     [](Parsing& p, const std::string&) { return Set(p.o.quiet); }},
    {"--version", 0, nullptr, "Other", "the version",
     [](Parsing& p, const std::string&) { return Set(p.o.version); }},
    {"--help", 'h', nullptr, "Other", "this text",
     [](Parsing& p, const std::string&) { return Set(p.o.help); }},
};

// Long names match exactly; a short name matches only as exactly "-x", so "-yq" or "-ofile" find
// nothing and reach Unknown.
const OptionDefinition* FindOption(const std::string& name) {
    for (const OptionDefinition& definition : kOptionDefinitions) {
        if (name == definition.name || (definition.shortName != 0 && name.size() == 2 &&
                                        name[0] == '-' && name[1] == definition.shortName))
            return &definition;
    }
    return nullptr;
}

// Long names only: the list that ClosestName picks suggestions from.
std::vector<std::string> OptionNames() {
    std::vector<std::string> names;
    for (const OptionDefinition& definition : kOptionDefinitions) names.push_back(definition.name);
    return names;
}

// What to say of an argument that names no option.
std::string Unknown(const std::string& arg) {
    // A word not starting with '-', or a lone "-", is a stray argument rather than a misspelled
    // option.
    if (arg.rfind("-", 0) != 0 || arg == "-")
        return "unexpected argument \"" + arg + "\" (see --help)";
    // "-o=out.y4m": a short option takes its value as the next argument.
    const size_t eq = arg.find('=');
    // For "-o=out.y4m", "-o" finds --output, which takes a value, so the message suggests "-o
    // out.y4m, or --output=out.y4m". A short flag such as "-y=1" falls through to the suggestion
    // below.
    if (arg.rfind("--", 0) != 0 && eq != std::string::npos) {
        if (const OptionDefinition* definition = FindOption(arg.substr(0, eq));
            definition && definition->value) {
            const std::string value = arg.substr(eq + 1);
            return "unknown option " + arg +
                   " (a short option takes its value as the next "
                   "argument: " +
                   arg.substr(0, eq) + " " + value + ", or " + definition->name + "=" + value + ")";
        }
    }
    // With no '=', substr(0, npos) is the whole argument; "--inptu=x" is compared as "--inptu".
    const std::string close = qxcontrol::ClosestName(arg.substr(0, eq), OptionNames());
    return "unknown option " + arg + (close.empty() ? "" : " (did you mean " + close + "?)");
}

}  // namespace

// Fills *options and returns "" on success; on any error it returns the message and *options is
// never written. No arguments at all asks main for the usage text.
std::string ParseOptions(const std::vector<std::string>& args, Options* options) {
    Parsing p;
    Options& o = p.o;
    if (args.empty()) {
        o.usage = true;
        *options = o;
        return "";
    }
    for (size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::optional<std::string> inlineValue;
        // Only long options split at '='; "-o=x" stays whole and fails the lookup.
        if (name.rfind("--", 0) == 0) {
            const size_t eq = name.find('=');
            if (eq != std::string::npos) {
                inlineValue = name.substr(eq + 1);
                name = name.substr(0, eq);
            }
        }
        // --send is handled before the lookup: every argument after its address becomes a line to
        // send, even one that looks like an option, and the loop stops there; options before
        // --send are parsed as usual.
        if (name == "--send") {
            // A client run: every argument after the address is a line to send.
            if (inlineValue) {
                o.send = *inlineValue;
            } else if (i + 1 < args.size()) {
                o.send = args[++i];
            } else {
                return "--send needs an address (unix:PATH or tcp:[HOST:]PORT)";
            }
            ControlAddress address;
            if (const std::string bad = ParseControlAddress(*o.send, &address); !bad.empty())
                return "--send: " + bad;
            o.sendLines.assign(args.begin() + std::ptrdiff_t(i) + 1, args.end());
            break;
        }
        const OptionDefinition* definition = FindOption(name);
        if (definition == nullptr) return Unknown(args[i]);
        std::string value;
        if (definition->value == nullptr) {
            // A flag refuses a value: "--quiet=1" is an error rather than being ignored.
            if (inlineValue) return std::string(definition->name) + " takes no value";
        } else if (definition->value[0] == '[') {
            // An optional value: given after '=', or as the next argument unless that is an
            // option.
            if (inlineValue) {
                if (inlineValue->empty())
                    return std::string(definition->name) + " needs a folder name when given one";
                value = *inlineValue;
            } else if (i + 1 < args.size() && args[i + 1].rfind("-", 0) != 0) {
                value = args[++i];
            }
        } else if (inlineValue) {
            value = *inlineValue;
        } else {
            // A required value is taken even when it starts with '-', so "--output -" means
            // standard output and "--caption -x" shows "-x".
            if (i + 1 >= args.size())
                return std::string(definition->name) + " needs a value (see --help)";
            value = args[++i];
        }
        // The first failing setter ends parsing; what earlier setters put into p is dropped along
        // with it.
        if (const std::string bad = definition->set(p, value); !bad.empty()) return bad;
    }
    const bool sizeGiven = p.sizeGiven, everyGiven = p.everyGiven;
    const std::string format = p.format;
    // Help and version skip every check below, so "--help --input a --pattern b" still prints the
    // help.
    if (o.help || o.version) {
        *options = o;
        return "";
    }
    if (o.send) {
        // A client run: nothing of a video run goes with it.
        if (!o.input.empty() || !o.pattern.empty() || !o.output.empty() || !o.script.empty() ||
            !o.shortcuts.empty() || !o.controls.empty() || !o.textFiles.empty() || o.demo ||
            o.realtime || !o.pngDir.empty()) {
            return "--send runs a control client; give it an address and lines only (and no "
                   "video options)";
        }
        *options = o;
        return "";
    }
    if (o.demo) {
        // The demo makes its own input, script and outputs.
        if (!o.input.empty() || !o.pattern.empty() || !o.output.empty() || !o.script.empty() ||
            !o.pngDir.empty() || !o.shortcuts.empty() || !o.controls.empty() ||
            !o.textFiles.empty() || o.realtime) {
            return "--demo makes its own input and outputs; give only --module or --quiet with it";
        }
        *options = o;
        return "";
    }

    // Input selection: a pattern by name, or a file whose kind follows from its name and --size;
    // neither is an error.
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
        // A live pattern runs until it is stopped, as a camera would.
        if (!o.frames && !o.realtime) o.frames = kDefaultPatternFrames;
    } else if (!o.input.empty()) {
        // "clip.y4m --size 720x576" is an error; "clip.yuv" alone is an error for lack of a size;
        // "clip.bin --size 720x576" is raw; "clip.bin" alone is Y4M.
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
        // --format yuv, or a raw name with no --format, gives raw YUY2; any other --format, a
        // ".y4m" name or a stream name gives Y4M; anything else is an error. So "out.yuv --format
        // y4m" is Y4M, "/dev/null" is Y4M and "out.mp4" fails.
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
    // A chroma layout is only kept when the output resolved to Y4M; raw output is always YUY2.
    if (o.outputChroma && o.outputKind != OutputKind::kY4m)
        return "--output-chroma applies to Y4M output; raw output is YUY2 (4:2:2)";
    if (everyGiven && o.pngDir.empty()) return "--every applies to --png snapshots; give --png DIR";
    *options = o;
    return "";
}

// main prints this on standard error, with exit status kExitUsage, when qxrun gets no arguments.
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

// Lays out kOptionDefinitions: a heading whenever the group changes, each option's names padded to
// the text column, its help split at '\n' with continuation lines indented, "{patterns}" replaced
// by the pattern names, and each section's notes after its last option.
std::string HelpText() {
    std::string patterns;
    for (const auto& n : TestPattern::Names()) patterns += (patterns.empty() ? "" : ", ") + n;
    // What a section says after its options.
    const auto notes = [](const std::string& group) -> std::string {
        if (group == "Input (one of)")
            return "  Other formats: ffmpeg -i in.mp4 -f yuv4mpegpipe - | qxrun -i - ...\n";
        return "";
    };
    constexpr size_t kTextColumn = 27;
    std::string text =
        "Usage: qxrun [options]\n"
        "Runs video through the TORVEN QX Filter and drives its overlays from a script.\n";
    std::string group;
    for (const OptionDefinition& definition : kOptionDefinitions) {
        if (definition.group != group) {
            // Closes the previous section before the next heading; for the first row the group is
            // still "", which gets no notes, and the last section is closed after the loop.
            text += notes(group);
            group = definition.group;
            text += "\n" + group + ":\n";
        }
        std::string names = "  ";
        if (definition.shortName != 0) names += std::string("-") + definition.shortName + ", ";
        names += definition.name;
        if (definition.value != nullptr) names += std::string(" ") + definition.value;
        std::string help = definition.help;
        // Ten is the length of "{patterns}"; only its first occurrence is replaced.
        if (const size_t at = help.find("{patterns}"); at != std::string::npos)
            help.replace(at, 10, patterns);
        // The text column; a name too long for it puts the text on the next line.
        names += names.size() + 1 < kTextColumn ? std::string(kTextColumn - names.size(), ' ')
                                                : "\n" + std::string(kTextColumn, ' ');
        size_t start = 0;
        // Each '\n' ends one output line; after the first, the names part becomes 27 spaces so
        // later lines line up under the text.
        for (size_t end; (end = help.find('\n', start)) != std::string::npos; start = end + 1) {
            text += names + help.substr(start, end - start) + "\n";
            names = std::string(kTextColumn, ' ');
        }
        text += names + help.substr(start) + "\n";
    }
    text += notes(group);
    return text +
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
           "  7    --send: an answer was ERR\n"
           "  8    --send: no connection to the server, or it broke\n"
           "  130  interrupted (frames processed until then are written)\n";
}

}  // namespace qxrun
