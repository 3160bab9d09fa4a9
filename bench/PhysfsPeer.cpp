// A peer for the benchmark suite: what a program built on PhysicsFS (Debian's libphysfs)
// does to list or extract a container. The container is mounted, its tree walked with
// PHYSFS_enumerate and PHYSFS_stat, and every file read through PHYSFS_openRead in 64 KB
// pieces. PhysicsFS reads PAK and WAD among the kinds Quiver knows; not GOB, LFD, LAB or
// GOB 2.0.
//
//   quiver-bench-physfs list FILE          every file's path, one a line
//   quiver-bench-physfs extract FILE DIR   every file written under DIR, its tree recreated

#include <physfs.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

std::string LastError()
{
    const char* message = PHYSFS_getErrorByCode(PHYSFS_getLastErrorCode());
    return message != nullptr ? message : "unknown error";
}

class TLibrary {
public:
    explicit TLibrary(const char* argv0)
    {
        if (PHYSFS_init(argv0) == 0)
            throw std::runtime_error("cannot start PhysicsFS: " + LastError());
    }
    ~TLibrary() { PHYSFS_deinit(); }
    TLibrary(const TLibrary&) = delete;
    TLibrary& operator=(const TLibrary&) = delete;
};

struct TFileCloser {
    void operator()(PHYSFS_File* file) const { PHYSFS_close(file); }
    void operator()(std::FILE* file) const { std::fclose(file); }
};

PHYSFS_EnumerateCallbackResult Collect(void* data, const char*, const char* name)
{
    static_cast<std::vector<std::string>*>(data)->emplace_back(name);
    return PHYSFS_ENUM_OK;
}

// How many entries were left out because PhysicsFS refuses their names as paths: a WAD's
// lump may be named with a backslash (Doom's sprites VILE\1 and the like), which it lists
// but will not open.
std::size_t Refused = 0;

// Calls visit(path, isDirectory) for everything under directory ("" is the root), parents
// before their contents.
template <typename TVisit>
void Walk(const std::string& directory, TVisit&& visit)
{
    std::vector<std::string> names;
    if (PHYSFS_enumerate(directory.c_str(), Collect, &names) == 0)
        throw std::runtime_error("cannot list \"" + directory + "\": " + LastError());
    for (const std::string& name : names) {
        const std::string path = directory.empty() ? name : directory + "/" + name;
        PHYSFS_Stat stat;
        if (PHYSFS_stat(path.c_str(), &stat) == 0) {
            const PHYSFS_ErrorCode code = PHYSFS_getLastErrorCode();
            if (code == PHYSFS_ERR_BAD_FILENAME) {
                ++Refused;
                continue;
            }
            throw std::runtime_error("cannot stat \"" + path + "\": " + PHYSFS_getErrorByCode(code));
        }
        const bool isDirectory = stat.filetype == PHYSFS_FILETYPE_DIRECTORY;
        visit(path, isDirectory);
        if (isDirectory)
            Walk(path, visit);
    }
}

void List()
{
    std::string lines;
    Walk("", [&](const std::string& path, bool isDirectory) {
        if (isDirectory)
            return;
        lines += path;
        lines += '\n';
        if (lines.size() >= 1 << 16) {
            std::fwrite(lines.data(), 1, lines.size(), stdout);
            lines.clear();
        }
    });
    if (std::fwrite(lines.data(), 1, lines.size(), stdout) != lines.size() || std::fflush(stdout) != 0)
        throw std::runtime_error("cannot write the list");
}

void Copy(const std::string& path, const std::filesystem::path& target, std::vector<char>& buffer)
{
    std::unique_ptr<PHYSFS_File, TFileCloser> in(PHYSFS_openRead(path.c_str()));
    if (!in)
        throw std::runtime_error("cannot open \"" + path + "\": " + LastError());
    std::unique_ptr<std::FILE, TFileCloser> out(std::fopen(target.c_str(), "wb"));
    if (!out)
        throw std::runtime_error("cannot create " + target.string());
    for (;;) {
        const PHYSFS_sint64 count = PHYSFS_readBytes(in.get(), buffer.data(), buffer.size());
        if (count < 0)
            throw std::runtime_error("cannot read \"" + path + "\": " + LastError());
        if (count == 0)
            break;
        const auto bytes = static_cast<std::size_t>(count);
        if (std::fwrite(buffer.data(), 1, bytes, out.get()) != bytes)
            throw std::runtime_error("cannot write " + target.string());
    }
    if (std::fclose(out.release()) != 0)
        throw std::runtime_error("cannot write " + target.string());
}

void Extract(const std::filesystem::path& directory)
{
    std::filesystem::create_directories(directory);
    std::vector<char> buffer(1 << 16);
    Walk("", [&](const std::string& path, bool isDirectory) {
        const std::filesystem::path target = directory / path;
        if (isDirectory)
            std::filesystem::create_directory(target);
        else
            Copy(path, target, buffer);
    });
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string command = argc > 1 ? argv[1] : "";
    if (!(command == "list" && argc == 3) && !(command == "extract" && argc == 4)) {
        std::fprintf(stderr, "usage: quiver-bench-physfs list FILE\n"
                             "       quiver-bench-physfs extract FILE DIR\n");
        return 2;
    }
    try {
        TLibrary library(argv[0]);
        if (PHYSFS_mount(argv[2], nullptr, 0) == 0)
            throw std::runtime_error(std::string("cannot mount ") + argv[2] + ": " + LastError());
        if (command == "list")
            List();
        else
            Extract(argv[3]);
        if (Refused != 0)
            std::fprintf(stderr, "quiver-bench-physfs: left out %zu entries whose names PhysicsFS refuses\n", Refused);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "quiver-bench-physfs: %s\n", error.what());
        return 1;
    }
    return 0;
}
