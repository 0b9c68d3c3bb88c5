/*
 * Maps addresses and module handles to Windows modules and their UTF-8 file names through the
 * wide-character calls.
 */
#include "platform/os/module_file.h"

#include <windows.h>

#include <vector>

namespace qx {

HINSTANCE ModuleContaining(const void* address) {
    HMODULE module = nullptr;
    const DWORD flags =
        GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT;
    if (!GetModuleHandleExW(flags, static_cast<LPCWSTR>(address), &module)) return nullptr;
    return module;
}

std::string ModuleFilePath(HINSTANCE module) {
    if (module == nullptr) return {};
    // Long paths: grow the buffer until the name fits.
    std::vector<wchar_t> name(MAX_PATH);
    for (;;) {
        const DWORD length = GetModuleFileNameW(module, name.data(), DWORD(name.size()));
        if (length == 0) return {};
        // A result equal to the buffer size means the name was truncated; doubling the buffer
        // stops at 32768 characters.
        if (length < name.size()) {
            name.resize(length);
            break;
        }
        if (name.size() >= 32768) return {};
        name.resize(name.size() * 2);
    }
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, name.data(), int(name.size()), nullptr, 0,
                                          nullptr, nullptr);
    std::string text(size_t(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, name.data(), int(name.size()), text.data(), bytes, nullptr,
                        nullptr);
    return text;
}

}  // namespace qx
