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

}  // namespace quiver::test
