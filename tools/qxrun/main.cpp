// qxrun: runs video through the overlay filter, hosted in a filter graph as any COM host would,
// and drives its overlays from a control script. See docs/qxrun.md and --help.
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/qxrun/console.h"
#include "tools/qxrun/demo.h"
#include "tools/qxrun/exit_codes.h"
#include "tools/qxrun/host_session.h"
#include "tools/qxrun/interrupt.h"
#include "tools/qxrun/live/control_client.h"
#include "tools/qxrun/options.h"
#include "tools/qxrun/stream_io.h"

namespace {

qxrun::Interrupt* g_interrupt = nullptr;
std::atomic<int> g_signals{0};  // lock-free, so a signal handler may use it

// The first SIGINT or SIGTERM ends the input after the current frame (a read waiting for a
// stalled producer included), so the output is closed properly; a second one ends the process
// at once.
void OnSignal(int signal) {
    if (g_signals.fetch_add(1) > 0) {
        ::signal(signal, SIG_DFL);
        ::raise(signal);
        return;
    }
    if (g_interrupt != nullptr) g_interrupt->Request();
}

// Text for standard output; a failed write (a full disk, a closed pipe) is an error.
int PrintOrFail(const std::string& text, FILE* stream) {
    if (std::fputs(text.c_str(), stream) < 0 || std::fflush(stream) != 0) {
        std::fprintf(stderr, "qxrun: standard output: write failed: %s\n",
                     qxrun::DescribeWriteError(errno).c_str());
        return qxrun::kExitOutput;
    }
    return qxrun::kExitOk;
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
    // A closed pipe on any output is a failed write (reported, exit 4), never a silent death.
    ::signal(SIGPIPE, SIG_IGN);
    if (options.help) return PrintOrFail(HelpText(), stdout);
    if (options.version) return PrintOrFail(VersionText(), stdout);
    if (options.send) return RunControlClient(*options.send, options.sendLines, stdout, stderr);
    if (options.usage) {
        PrintOrFail(UsageText(), stderr);
        return kExitUsage;
    }

    static Interrupt interrupt;
    g_interrupt = &interrupt;
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);

    // Script results go to standard output unless the video does.
    const bool videoOnStdout = options.output == "-";
    Console console(videoOnStdout ? stderr : stdout, isatty(STDERR_FILENO) == 1, options.quiet);
    if (options.demo) return RunDemo(console, options.module, options.demoDir, interrupt);
    return RunHost(options, console, interrupt).exitCode;
}
