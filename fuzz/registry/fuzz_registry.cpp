// Feeds arbitrary text to the registry file parser: whatever it accepts must format back to text
// that parses to the same tree, and formatting is stable from then on.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/registry/registry_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    qx::RegistryTree tree;
    std::string error;
    if (!qx::ParseRegistry(text, &tree, &error)) {
        if (error.empty()) std::abort();  // a refusal always says why
        return 0;
    }
    const std::string formatted = qx::FormatRegistry(tree);
    qx::RegistryTree again;
    if (!qx::ParseRegistry(formatted, &again, &error)) std::abort();
    if (qx::FormatRegistry(again) != formatted) std::abort();
    return 0;
}
