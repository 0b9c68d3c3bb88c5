// Feeds arbitrary text to the registry file parser: whatever it accepts keeps the registry's limits
// and formats back to text of about its size that parses to the same tree, and formatting is
// stable from then on.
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
    if (!tree.FindLimitFault().empty()) std::abort();  // accepted means within the limits
    const std::string formatted = qx::FormatRegistry(tree);
    // Formatting writes each key once, with its path, so the text grows with the input: at most
    // by escaping (a raw DEL becomes \x7F) and by zero-padding dwords.
    if (formatted.size() > 64 + 4 * size) std::abort();
    qx::RegistryTree again;
    if (!qx::ParseRegistry(formatted, &again, &error)) std::abort();
    if (qx::FormatRegistry(again) != formatted) std::abort();
    return 0;
}
