/*
 * Runs programs as child processes for the tests and gives back their exit status and output.
 * Every run goes through RunChild, which forks, sends both output streams into files of a
 * temporary directory, executes the program, waits for its end and then reads the files. The
 * public functions differ in the command line they build: the host's quiver-cli, the Windows one
 * under wine, or one started through setpriv. The interrupted run also hands RunChild a callback
 * that acts while the child runs.
 */
#include "cli/CliRunner.h"

#include "support/TestSupport.h"

#include <cerrno>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <stdexcept>

#ifndef QUIVER_CLI_PATH
#error "QUIVER_CLI_PATH names the quiver-cli binary under test"
#endif

namespace quiver::test {

std::string WindowsCliUnderTest()
{
    const char* exe = std::getenv("QUIVER_CLI_UNDER_WINE");
    return exe != nullptr ? exe : "";
}

std::string ShownPath(std::string path)
{
    if (!WindowsCliUnderTest().empty())
        std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

// For the Windows program "a/b" becomes a\b and then a\\b; for the host's it stays a/b.
// Backslashes alone are escaped, so path must hold no quotes or control characters.
std::string JsonShownPath(std::string path)
{
    std::string json;
    for (char c : ShownPath(std::move(path)))
        json += c == '\\' ? std::string("\\\\") : std::string(1, c);
    return json;
}

std::string LinkNotFollowed()
{
    return WindowsCliUnderTest().empty() ? "is a symbolic link; it is not followed"
                                         : "is a symbolic link or junction; it is not followed";
}

TRunResult RunQuiverCli(const std::vector<std::string>& args, const std::string& workDir)
{
    const std::string windows = WindowsCliUnderTest();
    if (windows.empty())
        return RunProgram(QUIVER_CLI_PATH, args, workDir);
    std::vector<std::string> wineArgs{windows};
    wineArgs.insert(wineArgs.end(), args.begin(), args.end());
    return RunProgram("wine", wineArgs, workDir);
}

namespace {

// Each test process keeps the histories of its changes apart from the user's own.
const std::string& StateHomeSetting()
{
    // Made on the first call and kept until the test process ends, so its children share one state
    // directory. setting is built from home and must come after it.
    static TTempDir home;
    static const std::string setting = "XDG_STATE_HOME=" + home.Path().string();
    return setting;
}

TRunResult RunChild(const std::string& programPath, const std::vector<std::string>& args, const std::string& workDir,
                    const std::vector<std::string>& env, const std::function<void(pid_t)>& started)
{
    TTempDir capture;
    std::string outPath = capture.File("stdout");
    std::string errPath = capture.File("stderr");
    std::vector<char*> argv;
    std::string program = programPath;
    argv.push_back(program.data());
    // execvp takes pointers to writable characters, so the arguments are copied. argv points into
    // these copies, which must not change or move before the exec.
    std::vector<std::string> copies(args);
    for (std::string& arg : copies)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    // Asked for before the fork: made first in the child, the directory would be unknown to the
    // parent and to later runs.
    const std::string& stateHome = StateHomeSetting();
    pid_t child = fork();
    if (child < 0)
        throw std::runtime_error("fork failed");
    if (child == 0) {
        int in = open("/dev/null", O_RDONLY);
        int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || out < 0 || err < 0 || chdir(workDir.c_str()) != 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 ||
            dup2(err, 2) < 0)
            _exit(127);
        // putenv keeps the pointer instead of copying, which is enough until the exec. The
        // caller's settings come second, so they win over this one.
        putenv(const_cast<char*>(stateHome.c_str()));
        for (const std::string& setting : env)
            putenv(const_cast<char*>(setting.c_str()));
        execvp(argv[0], argv.data());
        _exit(127);
    }
    if (started)
        started(child);
    int status = 0;
    while (waitpid(child, &status, 0) < 0)
        if (errno != EINTR)
            throw std::runtime_error("waitpid failed");
    TRunResult result;
    // A child ended by a signal gets 128 plus its number, as in a shell: SIGINT is 2, which gives
    // 130.
    result.Status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.Out = ReadFile(outPath);
    result.Err = ReadFile(errPath);
    return result;
}

}  // namespace

TRunResult RunProgram(const std::string& programPath, const std::vector<std::string>& args, const std::string& workDir,
                      const std::vector<std::string>& env)
{
    return RunChild(programPath, args, workDir, env, {});
}

TRunResult RunQuiverCliAs(unsigned user, unsigned group, const std::vector<unsigned>& groups,
                          const std::vector<std::string>& args, const std::string& workDir)
{
    std::string list;
    for (unsigned member : groups)
        list += (list.empty() ? "" : ",") + std::to_string(member);
    // "--" ends setpriv's own options, so those in args reach quiver-cli.
    std::vector<std::string> setprivArgs{
        "--reuid", std::to_string(user), "--regid", std::to_string(group), "--groups", list, "--", QUIVER_CLI_PATH};
    setprivArgs.insert(setprivArgs.end(), args.begin(), args.end());
    return RunProgram("setpriv", setprivArgs, workDir);
}

TInterruptedRun RunQuiverCliInterrupted(const std::vector<std::string>& args, const std::string& workDir,
                                        const std::function<bool(pid_t child)>& ready)
{
    TInterruptedRun run;
    run.Result = RunChild(QUIVER_CLI_PATH, args, workDir, {}, [&](pid_t child) {
        for (;;) {
            // Looked at, not reaped: the caller waits for it.
            siginfo_t info{};
            // With WNOHANG waitid also returns 0 while the child still runs; si_pid, zeroed
            // before, then stays 0.
            if (waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid != 0)
                return;
            if (ready(child)) {
                run.Interrupted = kill(child, SIGINT) == 0;
                return;
            }
            usleep(1000);
        }
    });
    return run;
}

std::string FindProgram(const std::string& name)
{
    std::vector<std::string> dirs = {"/usr/games"};
    if (const char* path = std::getenv("PATH")) {
        std::stringstream parts(path);
        for (std::string dir; std::getline(parts, dir, ':');)
            dirs.push_back(dir);
    }
    for (const std::string& dir : dirs) {
        const std::filesystem::path candidate = std::filesystem::path(dir) / name;
        if (!dir.empty() && std::filesystem::is_regular_file(candidate))
            return candidate.string();
    }
    return "";
}

}  // namespace quiver::test
