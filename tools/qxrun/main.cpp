// qxrun: runs video through the overlay filter, hosted in a filter graph as any COM host would,
// and drives its overlays from a control script. See docs/qxrun.md and --help.
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/qxrun/console.h"
#include "tools/qxrun/demo.h"
#include "tools/qxrun/exit_codes.h"
#include "tools/qxrun/host_run.h"
#include "tools/qxrun/options.h"

namespace {

std::atomic<bool> g_stop{false};

// The first SIGINT or SIGTERM ends the input after the current frame, so the output is closed
// properly; a second one ends the process at once.
void OnSignal(int signal) {
    if (g_stop.exchange(true)) {
        ::signal(signal, SIG_DFL);
        ::raise(signal);
    }
}

}  // namespace

int main(int argc, char** argv) {
    using namespace qxrun;
    const std::vector<std::string> args(argv + 1, argv + argc);
    Options options;
    if (const std::string bad = ParseOptions(args, &options); !bad.empty()) {
        std::fprintf(stderr, "qxrun: %s\n", bad.c_str());
        return kExitUsage;
    }
    if (options.help) {
        std::fputs(HelpText().c_str(), stdout);
        return kExitOk;
    }

    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);

    // Script results go to standard output unless the video does.
    const bool videoOnStdout = options.output == "-";
    Console console(videoOnStdout ? stderr : stdout, !options.quiet && isatty(STDERR_FILENO) == 1);
    if (options.demo) return RunDemo(console, options.module, g_stop);
    return RunHost(options, console, g_stop).exitCode;
}
