// qxrun's exit status, one value per kind of failure (listed in --help and docs/qxrun.md).
#pragma once

namespace qxrun {

enum ExitCode {
    kExitOk = 0,
    kExitUsage = 1,         // the command line is wrong
    kExitScript = 2,        // the control script has bad lines (nothing was run)
    kExitInput = 3,         // the input is missing, unreadable or malformed
    kExitOutput = 4,        // an output file or snapshot could not be written
    kExitModule = 5,        // the filter module cannot be loaded or cannot create the filter
    kExitGraph = 6,         // the filters cannot be connected, or the graph stopped with an error
    kExitInterrupted = 130  // stopped by SIGINT or SIGTERM; what was processed is written
};

}  // namespace qxrun
