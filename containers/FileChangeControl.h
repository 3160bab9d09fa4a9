#pragma once

#include "containers/Platform.h"

#include <string>

namespace quiver {

// Tells whether a file changed since the last snapshot. The snapshot holds the size,
// the last-write and inode-change times at full resolution and the file's identity, so
// a same-size rewrite is noticed even where the last-write time was set back or is
// coarse, a file swapped in by rename is noticed, and a time-zone change is not mistaken
// for one. Only the directory entry is read; the file is never opened.
class TFileChangeControl {
public:
    void SetFile(const std::string& path);
    // Compares against the snapshot without renewing it.
    bool Changed() const;
    // After a step of this program's own that touches the file's entry but not its
    // bytes (a second name, a rename of that name): takes the new change time, unless
    // anything else differs, which stays noticed.
    void AcceptOwnChange();

    const std::string& FileName() const { return FFileName; }

private:
    std::string FFileName;
    platform::TFileStamp FStamp;
};

}  // namespace quiver
