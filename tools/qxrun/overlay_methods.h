// The methods of IOverlayControl as the control script sees them: name, slot, the arguments a
// script line gives, and what a getter hands back. Invoke makes the call on a real interface.
#pragma once

#include <string>
#include <vector>

#include "qxfilter/overlay_control.h"
#include "tools/qxrun/script_values.h"

namespace qxrun {

enum class ArgKind { kInt, kFloat, kBool, kColor, kString, kFont };

struct ArgSpec {
    ArgKind kind;
    const char* name;
};

struct ArgValue;
struct InvokeResult;
// Makes one method's call with the script's arguments (as many as the method takes, optional ones
// possibly left out) and formats what a getter hands back.
using Invoker = InvokeResult (*)(IOverlayControl* control, const std::vector<ArgValue>& args);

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

// Buffer size for GetText / GetImageFile when the script leaves it out, and the largest allowed.
inline constexpr int kDefaultTextBuffer = 1024;
inline constexpr int kMaxTextBuffer = 1 << 20;

struct InvokeResult {
    HRESULT result = 0;
    std::string output;  // a getter's values in script syntax; empty for setters
};

// Calls `method` on `control` with `args`.
inline InvokeResult Invoke(IOverlayControl* control, const MethodInfo& method,
                           const std::vector<ArgValue>& args) {
    return method.invoke(control, args);
}

}  // namespace qxrun
