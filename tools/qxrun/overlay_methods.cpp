/*
 * Lists the IOverlayControl methods that the control script can call and turns a parsed script
 * line into the matching interface call. OverlayMethods builds the table once, in slot order, with
 * each method's argument kinds and how many trailing arguments may be left out; FindOverlayMethod
 * and OverlayMethodNames read that table. Invoke switches on a method's slot, reads the arguments
 * by position from the ArgValue vector, and passes them to the interface. Getters write into
 * locals, and their values become InvokeResult::output in script syntax: integers in decimal,
 * flags as true or false, colors and fonts through FormatColor and FormatFont, and texts quoted.
 * Setters leave the output empty and return only the HRESULT.
 */
#include "tools/qxrun/overlay_methods.h"

#include <algorithm>

namespace qxrun {
namespace {

// One-letter aliases keep each row of the method table on one line.
constexpr ArgKind I = ArgKind::kInt;
constexpr ArgKind F = ArgKind::kFloat;
constexpr ArgKind B = ArgKind::kBool;
constexpr ArgKind C = ArgKind::kColor;
constexpr ArgKind S = ArgKind::kString;
constexpr ArgKind L = ArgKind::kFont;

// Getters' bool results print as the script's words true and false.
std::string Bool(bool b) {
    return b ? "true" : "false";
}

// GetText and GetImageFile: a zero-filled buffer of the script's size, printed up to its first 0.
template <typename Getter>
InvokeResult ReadText(const std::vector<ArgValue>& a, Getter get) {
    // The second argument, when the script gave one, is the buffer size; without it
    // kDefaultTextBuffer is used. Example: a line with only the index passes 1024 to the getter
    // and allocates 1025 zeroed bytes.
    const int size = a.size() > 1 ? a[1].i : kDefaultTextBuffer;
    // The buffer is the size clamped to 1..kMaxTextBuffer plus one zero byte. Example: a size of 0
    // gives a 2-byte buffer.
    std::vector<char> buffer(size_t(std::clamp(size, 1, kMaxTextBuffer)) + 1, 0);
    InvokeResult r;
    // The getter's HRESULT is kept as it is. The output is the text before the first zero byte,
    // which is empty if the getter wrote nothing.
    r.result = get(a[0].i, buffer.data(), size);
    r.output = QuoteString(buffer.data());
    return r;
}

}  // namespace

const std::vector<MethodInfo>& OverlayMethods() {
    // Built once, on first call, as a function-local static. The slots run from 3 to 47 in order,
    // after the three IUnknown slots, and match the cases of Invoke's switch. The trailing 1 on
    // GetText and GetImageFile lets their size be left out; the other rows leave optional at 0
    // through aggregate initialization.
    static const std::vector<MethodInfo> methods = {
        {"GetText", 3, {{I, "index"}, {I, "size"}}, 1},
        {"SetText", 4, {{I, "index"}, {S, "text"}}},
        {"GetTextFont", 5, {{I, "index"}}},
        {"SetTextFont", 6, {{I, "index"}, {L, "font"}}},
        {"GetTextForeColor", 7, {{I, "index"}}},
        {"SetTextForeColor", 8, {{I, "index"}, {C, "color"}}},
        {"GetTextBackColor", 9, {{I, "index"}}},
        {"SetTextBackColor", 10, {{I, "index"}, {C, "color"}}},
        {"GetTextOutlineColor", 11, {{I, "index"}}},
        {"SetTextOutlineColor", 12, {{I, "index"}, {C, "color"}}},
        {"GetTextAlign", 13, {{I, "index"}}},
        {"SetTextAlign", 14, {{I, "index"}, {I, "align"}}},
        {"GetTickerRepeat", 15, {{I, "index"}}},
        {"SetTickerRepeat", 16, {{I, "index"}, {I, "seconds"}}},
        {"GetTickerSpeed", 17, {{I, "index"}}},
        {"SetTickerSpeed", 18, {{I, "index"}, {I, "speed"}}},
        {"SetTickerMargin", 19, {{I, "pixels"}}},
        {"IsTextShown", 20, {{I, "index"}}},
        {"RenderText", 21, {{I, "index"}, {B, "show"}}},
        {"GetCaptionPosition", 22, {}},
        {"SetCaptionPosition", 23, {{I, "x"}, {I, "y"}}},
        {"GetImageFile", 24, {{I, "slot"}, {I, "size"}}, 1},
        {"LoadImageFile", 25, {{I, "slot"}, {S, "path"}}},
        {"GetImagePosition", 26, {{I, "slot"}}},
        {"SetImagePosition", 27, {{I, "slot"}, {I, "x"}, {I, "y"}}},
        {"GetImageScale", 28, {{I, "slot"}}},
        {"SetImageScale", 29, {{I, "slot"}, {I, "percent"}}},
        {"GetImageOpacity", 30, {{I, "slot"}}},
        {"SetImageOpacity", 31, {{I, "slot"}, {I, "opacity"}}},
        {"IsImageShown", 32, {{I, "slot"}}},
        {"RenderImage", 33, {{I, "slot"}, {B, "show"}}},
        {"GetPenColor", 34, {}},
        {"GetPenOpacity", 35, {}},
        {"SetPenOpacity", 36, {{I, "alpha"}}},
        {"GetPenMode", 37, {}},
        {"SetPen", 38, {{C, "color"}, {I, "kind"}}},
        {"SetPenSize", 39, {{I, "radius"}}},
        {"PenDown", 40, {{F, "x"}, {F, "y"}}},
        {"PenMove", 41, {{F, "x"}, {F, "y"}}},
        {"EraserDown", 42, {{F, "x"}, {F, "y"}}},
        {"EraserMove", 43, {{F, "x"}, {F, "y"}}},
        {"ClearDrawing", 44, {}},
        {"IsDrawingShown", 45, {}},
        {"ShowDrawing", 46, {{B, "show"}}},
        {"SetEraserCursor", 47, {{F, "x"}, {F, "y"}}},
    };
    return methods;
}

// A linear scan with exact, case-sensitive comparison. The returned pointer points into the static
// table, so it stays valid for the rest of the program.
const MethodInfo* FindOverlayMethod(const std::string& name) {
    for (const auto& m : OverlayMethods()) {
        if (name == m.name) return &m;
    }
    return nullptr;
}

// The names come in table order, which is slot order.
std::vector<std::string> OverlayMethodNames() {
    std::vector<std::string> names;
    for (const auto& m : OverlayMethods()) names.push_back(m.name);
    return names;
}

InvokeResult Invoke(IOverlayControl* p, const MethodInfo& method, const std::vector<ArgValue>& a) {
    InvokeResult r;
    // A `null` argument becomes a null pointer for the interface. Any other argument becomes a
    // pointer into its own string, valid while args lives.
    auto str = [](const ArgValue& v) { return v.isNull ? nullptr : v.s.c_str(); };
    // These are out-parameters for the getters. They start at zero, so a getter that fails without
    // writing prints zero values.
    int x = 0, y = 0, n = 0;
    COLORREF color = 0;
    bool flag = false;
    // The cases are the table's slot numbers, and arguments are read by position, so args must
    // hold each argument the table lists, apart from the optional ones. A slot with no case
    // returns result 0 and empty output.
    switch (method.slot) {
        case 3:
            // GetText's size may be left out; ReadText applies the default and builds the whole
            // result.
            return ReadText(a, [p](int i, char* b, int s) { return p->GetText(i, b, s); });
        case 4:
            r.result = p->SetText(a[0].i, str(a[1]));
            break;
        case 5: {
            // The getter receives the address of a pointer to this zeroed local, and the local is
            // formatted afterwards.
            LOGFONTA font{};
            LOGFONTA* target = &font;
            r.result = p->GetTextFont(a[0].i, &target);
            r.output = FormatFont(font);
            break;
        }
        case 6:
            // A `null` font passes a null pointer; any other passes the LOGFONTA parsed into the
            // argument.
            r.result = p->SetTextFont(a[0].i, a[1].isNull ? nullptr : &a[1].font);
            break;
        case 7:
            // Colors come back as a COLORREF and print through FormatColor, as do the outline and
            // pen colors below.
            r.result = p->GetTextForeColor(a[0].i, &color);
            r.output = FormatColor(color);
            break;
        case 8:
            r.result = p->SetTextForeColor(a[0].i, a[1].color);
            break;
        case 9:
            r.result = p->GetTextBackColor(a[0].i, &color);
            r.output = FormatColor(color);
            break;
        case 10:
            r.result = p->SetTextBackColor(a[0].i, a[1].color);
            break;
        case 11:
            r.result = p->GetTextOutlineColor(a[0].i, &color);
            r.output = FormatColor(color);
            break;
        case 12:
            r.result = p->SetTextOutlineColor(a[0].i, a[1].color);
            break;
        case 13:
            // Alignment, ticker repeat and speed, image scale and opacity, and pen opacity and
            // mode all print as plain decimal integers.
            r.result = p->GetTextAlign(a[0].i, &n);
            r.output = std::to_string(n);
            break;
        case 14:
            r.result = p->SetTextAlign(a[0].i, a[1].i);
            break;
        case 15:
            r.result = p->GetTickerRepeat(a[0].i, &n);
            r.output = std::to_string(n);
            break;
        case 16:
            r.result = p->SetTickerRepeat(a[0].i, a[1].i);
            break;
        case 17:
            r.result = p->GetTickerSpeed(a[0].i, &n);
            r.output = std::to_string(n);
            break;
        case 18:
            r.result = p->SetTickerSpeed(a[0].i, a[1].i);
            break;
        case 19:
            // SetTickerMargin takes no index; its one argument is the margin in pixels.
            r.result = p->SetTickerMargin(a[0].i);
            break;
        case 20:
            r.result = p->IsTextShown(a[0].i, &flag);
            r.output = Bool(flag);
            break;
        case 21:
            r.result = p->RenderText(a[0].i, a[1].b);
            break;
        case 22:
            r.result = p->GetCaptionPosition(&x, &y);
            // Positions print as x and y separated by one space, for example "10 20".
            r.output = std::to_string(x) + " " + std::to_string(y);
            break;
        case 23:
            r.result = p->SetCaptionPosition(a[0].i, a[1].i);
            break;
        case 24:
            // GetImageFile shares ReadText with GetText, so its size is optional too and its path
            // prints quoted.
            return ReadText(a, [p](int s, char* b, int n) { return p->GetImageFile(s, b, n); });
        case 25:
            r.result = p->LoadImageFile(a[0].i, str(a[1]));
            break;
        case 26:
            r.result = p->GetImagePosition(a[0].i, &x, &y);
            r.output = std::to_string(x) + " " + std::to_string(y);
            break;
        case 27:
            r.result = p->SetImagePosition(a[0].i, a[1].i, a[2].i);
            break;
        case 28:
            r.result = p->GetImageScale(a[0].i, &n);
            r.output = std::to_string(n);
            break;
        case 29:
            r.result = p->SetImageScale(a[0].i, a[1].i);
            break;
        case 30:
            r.result = p->GetImageOpacity(a[0].i, &n);
            r.output = std::to_string(n);
            break;
        case 31:
            r.result = p->SetImageOpacity(a[0].i, a[1].i);
            break;
        case 32:
            r.result = p->IsImageShown(a[0].i, &flag);
            r.output = Bool(flag);
            break;
        case 33:
            r.result = p->RenderImage(a[0].i, a[1].b);
            break;
        case 34:
            r.result = p->GetPenColor(&color);
            r.output = FormatColor(color);
            break;
        case 35:
            r.result = p->GetPenOpacity(&n);
            r.output = std::to_string(n);
            break;
        case 36:
            r.result = p->SetPenOpacity(a[0].i);
            break;
        case 37:
            r.result = p->GetPenMode(&n);
            r.output = std::to_string(n);
            break;
        case 38:
            // SetPen takes a color first and an integer kind second, unlike the setters that take
            // an index first.
            r.result = p->SetPen(a[0].color, a[1].i);
            break;
        case 39:
            r.result = p->SetPenSize(a[0].i);
            break;
        case 40:
            // The drawing coordinates are the only float arguments and are read from f.
            r.result = p->PenDown(a[0].f, a[1].f);
            break;
        case 41:
            r.result = p->PenMove(a[0].f, a[1].f);
            break;
        case 42:
            r.result = p->EraserDown(a[0].f, a[1].f);
            break;
        case 43:
            r.result = p->EraserMove(a[0].f, a[1].f);
            break;
        case 44:
            r.result = p->ClearDrawing();
            break;
        case 45:
            r.result = p->IsDrawingShown(&flag);
            r.output = Bool(flag);
            break;
        case 46:
            r.result = p->ShowDrawing(a[0].b);
            break;
        case 47:
            r.result = p->SetEraserCursor(a[0].f, a[1].f);
            break;
    }
    return r;
}

}  // namespace qxrun
