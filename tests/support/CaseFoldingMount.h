#pragma once

// A small exFAT file system mounted for one test: a target that ignores the case of
// every letter, as the memory cards and USB sticks that games' files are copied to do.
// It needs the superuser, a loop device, /dev/fuse and the exfatprogs and exfat-fuse
// packages; where any is missing it is not mounted and Problem says why, for a skip.

#include "support/TestSupport.h"

#include <string>

namespace quiver::test {

class TCaseFoldingMount {
public:
    TCaseFoldingMount();
    ~TCaseFoldingMount();
    TCaseFoldingMount(const TCaseFoldingMount&) = delete;
    TCaseFoldingMount& operator=(const TCaseFoldingMount&) = delete;

    // "" once mounted.
    const std::string& Problem() const { return FProblem; }
    // The mounted file system's root.
    std::string Path() const { return FDir.File("mnt"); }

private:
    TTempDir FDir;
    std::string FDevice;
    bool FMounted = false;
    std::string FProblem;
};

}  // namespace quiver::test
