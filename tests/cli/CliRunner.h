#pragma once

// Runs the built quiver-cli as a user would: a separate process in a directory of the
// test's choosing, with its standard output and standard error captured apart.

#include <string>
#include <vector>

namespace quiver::test {

struct TRunResult {
    int Status = -1;
    std::string Out;
    std::string Err;
};

TRunResult RunQuiverCli(const std::vector<std::string>& args, const std::string& workDir);
// The same for another program, by its path; Status 127 when it could not be started.
// env holds "NAME=value" settings added to the program's environment.
TRunResult RunProgram(const std::string& program, const std::vector<std::string>& args, const std::string& workDir,
                      const std::vector<std::string>& env = {});

}  // namespace quiver::test
