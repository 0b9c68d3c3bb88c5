// The Windows suite, run under Wine: one case per run, named on the command line, so each is a test
// of its own. Exit 0 when every check of the case held.
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "tests/windows/graph_cases.h"
#include "tests/windows/registration_cases.h"

namespace {

struct Case {
    const char* name;
    bool (*run)();
};

const Case kCases[] = {
    {"registered", CheckRegistered},
    {"unregistered", CheckUnregistered},
    {"unload", CheckUnloadAfterLastRelease},
    {"passthrough", CheckFramesPassUnchanged},
    {"caption", CheckCaptionChangesOnlyItsBox},
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: qxfilter_wine_test CASE\n");
        return 2;
    }
    for (const Case& c : kCases) {
        if (std::strcmp(argv[1], c.name) != 0) continue;
        if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) return 1;
        const bool passed = c.run();
        CoUninitialize();
        std::printf("%s: %s\n", c.name, passed ? "passed" : "FAILED");
        return passed ? 0 : 1;
    }
    std::fprintf(stderr, "qxfilter_wine_test: no case %s\n", argv[1]);
    return 2;
}
