#include "tools/qxrun/script.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>

namespace qxrun {
namespace {

const char* KindName(ArgKind kind) {
    switch (kind) {
        case ArgKind::kInt:
            return "an integer";
        case ArgKind::kFloat:
            return "a number";
        case ArgKind::kBool:
            return "a boolean";
        case ArgKind::kColor:
            return "a colour";
        case ArgKind::kString:
            return "a string";
        case ArgKind::kFont:
            return "a font";
    }
    return "?";
}

std::string Usage(const MethodInfo& m) {
    std::string u = m.name;
    for (size_t i = 0; i < m.args.size(); ++i) {
        const bool optional = i + m.optional >= m.args.size();
        u += std::string(" ") + (optional ? "[" : "") + m.args[i].name + (optional ? "]" : "");
    }
    return u;
}

std::string ParseArg(const ArgSpec& argSpec, const std::vector<Token>& tokens, size_t first,
                     ArgValue* value) {
    value->kind = argSpec.kind;
    const Token& t = tokens[first];
    const bool bareNull = !t.quoted && t.text == "null";
    switch (argSpec.kind) {
        case ArgKind::kInt:
            return ParseInt(t, &value->i);
        case ArgKind::kFloat:
            return ParseFloat(t, &value->f);
        case ArgKind::kBool:
            return ParseBool(t, &value->b);
        case ArgKind::kColor:
            return ParseColor(t, &value->color);
        case ArgKind::kString:
            value->isNull = bareNull;
            value->s = t.text;
            return "";
        case ArgKind::kFont:
            if (bareNull && tokens.size() == first + 1) {
                value->isNull = true;
                return "";
            }
            return ParseFont(std::vector<Token>(tokens.begin() + first, tokens.end()),
                             &value->font);
    }
    return "";
}

}  // namespace

std::string ParseScriptLine(std::string_view line, ScriptCall* call, bool* isCall) {
    *isCall = false;
    std::vector<Token> tokens;
    std::string bad = Tokenize(line, &tokens);
    if (!bad.empty()) return bad;
    if (tokens.empty()) return "";
    size_t next = 0;
    call->frame = 0;
    if (!tokens[0].quoted && !tokens[0].text.empty() && tokens[0].text[0] == '@') {
        const std::string digits = tokens[0].text.substr(1);
        if (digits.empty() || digits.size() > 12 ||
            !std::all_of(digits.begin(), digits.end(),
                         [](char c) { return c >= '0' && c <= '9'; })) {
            return "frame \"" + tokens[0].text + "\" is not @ followed by a frame number";
        }
        call->frame = std::stoll(digits);
        if (tokens.size() == 1) return "frame " + tokens[0].text + " is not followed by a method";
        next = 1;
    }
    const Token& name = tokens[next++];
    const MethodInfo* method = name.quoted ? nullptr : FindOverlayMethod(name.text);
    if (!method) {
        const std::string suggestion = ClosestName(name.text, OverlayMethodNames());
        return "unknown method \"" + name.text + "\"" +
               (suggestion.empty() ? "" : " (did you mean " + suggestion + "?)");
    }
    const size_t given = tokens.size() - next;
    const size_t most = method->args.size();
    const size_t least = most - size_t(method->optional);
    const bool takesFont = most > 0 && method->args.back().kind == ArgKind::kFont;
    const bool countOk = takesFont ? given >= most : (given >= least && given <= most);
    if (!countOk) {
        std::string expected = least == most
                                   ? std::to_string(most) + (takesFont ? " or more" : "")
                                   : std::to_string(least) + " to " + std::to_string(most);
        return std::string(method->name) + " takes " + expected + " argument" +
               (most == 1 && !takesFont ? "" : "s") + ", got " + std::to_string(given) +
               " (usage: " + Usage(*method) + ")";
    }
    call->method = method;
    call->args.clear();
    for (size_t i = 0; i < most && next + i < tokens.size(); ++i) {
        ArgValue value;
        bad = ParseArg(method->args[i], tokens, next + i, &value);
        if (!bad.empty()) {
            return "argument " + std::to_string(i + 1) + " (" + method->args[i].name + ", " +
                   KindName(method->args[i].kind) + ") of " + method->name + ": " + bad;
        }
        call->args.push_back(std::move(value));
    }
    // The buffer size of GetText/GetImageFile: small or non-positive sizes are the caller's to
    // try; huge ones would only allocate.
    if (method->optional > 0 && call->args.size() > 1 && call->args[1].i > kMaxTextBuffer) {
        return std::string(method->name) + " buffer size " + std::to_string(call->args[1].i) +
               " is larger than " + std::to_string(kMaxTextBuffer);
    }
    *isCall = true;
    return "";
}

ParsedScript ParseScript(std::string_view text, const std::string& source) {
    ParsedScript parsed;
    int lineNumber = 0;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        ++lineNumber;
        const std::string where = source + ":" + std::to_string(lineNumber) + ": ";
        if (line.size() > kMaxScriptLine) {
            parsed.errors.push_back(where + "line longer than " + std::to_string(kMaxScriptLine) +
                                    " bytes");
            continue;
        }
        if (line.find('\0') != std::string_view::npos) {
            parsed.errors.push_back(where + "line contains a zero byte");
            continue;
        }
        ScriptCall call;
        bool isCall = false;
        const std::string bad = ParseScriptLine(line, &call, &isCall);
        if (!bad.empty()) {
            parsed.errors.push_back(where + bad);
        } else if (isCall) {
            call.source = source;
            call.line = lineNumber;
            parsed.calls.push_back(std::move(call));
        }
    }
    std::stable_sort(parsed.calls.begin(), parsed.calls.end(),
                     [](const ScriptCall& a, const ScriptCall& b) { return a.frame < b.frame; });
    return parsed;
}

ParsedScript ParseScriptFile(const std::string& path) {
    ParsedScript failed;
    const int fd = path == "-" ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        failed.errors.push_back(path + ": cannot open the script: " + std::strerror(errno));
        return failed;
    }
    // Read with limits checked on the way, so an endless input (/dev/zero, a pipe that never
    // ends) stops at once instead of growing memory.
    std::string text;
    std::string error;
    size_t lineStart = 0;
    int lines = 1;
    char chunk[65536];
    for (;;) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            error = path + ": cannot read the script: " + std::strerror(errno);
            break;
        }
        if (got == 0) break;
        for (ssize_t i = 0; i < got; ++i) {
            if (chunk[i] == '\n') {
                lineStart = text.size() + size_t(i) + 1;
                ++lines;
            }
        }
        text.append(chunk, size_t(got));
        if (text.size() - lineStart > kMaxScriptLine) {
            error = path + ":" + std::to_string(lines) + ": line longer than " +
                    std::to_string(kMaxScriptLine) + " bytes";
            break;
        }
        if (text.size() > kMaxScriptBytes) {
            error = path + ": larger than " + std::to_string(kMaxScriptBytes >> 20) +
                    " MiB; is it a script?";
            break;
        }
    }
    if (fd != STDIN_FILENO) ::close(fd);
    if (!error.empty()) {
        failed.errors.push_back(error);
        return failed;
    }
    return ParseScript(text, path);
}

void MergeCalls(std::vector<ScriptCall>* calls, std::vector<ScriptCall> more) {
    calls->insert(calls->end(), std::make_move_iterator(more.begin()),
                  std::make_move_iterator(more.end()));
    std::stable_sort(calls->begin(), calls->end(),
                     [](const ScriptCall& a, const ScriptCall& b) { return a.frame < b.frame; });
}

namespace {
std::string FontLine(int index, int frameHeight, int divisor) {
    const int height = std::max(12, frameHeight / divisor);
    return "@0 SetTextFont " + std::to_string(index) + " \"DejaVu Sans\" " +
           std::to_string(height) + " bold charset=0 quality=antialiased\n";
}
}  // namespace

std::string CaptionScript(const std::string& text, int frameHeight) {
    return "@0 SetText 2 " + QuoteString(text) + "\n" + FontLine(2, frameHeight, 12) +
           "@0 SetTextForeColor 2 white\n"
           "@0 SetTextOutlineColor 2 black\n"
           "@0 RenderText 2 true\n";
}

std::string TickerScript(const std::string& text, int frameHeight) {
    return "@0 SetText 0 " + QuoteString(text) + "\n" + FontLine(0, frameHeight, 14) +
           "@0 SetTextForeColor 0 yellow\n"
           "@0 SetTextBackColor 0 #202020\n"
           "@0 SetTickerRepeat 0 0\n"
           "@0 RenderText 0 true\n";
}

std::string ImageScript(const std::string& path) {
    return "@0 LoadImageFile 0 " + QuoteString(path) +
           "\n"
           "@0 SetImagePosition 0 100 100\n"
           "@0 RenderImage 0 true\n";
}

}  // namespace qxrun
