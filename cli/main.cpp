#include "cli/Cli.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    return quiver::cli::RunCli(args, stdout, stderr);
}
