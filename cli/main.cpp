#include "cli/Cli.h"

#include <cstdio>
#include <string>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <shellapi.h>

namespace {

// The arguments as UTF-8, whatever the system's ANSI code page: the core takes paths in
// UTF-8 and hands them to the system as UTF-16.
std::vector<std::string> Utf8Arguments()
{
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> args;
    for (int i = 1; wide != nullptr && i < count; ++i) {
        const int length = WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
        std::string arg(static_cast<std::size_t>(length > 0 ? length - 1 : 0), '\0');
        if (length > 1)
            WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, arg.data(), length, nullptr, nullptr);
        args.push_back(std::move(arg));
    }
    LocalFree(wide);
    return args;
}

}  // namespace

int main()
{
    // Output is the same bytes as on other systems: no line-end translation, and a
    // console shows UTF-8 names as their letters.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    SetConsoleOutputCP(CP_UTF8);
    return quiver::cli::RunCli(Utf8Arguments(), stdout, stderr);
}

#else

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    return quiver::cli::RunCli(args, stdout, stderr);
}

#endif
