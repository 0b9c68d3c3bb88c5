// Parses arbitrary text as a control script and makes every call it yields on a recording fake.
#include <cstdint>
#include <sstream>
#include <string_view>

#include "tests/include/recording_control.h"
#include "tools/qxrun/script.h"
#include "tools/qxrun/script_executor.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    qxrun::ParsedScript parsed = qxrun::ParseScript(text, "fuzz");
    for (const auto& error : parsed.errors) {
        if (error.rfind("fuzz:", 0) != 0) __builtin_trap();  // every error names its line
    }
    RecordingControl control;
    qxrun::ScriptExecutor executor(std::move(parsed.calls));
    std::ostringstream report, warnings;
    executor.ApplyDue(INT64_MAX, &control, report, warnings);
    if (executor.Pending() != 0) __builtin_trap();
    return 0;
}
