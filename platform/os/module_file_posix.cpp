#include "platform/os/module_file.h"

#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>

namespace qx {

HINSTANCE ModuleContaining(const void* address) {
    Dl_info info{};
    if (dladdr(address, &info) == 0) return nullptr;
    return static_cast<HINSTANCE>(info.dli_fbase);
}

std::string ModuleFilePath(HINSTANCE module) {
    Dl_info info{};
    if (module == nullptr || dladdr(module, &info) == 0 || info.dli_fname == nullptr ||
        info.dli_fbase != static_cast<void*>(module)) {
        return {};
    }
    // dli_fname is the name the module was loaded by, which may be relative.
    char full[PATH_MAX];
    return realpath(info.dli_fname, full) != nullptr ? full : info.dli_fname;
}

}  // namespace qx
