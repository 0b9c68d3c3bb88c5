// qxregsvr [-u] [-s] PATH: loads an in-process module and calls its DllRegisterServer (or, with -u,
// DllUnregisterServer) against the registry file, then unloads it.
#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "hresult_text.h"
#include "platform/registry/registry_store.h"

namespace {

// The values are the exit statuses PrintUsage lists.
enum ExitCode {
    kSuccess = 0,
    kUsage = 1,
    kLoadFailed = 3,
    kNoEntryPoint = 4,
    kCallFailed = 5,
};

void PrintUsage(std::FILE* out) {
    std::fputs(
        "Usage: qxregsvr [-u] [-s] PATH\n"
        "Registers the in-process COM module PATH (a shared library such as libqxfilter.so) by\n"
        "calling its DllRegisterServer, or unregisters it with -u (DllUnregisterServer).\n"
        "\n"
        "  -u, --unregister  unregister instead of register\n"
        "  -s, --silent      print nothing on success\n"
        "  -h, --help        show this help\n"
        "\n"
        "The registry file is $QX_REGISTRY, else $XDG_CONFIG_HOME/qxfilter/registry, else\n"
        "~/.config/qxfilter/registry.\n"
        "\n"
        "Exit status: 0 done; 1 bad command line; 3 the module cannot be loaded; 4 it does not\n"
        "export the entry point; 5 the entry point reported a failure.\n",
        out);
}

int UsageError(const char* message) {
    std::fprintf(stderr, "qxregsvr: %s\n", message);
    std::fputs("Try 'qxregsvr --help'.\n", stderr);
    return kUsage;
}

}  // namespace

int main(int argc, char** argv) {
    bool unregister = false;
    bool silent = false;
    const char* path = nullptr;
    bool optionsDone = false;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        // A lone "-" is not an option and is taken as the path; after "--" every argument is a
        // path candidate.
        if (!optionsDone && arg[0] == '-' && arg[1] != '\0') {
            if (std::strcmp(arg, "--") == 0) {
                optionsDone = true;
            } else if (std::strcmp(arg, "-u") == 0 || std::strcmp(arg, "--unregister") == 0) {
                unregister = true;
            } else if (std::strcmp(arg, "-s") == 0 || std::strcmp(arg, "--silent") == 0) {
                silent = true;
            } else if (std::strcmp(arg, "-h") == 0 || std::strcmp(arg, "--help") == 0) {
                PrintUsage(stdout);
                return kSuccess;
            } else {
                // An unknown option ends parsing at once with status 1.
                return UsageError((std::string("unknown option ") + arg).c_str());
            }
        } else if (path == nullptr) {
            path = arg;
        } else {
            // A second path is refused rather than ignored.
            return UsageError("only one module at a time");
        }
    }
    if (path == nullptr) return UsageError("no module named");

    // A bare file name means the file here, not a search of the library path.
    const std::string file = std::strchr(path, '/') != nullptr ? path : std::string("./") + path;
    const char* entryName = unregister ? "DllUnregisterServer" : "DllRegisterServer";

    // RTLD_NOW resolves every symbol at load, so a missing dependency fails here with dlerror's
    // text; a bare libqxfilter.so is opened as ./libqxfilter.so.
    void* module = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        std::fprintf(stderr, "qxregsvr: cannot load %s: %s\n", path, dlerror());
        return kLoadFailed;
    }
    using EntryPoint = HRESULT (*)();
    // dlsym's pointer is cast to a function taking nothing and returning HRESULT, the signature
    // used for both entry points.
    auto entry = reinterpret_cast<EntryPoint>(dlsym(module, entryName));
    if (entry == nullptr) {
        std::fprintf(stderr, "qxregsvr: %s does not export %s; it is not a registrable module\n",
                     path, entryName);
        dlclose(module);
        return kNoEntryPoint;
    }

    const HRESULT hr = entry();
    // Unloaded right after the call, before the result is looked at; the messages below use only
    // hr and path.
    dlclose(module);
    // The store is only read: for its path on success and for Diagnose on failure.
    const qx::RegistryStore store;
    if (FAILED(hr)) {
        std::fprintf(stderr, "qxregsvr: %s in %s failed: %s\n", entryName, path,
                     DescribeHresult(hr).c_str());
        // The store's own account names the file and what is wrong with it.
        const qx::RegistryStatus status = store.Diagnose();
        // Printed only when Diagnose finds the registry file at fault.
        if (!status.ok()) std::fprintf(stderr, "qxregsvr: %s\n", status.message.c_str());
        return kCallFailed;
    }
    // Silent mode quiets success only; failures always go to stderr.
    if (!silent) {
        std::printf("%s in %s succeeded (registry %s).\n", entryName, path, store.path().c_str());
    }
    return kSuccess;
}
