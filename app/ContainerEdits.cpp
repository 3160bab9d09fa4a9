#include "ContainerEdits.h"

#include "Job.h"
#include "NameCodec.h"
#include "containers/Container.h"
#include "containers/EditLists.h"
#include "containers/Errors.h"
#include "containers/Paths.h"
#include "containers/Platform.h"
#include "containers/Rebuild.h"
#include "containers/SafePath.h"

#include <algorithm>
#include <string_view>

namespace quiver {

namespace {

// The progress dialog's caption for a change: the work, as "Extracting files..." names
// an extraction.
QString WorkText(TChange change)
{
    switch (change) {
    case TChange::Add: return QStringLiteral("Adding files...");
    case TChange::Delete: return QStringLiteral("Deleting files...");
    case TChange::Rename: return QStringLiteral("Renaming files...");
    case TChange::Move:
    case TChange::Reorder: return QStringLiteral("Moving files...");
    case TChange::New: return QStringLiteral("Writing the container...");
    case TChange::PutBack: return QStringLiteral("Putting the file back...");
    case TChange::Replace: return QStringLiteral("Replacing the file...");
    }
    return QString();
}

}  // namespace

TChangeWords AddedWords(const TRebuildList& list)
{
    TChangeWords words{TChange::Add};
    for (std::size_t i = 0; i < list.Count(); ++i)
        if (const TRebuildEntry item = list[i]; !item.SourcePath.empty()) {
            ++words.Count;
            words.Name = item.Name;
        }
    return words;
}

void RebuildInJob(TCommandRunner& runner, TContainerFile& container, const TRebuildListMaker& makeList,
                  const TRebuildWords& words)
{
    // Named by the work; until the list is made, the label names the container.
    TJob job(WorkText(words({}).Change));
    job.SetCurrent(container.GetShortName());
    runner.RunJob(job, TCommandRunner::jaRebuilds, [&] {
        TRebuildList list = makeList();
        // The label follows the entry being written, named by a copy of the list, which
        // keeps a kept entry as its position: the list itself goes to the rebuild.
        const TRebuildList labels = list;
        std::int64_t bytes = 0;
        for (std::size_t i = 0; i < list.Count(); ++i) {
            const TRebuildEntry item = list[i];
            bytes += item.Info != nullptr ? item.Info->Size : platform::StatFile(std::string(item.SourcePath)).Size;
        }
        job.EntriesTotal = static_cast<std::int64_t>(list.Count());
        job.BytesTotal = bytes;
        // The history names the change from the thread that makes it.
        const TChangeWords said = words(list);
        TChangeNote note(said.Change, said.Count, said.Name, said.To);
        RebuildContainer(container, std::move(list), [&job, &labels](std::size_t done, std::size_t) {
            job.EntriesDone = static_cast<std::int64_t>(done);
            if (done < labels.Count())
                job.SetCurrent(labels[done].Name);
        });
    });
}

void RenameInJob(TCommandRunner& runner, TContainerFile& container, const std::vector<TRenameItem>& renames,
                 const TChangeWords& words)
{
    // Names are written into the file where they stand: stopped halfway, some would be
    // new and some old, so Cancel is refused.
    TJob job(WorkText(words.Change), false);
    job.EntriesTotal = static_cast<std::int64_t>(renames.size());
    job.SetCurrent(container.GetShortName());
    runner.RunJob(job, TCommandRunner::jaInPlace, [&] {
        TChangeNote note(words.Change, words.Count, words.Name, words.To);
        container.RenameFiles(renames);
    });
}

void RestoreInJob(TCommandRunner& runner, const std::string& path, TRestoreRequest request, std::uint64_t number,
                  bool force)
{
    TJob job(QStringLiteral("Restoring a version..."));
    job.SetCurrent(PathName(path));
    runner.RunJob(job, TCommandRunner::jaRebuilds, [&] { RestoreVersion(path, request, number, force); });
}

bool ChangedByAnotherProgram(const std::exception& error)
{
    return std::string_view(error.what()).find("was changed by another program since its last change") !=
           std::string_view::npos;
}

TRebuildList MakeRenameRebuildList(const TContainerFile& container, std::size_t position, const std::string& newName)
{
    const TFileList& files = container.Files();
    const std::size_t existing = files.IndexOf(newName);
    if (existing != TFileList::npos && existing != position)
        throw EQuiverError("Cannot rename " + PrintableName(std::string(files.Name(position))) + " to " +
                           PrintableName(newName) + ": an entry of that name exists");
    TRebuildList list = MakeDeleteRebuildList(container, {});
    list.Set(position, {newName, files.Info(position), {}});
    return list;
}

TMoveByOne PlanMoveByOne(const TContainerFile& container, const std::vector<std::size_t>& positions, bool up)
{
    TMoveByOne plan;
    plan.List = MakeMoveByOneRebuildList(container, positions, up);
    const TFileList& files = container.Files();
    std::unordered_set<const TFileInfo*> moved;
    for (std::size_t position : positions)
        moved.insert(files.Info(position));
    for (std::size_t i = 0; i < plan.List.Count(); ++i) {
        plan.Changed = plan.Changed || plan.List[i].Info != files.Info(i);
        if (moved.count(plan.List[i].Info) != 0)
            plan.Landed.insert(i);
    }
    // Named by where the block now begins, counted from 1 as people count places.
    plan.Words = TChangeWords{TChange::Reorder, positions.size()};
    if (!plan.Landed.empty())
        plan.Words.To = std::to_string(*std::min_element(plan.Landed.begin(), plan.Landed.end()) + 1);
    if (positions.size() == 1)
        plan.Words.Name = files.Name(positions.front());
    return plan;
}

std::uint64_t NewestVersion(const std::string& path)
{
    try {
        const std::vector<THistoryEntry> entries = THistory(path).Entries();
        return entries.empty() ? 0 : entries.back().Number;
    } catch (const std::exception&) {
        return 0;
    }
}

QString ChangeText(const std::string& path, std::uint64_t before)
{
    std::vector<THistoryEntry> entries;
    try {
        entries = THistory(path).Entries();
    } catch (const std::exception&) {
        return {};
    }
    // Without a version of its own (the history off, or unable to keep it) the change
    // cannot be taken back, and nothing claims it can.
    if (entries.empty() || entries.back().Number <= before)
        return {};
    const THistoryEntry& change = entries.back();
    QString text = DecodeName(change.Summary);
    if (!text.isEmpty())
        text[0] = text[0].toUpper();
    text += change.IsUndo() ? QStringLiteral(". Ctrl+Y redoes it.") : QStringLiteral(". Ctrl+Z undoes it.");
    return text;
}

THistoryTargets ReadHistoryTargets(const std::string& path)
{
    THistoryTargets targets;
    std::vector<THistoryEntry> entries;
    try {
        entries = THistory(path).Entries();
    } catch (const std::exception&) {
        // Nothing is offered from a history that cannot be read; History... says why.
        return targets;
    }
    const THistoryEntry* undo = THistory::UndoTarget(entries);
    const THistoryEntry* redo = THistory::RedoTarget(entries);
    auto caption = [](const QString& command, const THistoryEntry* target) {
        if (target == nullptr)
            return command;
        return command + QLatin1Char(' ') + DecodeName(target->Title).replace(QLatin1Char('&'), QStringLiteral("&&"));
    };
    targets.CanUndo = undo != nullptr;
    targets.CanRedo = redo != nullptr;
    targets.UndoCaption = caption(targets.UndoCaption, undo);
    targets.RedoCaption = caption(targets.RedoCaption, redo);
    return targets;
}

}  // namespace quiver
