// qxrun --send ADDRESS [LINE...]: a control client without extra tools. It sends its arguments
// (one line each) or, without any, its standard input as it comes, prints every answer on
// standard output, and ends when the server has answered everything and closed the connection.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace qxrun {

// Exit codes of a client run besides 0 (every answer OK) and 1 (bad command line).
inline constexpr int kExitControlError = 7;       // at least one answer was ERR
inline constexpr int kExitControlConnection = 8;  // no connection, or it broke

// Runs the client; returns its exit code. Messages go to `errors`.
int RunControlClient(const std::string& address, const std::vector<std::string>& lines,
                     std::FILE* answers, std::FILE* errors);

}  // namespace qxrun
