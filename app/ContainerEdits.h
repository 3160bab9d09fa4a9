#pragma once

// The window's changes to a container, each the long part of a command run as a job:
// a rebuild from a list, a rename in place, a version put back. What the change is
// called in the history is gathered here too, and what the window says afterwards.

#include "CommandRunner.h"
#include "containers/History.h"
#include "containers/Rebuild.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

namespace quiver {

class TContainerFile;
class TFileInfo;
struct TRenameItem;

// What a change the window makes is called in the container's history: the words of a
// TChangeNote, gathered on the window's thread for the job's thread to name it by.
struct TChangeWords {
    TChangeWords(TChange change, std::size_t count = 0, std::string name = {}, std::string to = {})
        : Change(change), Count(count), Name(std::move(name)), To(std::move(to))
    {
    }

    TChange Change;
    std::size_t Count;
    std::string Name;
    std::string To;
};
// An add's words: the files of a rebuild list that go in, the one by its name.
TChangeWords AddedWords(const TRebuildList& list);

// Names a rebuild's change once its list is made.
using TRebuildWords = std::function<TChangeWords(const TRebuildList&)>;
using TRebuildListMaker = std::function<TRebuildList()>;

// Rebuilds container from the list makeList gives, as a job that Cancel abandons.
void RebuildInJob(TCommandRunner& runner, TContainerFile& container, const TRebuildListMaker& makeList,
                  const TRebuildWords& words);
// Renames (and moves) entries in place, as a job that cannot be cancelled.
void RenameInJob(TCommandRunner& runner, TContainerFile& container, const std::vector<TRenameItem>& renames,
                 const TChangeWords& words);
// Puts a version of the container at path back (Undo, Redo, Restore) as a job.
void RestoreInJob(TCommandRunner& runner, const std::string& path, TRestoreRequest request, std::uint64_t number,
                  bool force);
// The core's refusal to restore over a change another program made since the last one,
// which the user may override.
bool ChangedByAnotherProgram(const std::exception& error);

// The rebuild list that gives the entry at position a new full name, for kinds that
// cannot rename in place; a name another entry has already is refused.
TRebuildList MakeRenameRebuildList(const TContainerFile& container, std::size_t position, const std::string& newName);

// Moving entries one place in directory order: the list, where they land, and the words.
struct TMoveByOne {
    TRebuildList List;
    std::unordered_set<std::size_t> Landed;
    // false: the block is at the edge already, and nothing is to be done.
    bool Changed = false;
    TChangeWords Words{TChange::Reorder};
};
TMoveByOne PlanMoveByOne(const TContainerFile& container, const std::vector<std::size_t>& positions, bool up);

// The newest version path's history holds, 0 for none or an unreadable history.
std::uint64_t NewestVersion(const std::string& path);
// After a change: what it did, and how to take it back, once the history has it past the
// version before; "" when there is no such version.
QString ChangeText(const std::string& path, std::uint64_t before);

// Undo and Redo as the container's history offers them, captioned with the change each
// would take back ("&Redo Delete of 3 entries"); nothing for an unreadable history.
struct THistoryTargets {
    bool CanUndo = false;
    bool CanRedo = false;
    QString UndoCaption = QStringLiteral("&Undo");
    QString RedoCaption = QStringLiteral("&Redo");
};
THistoryTargets ReadHistoryTargets(const std::string& path);

}  // namespace quiver
