#pragma once

// Which of the window's commands can be chosen, decided in one place from what the
// window holds: the container and its kind's row, the selection, the job that runs and
// the container's history.

#include <cstddef>

namespace quiver {

struct TContainerKindInfo;

struct TWindowFacts {
    // The open container, if any, and its kind's row (nullptr for a kind not in the table).
    bool Opened = false;
    const TContainerKindInfo* Kind = nullptr;
    bool HasDirs = false;
    bool CanRename = false;
    std::size_t Selected = 0;
    // A job runs; commands that start work of their own wait for it.
    bool JobRunning = false;
    bool HasRecent = false;
    // The history holds a change to take back, or an undo to take back in turn.
    bool CanUndo = false;
    bool CanRedo = false;
    // The list shows a comparison with another container or folder.
    bool Comparing = false;
};

struct TCommandStates {
    // Open container, New Container, Reopen, Associate, Close, Refresh, Paste.
    bool StartsWork = false;
    bool Reopen = false;
    // Open, Extract, Extract All, Extract Directory: read the container.
    bool Reads = false;
    // Add, Add Folder, Delete: write it.
    bool Writes = false;
    bool Move = false;
    // Move Up and Down: kinds whose order is meaning.
    bool Reorder = false;
    // F2 in the list; for a kind without rename in place, through a rebuild.
    bool Rename = false;
    bool Undo = false;
    bool Redo = false;
    bool History = false;
    bool Copy = false;
    // The filter's "All directories".
    bool AllDirectories = false;
    // Compare With... and Compare with Folder...: a job that reads the container.
    bool Compare = false;
    // Stop Comparing, the "Only differences" check and the comparison's counts.
    bool Comparison = false;
};

// Whether the kind's files can be written.
bool KindWritable(const TContainerKindInfo* kind);

TCommandStates DecideCommandStates(const TWindowFacts& facts);

}  // namespace quiver
