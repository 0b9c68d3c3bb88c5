/*
 * Builds, once, the static table that ties each overlay method's name and slot to its argument
 * kinds and an invoker lambda. Each lambda indexes the parsed arguments by position, relying on
 * the count and kinds the line parser checked against the same entry. It calls the interface and
 * wraps the HRESULT in a CallResult: Done for setters, or a getter helper that declares zeroed
 * variables, passes their addresses and formats them in the language's syntax. Lookup by name
 * walks the table in slot order.
 */
#include "control/method_table.h"

#include <algorithm>

namespace qxcontrol {
namespace {

// One-letter aliases for the argument kinds that keep each row's argument list short; L is the
// font kind.
constexpr ArgKind I = ArgKind::kInt;
constexpr ArgKind F = ArgKind::kFloat;
constexpr ArgKind B = ArgKind::kBool;
constexpr ArgKind C = ArgKind::kColor;
constexpr ArgKind S = ArgKind::kString;
constexpr ArgKind L = ArgKind::kFont;

// The boolean words a getter prints, which ParseBool accepts back.
std::string Bool(bool b) {
    return b ? "true" : "false";
}

// GetText and GetImageFile: a zero-filled buffer of the script's size, printed up to its first 0.
template <typename Getter>
CallResult ReadText(const std::vector<ArgValue>& a, Getter get) {
    // The size argument is optional, so a line that gives only an index gets kDefaultTextBuffer.
    const int size = a.size() > 1 ? a[1].i : kDefaultTextBuffer;
    // The buffer holds clamp(size, 1, kMaxTextBuffer) plus one bytes, all zero. A size of 0 or -5
    // still allocates 2 bytes and 1024 allocates 1025, so a method that fills all size bytes
    // leaves a 0 after them for the print to stop at.
    std::vector<char> buffer(size_t(std::clamp(size, 1, kMaxTextBuffer)) + 1, 0);
    CallResult r;
    // The method receives the line's own size, not the clamped one, so a small or non-positive
    // size reaches it unchanged.
    r.result = get(a[0].i, buffer.data(), size);
    // Formatted whatever the result, so a buffer the method left untouched gives the quoted form
    // of an empty string.
    r.output = QuoteString(buffer.data());
    return r;
}

// A setter's result.
CallResult Done(HRESULT hr) {
    // FormatResult prints nothing for a zero result with empty output.
    return {hr, ""};
}

const char* Str(const ArgValue& v) {
    // A bare null becomes a null pointer, while any other string, a quoted "null" included, passes
    // its characters. The pointer lives as long as the argument vector, which outlasts the call.
    return v.isNull ? nullptr : v.s.c_str();
}

// Getters: the call with a variable of the kind, and its value in script syntax.
template <typename Call>
CallResult GetInt(Call call) {
    // Zero-initialised, so a getter that fails without writing prints 0; the text is formed even
    // on failure.
    int n = 0;
    const HRESULT hr = call(&n);
    return {hr, std::to_string(n)};
}
template <typename Call>
CallResult GetBool(Call call) {
    bool b = false;
    const HRESULT hr = call(&b);
    return {hr, Bool(b)};
}
template <typename Call>
CallResult GetColor(Call call) {
    COLORREF c = 0;
    const HRESULT hr = call(&c);
    return {hr, FormatColor(c)};
}
template <typename Call>
CallResult GetPair(Call call) {
    // Printed as two decimals with one space, the way a line would give them back: x=100 and y=0
    // print "100 0".
    int x = 0, y = 0;
    const HRESULT hr = call(&x, &y);
    return {hr, std::to_string(x) + " " + std::to_string(y)};
}

}  // namespace

// A function-local static, built on the first call (C++ makes that initialisation thread-safe) and
// never changed afterwards, so pointers to its entries stay valid.
const std::vector<MethodInfo>& OverlayMethods() {
    using P = IOverlayControl*;
    using A = const std::vector<ArgValue>&;
    // Each row gives the name, the slot, the argument specs, the count of optional trailing
    // arguments and the invoker; slots run from 3 to 47 in row order.
    static const std::vector<MethodInfo> methods = {
        {"GetText",
         3,
         {{I, "index"}, {I, "size"}},
         1,
         [](P p, A a) {
             // The getter lambda captures the interface pointer by value; ReadText supplies the
             // index, the buffer and the size.
             return ReadText(a, [p](int i, char* b, int n) { return p->GetText(i, b, n); });
         }},
        {"SetText",
         4,
         {{I, "index"}, {S, "text"}},
         0,
         [](P p, A a) { return Done(p->SetText(a[0].i, Str(a[1]))); }},
        {"GetTextFont",
         5,
         {{I, "index"}},
         0,
         [](P p, A a) {
             // Zeroed, so any fields the method leaves alone format as 0.
             LOGFONTA font{};
             // GetTextFont takes the address of a LOGFONTA pointer. Target points at the local
             // font, and the output is formatted from that local font, not from wherever target
             // points afterwards.
             LOGFONTA* target = &font;
             const HRESULT hr = p->GetTextFont(a[0].i, &target);
             return CallResult{hr, FormatFont(font)};
         }},
        {"SetTextFont",
         6,
         {{I, "index"}, {L, "font"}},
         0,
         [](P p, A a) { return Done(p->SetTextFont(a[0].i, a[1].isNull ? nullptr : &a[1].font)); }},
        {"GetTextForeColor",
         7,
         {{I, "index"}},
         0,
         [](P p, A a) {
             // The inner lambda captures by reference, which holds because GetColor runs it at
             // once while p and a are still in scope.
             return GetColor([&](COLORREF* c) { return p->GetTextForeColor(a[0].i, c); });
         }},
        {"SetTextForeColor",
         8,
         {{I, "index"}, {C, "color"}},
         0,
         [](P p, A a) { return Done(p->SetTextForeColor(a[0].i, a[1].color)); }},
        {"GetTextBackColor",
         9,
         {{I, "index"}},
         0,
         [](P p, A a) {
             return GetColor([&](COLORREF* c) { return p->GetTextBackColor(a[0].i, c); });
         }},
        {"SetTextBackColor",
         10,
         {{I, "index"}, {C, "color"}},
         0,
         [](P p, A a) { return Done(p->SetTextBackColor(a[0].i, a[1].color)); }},
        {"GetTextOutlineColor",
         11,
         {{I, "index"}},
         0,
         [](P p, A a) {
             return GetColor([&](COLORREF* c) { return p->GetTextOutlineColor(a[0].i, c); });
         }},
        {"SetTextOutlineColor",
         12,
         {{I, "index"}, {C, "color"}},
         0,
         [](P p, A a) { return Done(p->SetTextOutlineColor(a[0].i, a[1].color)); }},
        {"GetTextAlign",
         13,
         {{I, "index"}},
         0,
         [](P p, A a) { return GetInt([&](int* n) { return p->GetTextAlign(a[0].i, n); }); }},
        {"SetTextAlign",
         14,
         {{I, "index"}, {I, "align"}},
         0,
         [](P p, A a) { return Done(p->SetTextAlign(a[0].i, a[1].i)); }},
        {"GetTickerRepeat",
         15,
         {{I, "index"}},
         0,
         [](P p, A a) { return GetInt([&](int* n) { return p->GetTickerRepeat(a[0].i, n); }); }},
        {"SetTickerRepeat",
         16,
         {{I, "index"}, {I, "seconds"}},
         0,
         [](P p, A a) { return Done(p->SetTickerRepeat(a[0].i, a[1].i)); }},
        {"GetTickerSpeed",
         17,
         {{I, "index"}},
         0,
         [](P p, A a) { return GetInt([&](int* n) { return p->GetTickerSpeed(a[0].i, n); }); }},
        {"SetTickerSpeed",
         18,
         {{I, "index"}, {I, "speed"}},
         0,
         [](P p, A a) { return Done(p->SetTickerSpeed(a[0].i, a[1].i)); }},
        {"SetTickerMargin",
         19,
         {{I, "pixels"}},
         0,
         [](P p, A a) { return Done(p->SetTickerMargin(a[0].i)); }},
        {"IsTextShown",
         20,
         {{I, "index"}},
         0,
         [](P p, A a) { return GetBool([&](bool* b) { return p->IsTextShown(a[0].i, b); }); }},
        {"RenderText",
         21,
         {{I, "index"}, {B, "show"}},
         0,
         [](P p, A a) { return Done(p->RenderText(a[0].i, a[1].b)); }},
        {"GetCaptionPosition",
         22,
         {},
         0,
         [](P p, A) {
             // Takes no arguments, so the argument vector is left unnamed.
             return GetPair([&](int* x, int* y) { return p->GetCaptionPosition(x, y); });
         }},
        {"SetCaptionPosition",
         23,
         {{I, "x"}, {I, "y"}},
         0,
         [](P p, A a) { return Done(p->SetCaptionPosition(a[0].i, a[1].i)); }},
        {"GetImageFile",
         24,
         {{I, "slot"}, {I, "size"}},
         1,
         [](P p, A a) {
             // Follows the same buffer path as GetText, with an image slot in place of a text
             // index.
             return ReadText(a, [p](int s, char* b, int n) { return p->GetImageFile(s, b, n); });
         }},
        {"LoadImageFile",
         25,
         {{I, "slot"}, {S, "path"}},
         0,
         [](P p, A a) { return Done(p->LoadImageFile(a[0].i, Str(a[1]))); }},
        {"GetImagePosition",
         26,
         {{I, "slot"}},
         0,
         [](P p, A a) {
             return GetPair([&](int* x, int* y) { return p->GetImagePosition(a[0].i, x, y); });
         }},
        {"SetImagePosition",
         27,
         {{I, "slot"}, {I, "x"}, {I, "y"}},
         0,
         [](P p, A a) { return Done(p->SetImagePosition(a[0].i, a[1].i, a[2].i)); }},
        {"GetImageScale",
         28,
         {{I, "slot"}},
         0,
         [](P p, A a) { return GetInt([&](int* n) { return p->GetImageScale(a[0].i, n); }); }},
        {"SetImageScale",
         29,
         {{I, "slot"}, {I, "percent"}},
         0,
         [](P p, A a) { return Done(p->SetImageScale(a[0].i, a[1].i)); }},
        {"GetImageOpacity",
         30,
         {{I, "slot"}},
         0,
         [](P p, A a) { return GetInt([&](int* n) { return p->GetImageOpacity(a[0].i, n); }); }},
        {"SetImageOpacity",
         31,
         {{I, "slot"}, {I, "opacity"}},
         0,
         [](P p, A a) { return Done(p->SetImageOpacity(a[0].i, a[1].i)); }},
        {"IsImageShown",
         32,
         {{I, "slot"}},
         0,
         [](P p, A a) { return GetBool([&](bool* b) { return p->IsImageShown(a[0].i, b); }); }},
        {"RenderImage",
         33,
         {{I, "slot"}, {B, "show"}},
         0,
         [](P p, A a) { return Done(p->RenderImage(a[0].i, a[1].b)); }},
        {"GetPenColor",
         34,
         {},
         0,
         [](P p, A) { return GetColor([&](COLORREF* c) { return p->GetPenColor(c); }); }},
        {"GetPenOpacity",
         35,
         {},
         0,
         [](P p, A) { return GetInt([&](int* n) { return p->GetPenOpacity(n); }); }},
        {"SetPenOpacity",
         36,
         {{I, "alpha"}},
         0,
         [](P p, A a) { return Done(p->SetPenOpacity(a[0].i)); }},
        {"GetPenMode",
         37,
         {},
         0,
         [](P p, A) { return GetInt([&](int* n) { return p->GetPenMode(n); }); }},
        {"SetPen",
         38,
         {{C, "color"}, {I, "kind"}},
         0,
         [](P p, A a) { return Done(p->SetPen(a[0].color, a[1].i)); }},
        {"SetPenSize",
         39,
         {{I, "radius"}},
         0,
         [](P p, A a) { return Done(p->SetPenSize(a[0].i)); }},
        {"PenDown",
         40,
         {{F, "x"}, {F, "y"}},
         0,
         [](P p, A a) { return Done(p->PenDown(a[0].f, a[1].f)); }},
        {"PenMove",
         41,
         {{F, "x"}, {F, "y"}},
         0,
         [](P p, A a) { return Done(p->PenMove(a[0].f, a[1].f)); }},
        {"EraserDown",
         42,
         {{F, "x"}, {F, "y"}},
         0,
         [](P p, A a) { return Done(p->EraserDown(a[0].f, a[1].f)); }},
        {"EraserMove",
         43,
         {{F, "x"}, {F, "y"}},
         0,
         [](P p, A a) { return Done(p->EraserMove(a[0].f, a[1].f)); }},
        {"ClearDrawing", 44, {}, 0, [](P p, A) { return Done(p->ClearDrawing()); }},
        {"IsDrawingShown",
         45,
         {},
         0,
         [](P p, A) { return GetBool([&](bool* b) { return p->IsDrawingShown(b); }); }},
        {"ShowDrawing",
         46,
         {{B, "show"}},
         0,
         [](P p, A a) { return Done(p->ShowDrawing(a[0].b)); }},
        {"SetEraserCursor",
         47,
         {{F, "x"}, {F, "y"}},
         0,
         [](P p, A a) { return Done(p->SetEraserCursor(a[0].f, a[1].f)); }},
    };
    return methods;
}

// A linear walk with exact, case-sensitive comparison, so "settext" finds nothing and the line
// parser then asks ClosestName for a suggestion.
const MethodInfo* FindOverlayMethod(const std::string& name) {
    for (const auto& m : OverlayMethods()) {
        if (name == m.name) return &m;
    }
    return nullptr;
}

// Returns a fresh copy of the names in slot order on each call, in the form ClosestName takes.
std::vector<std::string> OverlayMethodNames() {
    std::vector<std::string> names;
    for (const auto& m : OverlayMethods()) names.push_back(m.name);
    return names;
}

}  // namespace qxcontrol
