/*
 * Builds an exFAT file system in an 8 MiB image file and mounts it through a loop device, all by
 * shell commands run in the constructor. The first check or command that fails leaves its reason
 * in FProblem and ends the constructor. FDevice and FMounted record how far the set-up got, and
 * the destructor undoes just that part.
 */
#include "support/CaseFoldingMount.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace quiver::test {

namespace {

#ifndef _WIN32
// Runs a command of the shell with its output dropped; true when it succeeded.
bool Run(const std::string& command)
{
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// The first line a command of the shell prints; "" when it failed.
std::string FirstLine(const std::string& command)
{
    FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r");
    if (pipe == nullptr)
        return {};
    char line[512] = {};
    bool read = std::fgets(line, sizeof line, pipe) != nullptr;
    // pclose waits for the command and gives its exit status, so output from a command that then
    // failed is dropped.
    int status = ::pclose(pipe);
    std::string text = read && status == 0 ? line : "";
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}
#endif

}  // namespace

TCaseFoldingMount::TCaseFoldingMount()
{
#ifdef _WIN32
    FProblem = "Not on Windows: it mounts an exFAT image through FUSE";
#else
    if (::geteuid() != 0) {
        FProblem = "mounting an exFAT image needs the superuser";
        return;
    }
    for (const char* tool : {"mkfs.exfat", "mount.exfat-fuse", "losetup"})
        if (!Run(std::string("command -v ") + tool)) {
            FProblem = std::string(tool) + " is not installed (scripts/install-deps.sh installs it)";
            return;
        }
    if (!std::filesystem::exists("/dev/fuse")) {
        FProblem = "there is no /dev/fuse";
        return;
    }
    const std::string image = FDir.File("exfat.img");
    std::filesystem::create_directory(Path());
    {
        std::FILE* file = std::fopen(image.c_str(), "wb");
        if (file != nullptr)
            std::fclose(file);
    }
    // resize_file works on an existing file only, hence the empty one created above.
    std::filesystem::resize_file(image, 8 * 1024 * 1024);
    if (!Run("mkfs.exfat '" + image + "'")) {
        FProblem = "mkfs.exfat could not make an image";
        return;
    }
    // exfat-fuse run by the superuser wants a block device, not the image file itself.
    FDevice = FirstLine("losetup --find --show '" + image + "'");
    if (FDevice.empty()) {
        FProblem = "no loop device could be attached here";
        return;
    }
    // On failure here FDevice stays set while FMounted stays false, so the destructor detaches the
    // device without unmounting.
    if (!Run("mount.exfat-fuse '" + FDevice + "' '" + Path() + "'")) {
        FProblem = "mount.exfat-fuse could not mount the image";
        return;
    }
    FMounted = true;
#endif
}

TCaseFoldingMount::~TCaseFoldingMount()
{
#ifndef _WIN32
    // The unmount comes first because a mounted file system keeps its loop device busy. FDir is
    // destroyed after this body, so its clean-up finds a plain directory at Path().
    if (FMounted)
        Run("umount '" + Path() + "'");
    if (!FDevice.empty())
        Run("losetup --detach '" + FDevice + "'");
#endif
}

}  // namespace quiver::test
