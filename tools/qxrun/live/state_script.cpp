/*
 * Builds STATE's replay script by running getter lines through the same parser a script uses and
 * turning each answer into the matching setter line, with SettingsMemory filling in settings that
 * have no getter. A setting whose getter returns non-zero is left out of the script. Order matters
 * on replay: each layer's look is set before its RenderText or RenderImage line, so that render
 * uses the restored settings.
 */
#include "tools/qxrun/live/state_script.h"

#include "control/argument_forms.h"
#include "control/line_parser.h"

namespace qxrun {
namespace {

// A getter's values in script syntax, or none when it returned non-zero.
std::optional<std::string> Get(IOverlayControl* control, const std::string& line) {
    // A line that does not parse as a call gives none.
    const qxcontrol::ParsedLine parsed = qxcontrol::ParseLine(line);
    if (parsed.kind != qxcontrol::ParsedLine::Kind::kCall) return std::nullopt;
    const qxcontrol::CallResult r = parsed.call.Apply(control);
    if (r.result != S_OK) return std::nullopt;
    return r.output;
}

class Lines {
  public:
    explicit Lines(IOverlayControl* control) : m_control(control) {}
    // "Setter prefix <the getter's values>", when the getter answers.
    void From(const std::string& getter, const std::string& setterPrefix) {
        if (const auto value = Get(m_control, getter)) m_lines.push_back(setterPrefix + *value);
    }
    // A getter that fails counts as false, so the layer gets no render line.
    bool Is(const std::string& getter) { return Get(m_control, getter).value_or("") == "true"; }
    void Add(std::string line) { m_lines.push_back(std::move(line)); }
    std::vector<std::string> Take() { return std::move(m_lines); }

  private:
    IOverlayControl* m_control;
    std::vector<std::string> m_lines;
};

void TextLayer(Lines& out, int index, bool caption, const SettingsMemory& memory) {
    const std::string i = std::to_string(index);
    out.From("GetText " + i + " 1048576", "SetText " + i + " ");
    out.From("GetTextFont " + i, "SetTextFont " + i + " ");
    out.From("GetTextForeColor " + i, "SetTextForeColor " + i + " ");
    out.From("GetTextBackColor " + i, "SetTextBackColor " + i + " ");
    out.From("GetTextOutlineColor " + i, "SetTextOutlineColor " + i + " ");
    out.From("GetTextAlign " + i, "SetTextAlign " + i + " ");
    if (caption) {
        out.From("GetCaptionPosition", "SetCaptionPosition ");
    } else {
        out.From("GetTickerRepeat " + i, "SetTickerRepeat " + i + " ");
        out.From("GetTickerSpeed " + i, "SetTickerSpeed " + i + " ");
        // The margin has no getter; it comes from memory and is written only for the ticker layer.
        if (memory.TickerMargin())
            out.Add("SetTickerMargin " + std::to_string(*memory.TickerMargin()));
    }
    // The render comes last, so it uses the look set by the lines above.
    if (out.Is("IsTextShown " + i)) out.Add("RenderText " + i + " true");
}

void ImageSlot(Lines& out, int slot, const SettingsMemory& memory) {
    const std::string s = std::to_string(slot);
    if (memory.ImageFile(slot))
        out.Add("LoadImageFile " + s + " " + qxcontrol::QuoteString(*memory.ImageFile(slot)));
    out.From("GetImagePosition " + s, "SetImagePosition " + s + " ");
    out.From("GetImageScale " + s, "SetImageScale " + s + " ");
    out.From("GetImageOpacity " + s, "SetImageOpacity " + s + " ");
    if (out.Is("IsImageShown " + s)) out.Add("RenderImage " + s + " true");
}

}  // namespace

std::vector<std::string> StateScript(IOverlayControl* control, const SettingsMemory& memory) {
    Lines out(control);
    ImageSlot(out, 0, memory);
    TextLayer(out, 2, true, memory);
    // The ticker is rebuilt at the index it was last rendered with, because that index fixes its
    // direction.
    TextLayer(out, memory.TickerIndex(), false, memory);
    const auto color = Get(control, "GetPenColor");
    const auto mode = Get(control, "GetPenMode");
    // Pen color and mode go out as a single SetPen line, and only when both getters answer.
    if (color && mode) out.Add("SetPen " + *color + " " + *mode);
    out.From("GetPenOpacity", "SetPenOpacity ");
    if (memory.PenSize()) out.Add("SetPenSize " + std::to_string(*memory.PenSize()));
    out.From("IsDrawingShown", "ShowDrawing ");
    ImageSlot(out, 1, memory);
    return out.Take();
}

}  // namespace qxrun
