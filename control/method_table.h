// The methods of IOverlayControl as the control language sees them: name, slot, the arguments a
// line gives, and what a getter hands back. The table is static: a MethodInfo pointer stays valid
// for the life of the process, so a parsed call may hold one and travel between threads.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "control/argument_forms.h"
#include "qxfilter/overlay_control.h"

namespace qxcontrol {

enum class ArgKind { kInt, kFloat, kBool, kColor, kString, kFont };

struct ArgSpec {
    ArgKind kind;
    const char* name;
};

// One parsed argument. Strings and fonts may be null (the bare word `null`).
struct ArgValue {
    ArgKind kind = ArgKind::kInt;
    int32_t i = 0;
    float f = 0;
    bool b = false;
    COLORREF color = 0;
    bool isNull = false;
    std::string s;
    LOGFONTA font{};
};

// What one call returned, and a getter's values in the language's own syntax ("0x000000FF",
// "100 0", "\"text\""); `output` is empty for setters. A getter's values mean something only when
// `result` is 0 (a rejected call writes nothing).
struct CallResult {
    HRESULT result = 0;
    std::string output;
};

// Makes one method's call with the parsed arguments (as many as the method takes, optional ones
// possibly left out) and formats what a getter hands back.
using Invoker = CallResult (*)(IOverlayControl* control, const std::vector<ArgValue>& args);

struct MethodInfo {
    const char* name;
    int slot;  // the method's place in the interface's vtable
    std::vector<ArgSpec> args;
    // How many of the last arguments may be left out: only the buffer sizes of GetText and
    // GetImageFile are.
    int optional;
    Invoker invoke;
};

// All 45 methods, in slot order.
const std::vector<MethodInfo>& OverlayMethods();
// nullptr when no method has that exact name.
const MethodInfo* FindOverlayMethod(const std::string& name);
std::vector<std::string> OverlayMethodNames();

// Buffer size for GetText / GetImageFile when the line leaves it out, and the largest allowed.
inline constexpr int kDefaultTextBuffer = 1024;
inline constexpr int kMaxTextBuffer = 1 << 20;

// Calls `method` on `control` with `args`.
inline CallResult Invoke(IOverlayControl* control, const MethodInfo& method,
                         const std::vector<ArgValue>& args) {
    return method.invoke(control, args);
}

}  // namespace qxcontrol
