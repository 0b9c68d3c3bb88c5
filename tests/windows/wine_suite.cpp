// The Windows suite, run under Wine: one case per run, named on the command line, so each is a test
// of its own. Exit 0 when every check of the case held.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "tests/windows/avi_cases.h"
#include "tests/windows/c_host.h"
#include "tests/windows/graph_cases.h"
#include "tests/windows/registration_cases.h"

namespace {

std::wstring Widen(const char* text) {
    return std::wstring(text, text + std::strlen(text));
}

bool RunCase(int argc, char** argv) {
    const std::string name = argv[1];
    if (name == "registered") return CheckRegistered();
    if (name == "unregistered") return CheckUnregistered();
    if (name == "unload") return CheckUnloadAfterLastRelease();
    if (name == "passthrough") return CheckFramesPassUnchanged();
    if (name == "caption") return CheckCaptionChangesOnlyItsBox();
    if (name == "image") return CheckImageSlotFromBmp();
    if (name == "c_host") {
        const int line = RunPlainCHost();
        if (line != 0) std::fprintf(stderr, "c_host.c:%d: unexpected answer\n", line);
        return line == 0;
    }
    if (name == "avi" && argc == 4) {
        return CheckAviThroughSystemSplitter(Widen(argv[2]).c_str(), Widen(argv[3]).c_str());
    }
    std::fprintf(stderr, "qxfilter_wine_test: no case %s with %d arguments\n", argv[1], argc - 2);
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: qxfilter_wine_test CASE [ARGS...]\n");
        return 2;
    }
    if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) return 1;
    const bool passed = RunCase(argc, argv);
    CoUninitialize();
    std::printf("%s: %s\n", argv[1], passed ? "passed" : "FAILED");
    return passed ? 0 : 1;
}
