#pragma once

// The window's comparison of the container it shows with another container or a
// folder: the core's comparison run as a job, its differences turned into a mark for
// each entry of the shown container and the names that only the other one holds.

#include "ListView.h"

#include <QString>

#include <cstddef>
#include <string>
#include <vector>

namespace quiver {

class TCommandRunner;
class TContainerFile;

struct TWindowComparison {
    // The other container or folder, as it was chosen.
    QString Other;
    // By the entries' places in the shown container.
    std::vector<TCompareMark> Marks;
    // The entries only the other holds, in its order: they have no row of their own,
    // as there is nothing of them in this container to open or extract.
    std::vector<std::string> Removed;
    std::size_t Same = 0;
    std::size_t Changed = 0;
    std::size_t Moved = 0;
    std::size_t Added = 0;

    bool Equal() const { return Changed == 0 && Moved == 0 && Added == 0 && Removed.empty(); }
    // "Compared with base.wad: 3 changed, 2 added, 1 removed, 120 same".
    QString SummaryText() const;
    // The removed entries by name, the first of them when there are many.
    QString RemovedText() const;
};

// Compares shown, read afresh from its file, with the container or folder other as a
// job of runner: progress, Cancel (which throws ECancelled out of the command).
TWindowComparison CompareShownWith(TCommandRunner& runner, const TContainerFile& shown, const QString& other);

}  // namespace quiver
