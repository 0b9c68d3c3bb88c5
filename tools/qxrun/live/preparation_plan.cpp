#include "tools/qxrun/live/preparation_plan.h"

#include <cstring>
#include <map>

namespace qxrun {
namespace {

// The text index 2 is the caption; every other index is the ticker.
bool IsCaption(int index) {
    return index == 2;
}

// The setters whose value a text render reads (the ticker's speed and pause it does not).
bool ChangesTextLook(const char* method) {
    for (const char* name : {"SetTextFont", "SetTextForeColor", "SetTextBackColor",
                             "SetTextOutlineColor", "SetTextAlign"}) {
        if (std::strcmp(method, name) == 0) return true;
    }
    return false;
}

}  // namespace

std::vector<Preparation> PlanPreparations(const std::vector<qxcontrol::ControlCall>& calls) {
    std::vector<Preparation> plan;
    struct LayerState {
        std::optional<std::string> text;  // set earlier in the request
        bool lookUnknown = false;
    };
    std::map<bool, LayerState> layers;  // by IsCaption
    struct SlotState {
        std::optional<std::string> path;  // loaded earlier in the request
        bool loaded = false;              // path, or no file, was loaded earlier in the request
        bool fitUnknown = false;
    };
    std::map<int, SlotState> slots;
    for (const qxcontrol::ControlCall& call : calls) {
        const char* const method = call.method->name;
        if (std::strcmp(method, "SetText") == 0) {
            // The layer keeps the text up to its first zero byte; null empties it.
            const qxcontrol::ArgValue& text = call.args[1];
            layers[IsCaption(call.args[0].i)].text =
                text.isNull ? std::string() : std::string(text.s.c_str());
        } else if (ChangesTextLook(method)) {
            layers[IsCaption(call.args[0].i)].lookUnknown = true;
        } else if (std::strcmp(method, "SetTickerMargin") == 0) {
            layers[false].lookUnknown = true;
        } else if (std::strcmp(method, "RenderText") == 0 && call.args[1].b) {
            const LayerState& layer = layers[IsCaption(call.args[0].i)];
            if (layer.lookUnknown) continue;
            Preparation p;
            p.kind = Preparation::Kind::kText;
            p.index = call.args[0].i;
            p.text = layer.text;
            plan.push_back(std::move(p));
        } else if (std::strcmp(method, "LoadImageFile") == 0) {
            SlotState& slot = slots[call.args[0].i];
            slot.loaded = true;
            slot.path.reset();
            if (call.args[1].isNull) continue;
            Preparation p;
            p.kind = Preparation::Kind::kImageFile;
            p.index = call.args[0].i;
            p.path = call.args[1].s.c_str();  // as the call reads it: up to a zero byte
            slot.path = p.path;
            plan.push_back(std::move(p));
        } else if (std::strcmp(method, "SetImageScale") == 0) {
            slots[call.args[0].i].fitUnknown = true;
        } else if (std::strcmp(method, "RenderImage") == 0 && call.args[1].b) {
            const SlotState& slot = slots[call.args[0].i];
            if (slot.fitUnknown || (slot.loaded && !slot.path)) continue;
            Preparation p;
            p.kind = Preparation::Kind::kImageFit;
            p.index = call.args[0].i;
            p.path = slot.path;
            plan.push_back(std::move(p));
        }
    }
    return plan;
}

}  // namespace qxrun
