// One run of qxrun: the script, the input, the filter from its module in a graph, the outputs,
// and the summary. Three threads carry the frames: a reader (input to YUY2), the graph's
// streaming thread (the script's calls, the filter) and a writer (outputs and snapshots), with a
// few frames in flight between them, in order. The script's calls for frame N are made on the
// streaming thread right before frame N enters the filter (after frame N - 1 has left it), so
// every call applies from frame N on; calls whose frame never comes are reported and not made.
#pragma once

#include <cstdint>

#include "tools/qxrun/console.h"
#include "tools/qxrun/interrupt.h"
#include "tools/qxrun/options.h"

namespace qxrun {

struct RunResult {
    int exitCode = 0;
    int64_t frames = 0;  // frames written (each one whole)
    double seconds = 0;  // from the start of streaming to the end
    int64_t snapshots = 0;
    size_t callsMade = 0;
    size_t callsRejected = 0;  // calls that returned anything but 0
    size_t callsPending = 0;   // calls whose frame never came
};

// Frames between two threads of the run, at most.
inline constexpr size_t kFramesInFlight = 3;

// Runs the options (neither --help nor the demo). `interrupt` ends the input early (SIGINT);
// what was processed until then is written as usual.
RunResult RunHost(const Options& options, Console& console, const Interrupt& interrupt);

}  // namespace qxrun
