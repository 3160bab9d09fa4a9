#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace quiver::cli {

// esInterrupted is what a shell reports for a program ended by Ctrl-C (128 + SIGINT).
enum TExitStatus : int { esSuccess = 0, esFailure = 1, esUsage = 2, esInterrupted = 130 };

// Runs one command line (without the program name) and gives the exit status.
int RunCli(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);

}  // namespace quiver::cli
