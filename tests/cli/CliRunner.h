#pragma once

// Runs the built quiver-cli as a user would: a separate process in a directory of the
// test's choosing, with its standard output and standard error captured apart.

#include <functional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace quiver::test {

// Whether a command's output holds part.
inline bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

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

// Runs quiver-cli as another user, given by numbers that need no account: user id, group
// id and further groups, through setpriv. Status 127 when it could not be started.
TRunResult RunQuiverCliAs(unsigned user, unsigned group, const std::vector<unsigned>& groups,
                          const std::vector<std::string>& args, const std::string& workDir);

// Runs quiver-cli and interrupts it as Ctrl-C does (SIGINT) once ready(child) holds, which
// is asked every millisecond while it runs. Interrupted tells whether it still ran then.
struct TInterruptedRun {
    TRunResult Result;
    bool Interrupted = false;
};
TInterruptedRun RunQuiverCliInterrupted(const std::vector<std::string>& args, const std::string& workDir,
                                        const std::function<bool(pid_t child)>& ready);

// A program of Debian's games or on the search path, or "".
std::string FindProgram(const std::string& name);

// The Windows build of quiver-cli that QUIVER_CLI_UNDER_WINE names, run through wine in
// place of the one built beside the tests; "" when the tests hold the host's.
std::string WindowsCliUnderTest();

// A path with "/" between its parts as the quiver-cli under test prints it: Windows
// separates with "\\", which JSON doubles.
std::string ShownPath(std::string path);
std::string JsonShownPath(std::string path);
// How the quiver-cli under test tells a link in the way; Windows also has junctions.
std::string LinkNotFollowed();

}  // namespace quiver::test

// Skips a check whose subject the Windows build does not have, saying why.
#define QUIVER_SKIP_FOR_WINDOWS_CLI(reason)                                                                            \
    if (!::quiver::test::WindowsCliUnderTest().empty())                                                                \
    GTEST_SKIP() << "Not for the Windows quiver-cli: " << (reason)
