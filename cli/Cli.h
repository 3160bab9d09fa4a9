#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace quiver::cli {

enum TExitStatus : int { esSuccess = 0, esFailure = 1, esUsage = 2 };

// Runs one command line (without the program name) and gives the exit status.
int RunCli(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);

}  // namespace quiver::cli
