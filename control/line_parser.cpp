/*
 * Turns one line into a ControlCall in stages: the size and zero-byte checks, tokenizing, an
 * optional @FRAME token, a method found by exact name, an argument count checked against the table
 * entry, then each argument parsed by its declared kind. Each stage returns a message instead of
 * throwing, and ParseLine discards a partly filled call when a stage fails.
 */
#include "control/line_parser.h"

#include <algorithm>
#include <vector>

namespace qxcontrol {
namespace {

// The kind as it reads in an error message, such as "a colour"; "?" appears only for a value
// outside the enumeration.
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
        // The last `optional` arguments are bracketed. GetText has two arguments and one optional,
        // so i=1 gives 1+1>=2 and the usage reads "GetText index [size]".
        const bool optional = i + m.optional >= m.args.size();
        u += std::string(" ") + (optional ? "[" : "") + m.args[i].name + (optional ? "]" : "");
    }
    return u;
}

std::string ParseArg(const ArgSpec& argSpec, const std::vector<Token>& tokens, size_t first,
                     ArgValue* value) {
    value->kind = argSpec.kind;
    const Token& t = tokens[first];
    // Only an unquoted null counts as null, so a quoted "null" stays a four-letter string.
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
            // A font takes every remaining token, so null means no font only when it is the last
            // token; otherwise the tokens go to ParseFont.
            if (bareNull && tokens.size() == first + 1) {
                value->isNull = true;
                return "";
            }
            return ParseFont(std::vector<Token>(tokens.begin() + first, tokens.end()),
                             &value->font);
    }
    return "";
}

// "" with the call filled in, or what is wrong.
std::string ParseCall(std::string_view line, ControlCall* call, bool* isCall) {
    *isCall = false;
    if (line.size() > kMaxLineBytes)
        return "line longer than " + std::to_string(kMaxLineBytes) + " bytes";
    if (line.find('\0') != std::string_view::npos) return "line contains a zero byte";
    std::vector<Token> tokens;
    std::string bad = Tokenize(line, &tokens);
    if (!bad.empty()) return bad;
    // A blank or comment-only line yields no tokens and no error, and isCall stays false.
    if (tokens.empty()) return "";
    size_t next = 0;
    if (!tokens[0].quoted && !tokens[0].text.empty() && tokens[0].text[0] == '@') {
        const std::string digits = tokens[0].text.substr(1);
        // Accepts one to twelve ASCII digits, so "@", "@-1" and "@1e3" are all rejected.
        if (digits.empty() || digits.size() > 12 ||
            !std::all_of(digits.begin(), digits.end(),
                         [](char c) { return c >= '0' && c <= '9'; })) {
            return "frame \"" + tokens[0].text + "\" is not @ followed by a frame number";
        }
        call->frame = std::stoll(digits);  // at most 12 digits: no overflow
        if (tokens.size() == 1) return "frame " + tokens[0].text + " is not followed by a method";
        next = 1;
    }
    const Token& name = tokens[next++];
    // A quoted name never matches a method, though it still gets a suggestion.
    const MethodInfo* method = name.quoted ? nullptr : FindOverlayMethod(name.text);
    if (!method) {
        const std::string suggestion = ClosestName(name.text, OverlayMethodNames());
        return "unknown method \"" + name.text + "\"" +
               (suggestion.empty() ? "" : " (did you mean " + suggestion + "?)");
    }
    const size_t given = tokens.size() - next;
    const size_t most = method->args.size();
    // In the table `optional` never exceeds the argument count, so this does not wrap: GetText
    // gives most 2 and least 1.
    const size_t least = most - size_t(method->optional);
    const bool takesFont = most > 0 && method->args.back().kind == ArgKind::kFont;
    // A trailing font spans several tokens, so its methods accept any count from most upward:
    // SetTextFont 0 "Arial" 12 bold gives given 4 and passes.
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
    // Stops at the token count, which leaves an omitted optional argument out of args; for a font,
    // the last pass hands ParseArg every token from its position on.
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

}  // namespace

ParsedLine ParseLine(std::string_view line) {
    ParsedLine parsed;
    bool isCall = false;
    parsed.error = ParseCall(line, &parsed.call, &isCall);
    if (!parsed.error.empty()) {
        parsed.kind = ParsedLine::Kind::kError;
        // The failed parse may already have set the frame, the method and some arguments;
        // resetting keeps them out of an error result.
        parsed.call = ControlCall();
    } else {
        parsed.kind = isCall ? ParsedLine::Kind::kCall : ParsedLine::Kind::kNothing;
    }
    return parsed;
}

}  // namespace qxcontrol
