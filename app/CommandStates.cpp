#include "CommandStates.h"

#include "containers/ContainerKinds.h"

namespace quiver {

bool KindWritable(const TContainerKindInfo* kind)
{
    return kind != nullptr && kind->Creator != nullptr;
}

TCommandStates DecideCommandStates(const TWindowFacts& facts)
{
    TCommandStates states;
    const bool free = !facts.JobRunning;
    const bool opened = facts.Opened;
    const bool writable = opened && KindWritable(facts.Kind);
    states.StartsWork = free;
    states.Reopen = free && facts.HasRecent;
    states.Reads = free && opened;
    states.Writes = free && writable;
    states.Move = free && opened && facts.CanRename && facts.HasDirs;
    states.Reorder = free && writable && facts.Kind->OrderedEntries;
    // Names are written where they stand when the kind allows; else the rebuild
    // writes them, which only a writable kind has.
    states.Rename = opened && (facts.CanRename || writable);
    states.Undo = free && opened && facts.CanUndo;
    states.Redo = free && opened && facts.CanRedo;
    states.History = free && opened;
    states.Copy = opened;
    states.AllDirectories = opened && facts.HasDirs;
    states.Compare = free && opened;
    states.Comparison = opened && facts.Comparing;
    return states;
}

}  // namespace quiver
