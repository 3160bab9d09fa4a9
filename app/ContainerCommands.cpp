/*
 * Carries out the window's commands on the shown container: extracting, opening, adding, deleting,
 * moving, renaming and restoring versions. The long work goes through FRunner as a job. Commands
 * that change the file follow one pattern: they note NewestVersion, run the change, reopen the
 * file or have the site re-read it, and let SayChange report what is new. A reopen or re-read
 * invalidates the entry records and list items, so what is needed afterwards is kept as copies:
 * paths, names and positions.
 */
#include "ContainerCommands.h"

#include "CommandRunner.h"
#include "ContainerEdits.h"
#include "Dialogs.h"
#include "DirBrowser.h"
#include "DiskNames.h"
#include "HistoryForm.h"
#include "ListView.h"
#include "NameCodec.h"
#include "TempDir.h"
#include "WindowExtraction.h"
#include "containers/Cancel.h"
#include "containers/Container.h"
#include "containers/ContainerKinds.h"
#include "containers/EditLists.h"
#include "containers/Errors.h"
#include "containers/NameCompare.h"
#include "containers/NewContainer.h"
#include "containers/Opener.h"
#include "containers/Paths.h"
#include "containers/Platform.h"
#include "convert/ImportFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QStatusBar>
#include <QTimer>

namespace quiver {

void SayNoSelection(std::size_t wanted)
{
    MsgBox(wanted == 1 ? QStringLiteral("Select one file first") : QStringLiteral("Select some files first"),
           QStringLiteral("No, no, no!"), mbOK);
}

void TContainerCommands::ExtractSelected(const QString& dir)
{
    TContainerFile* container = FSite.ShownContainer();
    if (container == nullptr)
        return;
    const std::vector<std::size_t> positions = SelectedPositions();
    TExtractToDirectory extraction(FRunner, FSite.StatusLine());
    // An empty selection is not stopped here but passed on as an empty list of positions, unlike
    // in OpenSelected.
    extraction.Run(*container, positions, DiskPath(dir));
}

void TContainerCommands::ExtractDirectory(const std::string& dir, const QString& target)
{
    TContainerFile* container = FSite.ShownContainer();
    if (container == nullptr)
        return;
    // The directory itself is made in the target, with everything below it.
    const std::size_t last = dir.rfind('\\');
    // For maps\e1 last is 4, so parent is maps and prefix is maps\e1\; for maps alone, or for the
    // root, parent is empty.
    const std::string parent = dir.substr(0, last == std::string::npos ? 0 : last);
    // The closing backslash keeps maps2\a out of maps. The root has an empty prefix, which any
    // name starts with.
    const std::string prefix = dir.empty() ? std::string() : dir + '\\';
    std::vector<std::size_t> positions;
    const TFileList& files = container->Files();
    // Letter case ignored, as the tree groups the entries into directories.
    for (std::size_t i = 0; i < files.Count(); ++i)
        if (StartsWithText(files.Name(i), prefix))
            positions.push_back(i);
    TExtractToDirectory extraction(FRunner, FSite.StatusLine());
    extraction.Run(*container, positions, DiskPath(target), epFullPath, parent);
}

void TContainerCommands::OpenSelected(QStringList& tempFiles, TEditedCopies& edited)
{
    TContainerFile* container = FSite.ShownContainer();
    if (container == nullptr)
        return;
    const std::vector<std::size_t> positions = SelectedPositions();
    if (positions.empty())
        return;
    TOpenCopies extraction(FRunner, FSite.StatusLine(), tempFiles, *container, edited);
    extraction.Run(*container, positions, DiskPath(OpenedDir()));
}

void TContainerCommands::AddFiles(const QStringList& paths, bool convert)
{
    TContainerFile* container = FSite.ShownContainer();
    if (container == nullptr)
        return;
    const std::vector<std::string> diskPaths = DiskPaths(paths);
    // Declared outside the lambda so that it lives until the rebuild has read its sources, not
    // just until the list is made.
    TConversionFolder folder;
    // Walking the folders may take as long as the rebuild: both are the job's.
    RebuildAndReopen(
        [&] {
            return MakeAddRebuildList(*container,
                                      ExpandAddList(ConvertedPictures(diskPaths, convert, folder), container->Kind()));
        },
        AddedWords);
}

void TContainerCommands::AddOrOpen(const QStringList& paths)
{
    // Only a single path can be meant as a container to open; several are added without that
    // question.
    if (paths.size() == 1) {
        const std::string path = DiskPath(paths.first());
        // A directory is never a container, whatever the opener makes of the path.
        if (!DirectoryExists(path) && IsContainer(path)) {
            // With nothing open there is nothing to add to, so the container is opened unasked.
            if (FSite.ShownContainer() == nullptr) {
                FSite.OpenContainer(paths.first());
                return;
            }
            const int answer =
                MsgBox(QStringLiteral("The file ") + QDir::toNativeSeparators(paths.first()) +
                           QStringLiteral(" is a container. Would you like to open it rather then add it?"),
                       QStringLiteral("Question"), mbYesNo);
            if (answer == idYes) {
                FSite.OpenContainer(paths.first());
                return;
            }
            // Only No adds: a question closed unanswered leaves everything as it was.
            if (answer != idNo)
                return;
        }
    }
    bool cancelled = false;
    // The conversion question can be cancelled as well, and then nothing is added.
    const bool convert = ConvertDroppedPictures(paths, cancelled);
    if (!cancelled)
        AddFiles(paths, convert);
}

void TContainerCommands::AddFilesInto(const QStringList& paths, const std::string& dir, bool convert)
{
    TContainerFile* container = FSite.ShownContainer();
    if (container == nullptr)
        return;
    const std::vector<std::string> diskPaths = DiskPaths(paths);
    TConversionFolder folder;
    RebuildAndReopen(
        [&] {
            return MakeAddRebuildList(*container,
                                      ExpandAddListInto(ConvertedPictures(diskPaths, convert, folder), dir));
        },
        AddedWords);
}

void TContainerCommands::DeleteSelected()
{
    TContainerFile* container = FSite.ShownContainer();
    TListView& list = FSite.ShownList();
    const std::vector<std::size_t> rows = list.SelectedRows();
    if (container == nullptr || rows.empty())
        return;
    // No question: the previous file stays as the backup.
    std::vector<const TFileInfo*> removed;
    removed.reserve(rows.size());
    // Rows follow the list's sorting and filter, so entries are identified by their records and
    // not by row number.
    for (std::size_t row : rows)
        removed.push_back(list.Model()->Item(row).Info);
    TChangeWords words{TChange::Delete, removed.size()};
    // A single entry is described by name, several only by their number; the name is read now, as
    // the rebuild ends with the records gone.
    if (removed.size() == 1)
        words.Name = container->Files().Name(container->Files().IndexOfInfo(removed.front()));
    RebuildAndReopen(MakeDeleteRebuildList(*container, removed), words);
}

void TContainerCommands::NewContainer(const TContainerKindInfo& kind, const QString& path)
{
    const std::string diskPath = DiskPath(path);
    // Taken before the file is created, so that SayChange below can tell whether a replaced file
    // became a new version.
    const std::uint64_t before = NewestVersion(diskPath);
    {
        // The note covers just the creation: its scope ends before the container is opened.
        TChangeNote note(TChange::New, 0);
        CreateEmptyContainer(kind.Kind, diskPath);
    }
    FSite.OpenContainer(path);
    // A file the new container replaced is a version of its history.
    SayChange(diskPath, before);
}

void TContainerCommands::ChooseDirectoryAndMove()
{
    TContainerFile* container = FSite.ShownContainer();
    if (container == nullptr)
        return;
    QStringList dirs;
    dirs.reserve(static_cast<qsizetype>(container->Dirs().Count()));
    for (const std::string& dir : container->Dirs())
        dirs << DecodeName(dir);
    const std::string& current = FSite.ShownBrowser().CurDir();
    // Goes in as the directory shown and comes back as the one chosen.
    QString text = DecodeName(current);
    if (!Dialogs().ChooseSubdirectory(dirs, text))
        return;
    // A directory picked from the list keeps the bytes the container stores; a typed
    // one is encoded like a typed name.
    const qsizetype picked = dirs.indexOf(text);
    // dirs was filled in the order of Dirs(), so the index found in one serves for the other; -1
    // means a typed name.
    MoveSelected(picked >= 0 ? container->Dirs()[static_cast<std::size_t>(picked)] : EncodeName(text, current));
}

void TContainerCommands::MoveSelected(const std::string& directory)
{
    // Dereferenced without a test: the caller has to make sure a container is open.
    TContainerFile& container = *FSite.ShownContainer();
    TListView& list = FSite.ShownList();
    std::vector<TListedFile> selected;
    for (std::size_t row : list.SelectedRows()) {
        const TListItem& item = list.Model()->Item(row);
        selected.push_back({std::string(item.ShownName()), item.Info});
    }
    const QString path = FileSystemName(container.Path());
    const std::string dir = FSite.ShownBrowser().CurDir();
    const std::vector<TRenameItem> renames = MakeMoveRenameList(directory, selected);
    std::vector<std::string> moved;
    for (const TRenameItem& item : renames)
        moved.push_back(item.NewName);
    TChangeWords words(TChange::Move, renames.size(), {}, directory);
    if (renames.size() == 1)
        words.Name = container.Files().Name(container.Files().IndexOfInfo(renames.front().Info));
    const std::uint64_t before = NewestVersion(container.Path());
    try {
        RenameInJob(FRunner, container, renames, words);
    } catch (...) {
        // A rename that fails may already have re-read the listing, which leaves the list's
        // records stale, so the file is reopened before the error goes on.
        ReopenAt(path, dir, {});
        throw;
    }
    ReopenAt(path, dir, moved);
    // Uses the copied path, because the reopen above may have replaced the container that the
    // reference named.
    SayChange(DiskPath(path), before);
}

void TContainerCommands::MoveByOne(bool up)
{
    TContainerFile* container = FSite.ShownContainer();
    if (container == nullptr)
        return;
    const std::vector<std::size_t> positions = SelectedPositions();
    if (positions.empty()) {
        SayNoSelection();
        return;
    }
    // The move is seen where it happens: in the container's own order.
    if (FSite.ShownBrowser().SortKey() != skOrder)
        FSite.ShownBrowser().SortList(skOrder, false);
    TMoveByOne plan = PlanMoveByOne(*container, positions, up);
    // A block already at the edge stays: no rebuild, no new backup.
    if (!plan.Changed)
        return;
    RebuildAndReopen(std::move(plan.List), plan.Words);
    // The reopen can leave the window without a container, and then there is nothing to select in.
    if (FSite.ShownContainer() == nullptr)
        return;
    // The moved block is selected at its new places, so choosing the command again moves the same
    // entries on.
    FSite.ShownBrowser().SelectPositions({plan.Landed.begin(), plan.Landed.end()}, !up);
}

void TContainerCommands::Rename(TFileInfo* info, const std::string& newName)
{
    TContainerFile* container = FSite.ShownContainer();
    // Something may have re-read the container since the edit; its records are then gone.
    if (container == nullptr || container->Files().IndexOfInfo(info) == TFileList::npos) {
        ShowMessage(QStringLiteral("Not renamed to ") + DecodeName(newName) +
                    QStringLiteral(": the container was read again before the rename could be made"));
        return;
    }
    // The record dies with the next read of the container, the position does not, so the entry is
    // found again by position.
    const std::size_t position = container->Files().IndexOfInfo(info);
    if (container->CanRename()) {
        RenameInPlace(info, position, newName);
        return;
    }
    // Kinds that cannot rename in place write the container anew with the new name.
    const TChangeWords words{TChange::Rename, 1, std::string(container->Files().Name(position)), newName};
    const std::string path = container->Path();
    const std::uint64_t before = NewestVersion(path);
    TRebuildList list = MakeRenameRebuildList(*container, position, newName);
    RebuildInJob(
        FRunner, *container, [&list] { return std::move(list); }, [&words](const auto&) { return words; });
    ReopenAt(FileSystemName(path), FSite.ShownBrowser().CurDir(), {});
    SelectPosition(position);
    SayChange(path, before);
}

void TContainerCommands::LabelEdited(std::size_t row, const QString& text)
{
    TListView& list = FSite.ShownList();
    // A row can be gone by the time the editor closes, for instance when the list was filled again
    // with fewer items.
    if (FSite.ShownContainer() == nullptr || row >= list.Model()->Count())
        return;
    const TListItem& item = list.Model()->Item(row);
    const std::string shown(item.ShownName());
    const std::string name = EncodeName(text, shown);
    // Closing the editor on an untouched label is no request to rename.
    if (name == shown)
        return;
    TFileInfo* info = item.Info;
    const TDirBrowser& browser = FSite.ShownBrowser();
    // When the list shows all directories, the current one need not be the entry's own: a.dat
    // listed from maps while the root is shown has to stay in maps.
    const std::string newName =
        PathJoin(browser.ListsAllDirectories() ? std::string(item.Directory()) : browser.CurDir(), name);
    // The zero timer lets the editor's own event finish before the list is rebuilt under it, and
    // RunWhenFree then waits for a running command. By then info may be stale, which Rename
    // checks.
    QTimer::singleShot(
        0, &FRunner, [this, info, newName] { FRunner.RunWhenFree([this, info, newName] { Rename(info, newName); }); });
}

void TContainerCommands::RenameInPlace(TFileInfo* info, std::size_t position, const std::string& newName)
{
    TContainerFile& container = *FSite.ShownContainer();
    const TChangeWords words{TChange::Rename, 1, std::string(container.Files().Name(position)), newName};
    const std::string path = container.Path();
    const std::uint64_t before = NewestVersion(path);
    // The rename re-reads the listing, so no item may outlive it, also when it fails.
    try {
        // info serves for this call and is not used afterwards; position takes its place.
        RenameInJob(FRunner, container, {{newName, info}}, words);
    } catch (...) {
        // A failure to re-read is swallowed, so that the throw below passes on the rename's own
        // error.
        try {
            FSite.ContainerReread();
            SelectPosition(position);
        } catch (...) {
        }
        throw;
    }
    FSite.ContainerReread();
    SelectPosition(position);
    SayChange(path, before);
}

void TContainerCommands::SelectPosition(std::size_t position)
{
    // A rename keeps the entry's place in the container, done or refused; one into
    // another directory has left the list, and nothing stays selected.
    TContainerFile* container = FSite.ShownContainer();
    TListView& list = FSite.ShownList();
    // A position past the end, or no container, gives a null record, and the loop then leaves the
    // selection alone.
    const TFileInfo* info = container && position < container->Files().Count() ? container->Files().Info(position)
                                                                               : nullptr;
    for (int row = 0; info != nullptr && row < list.Count(); ++row)
        if (list.Model()->Item(static_cast<std::size_t>(row)).Info == info) {
            const QModelIndex index = list.Model()->index(row, 0);
            list.Selection()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            break;
        }
}

void TContainerCommands::Restore(TRestoreRequest request, std::uint64_t number)
{
    TContainerFile* container = FSite.ShownContainer();
    if (container == nullptr)
        return;
    const std::string path = container->Path();
    const QString shown = FileSystemName(path);
    const QString name = QFileInfo(shown).fileName();
    const std::string dir = FSite.ShownBrowser().CurDir();
    const std::uint64_t before = NewestVersion(path);
    // The history is read afresh by the core: what the caption named may be gone since.
    bool force = false;
    // Runs at most twice: a change by another program on the first try leads to the question, and
    // a yes to a second try with force. A failure with force set is passed on.
    for (;;) {
        try {
            RestoreInJob(FRunner, path, request, number, force);
            break;
        } catch (const ECancelled&) {
            // RunCommand keeps a status text that begins with Cancelled and would otherwise put
            // the bare word there.
            FSite.StatusLine()->showMessage(QStringLiteral("Cancelled: ") + name + QStringLiteral(" was not changed"));
            throw;
        } catch (const std::exception& error) {
            if (force || !ChangedByAnotherProgram(error)) {
                // A failed restore can still have altered the file, and then the view is brought
                // up to date before the error is shown.
                if (FSite.ShownContainer() && FSite.ShownContainer()->FileChanged())
                    ReopenAt(shown, dir, {});
                throw;
            }
        }
        if (MsgBox(name + QStringLiteral(" was changed by another program since its last change here or by "
                                         "quiver-cli. Putting the version back drops that change. Restore it "
                                         "anyway?"),
                   QStringLiteral("Warning"), mbYesNo | mbIconWarning) != idYes) {
            FSite.StatusLine()->showMessage(name + QStringLiteral(" was not changed"));
            // A no ends the command normally, without the Cancelled text or an error box.
            return;
        }
        force = true;
    }
    ReopenAt(shown, dir, {});
    SayChange(path, before);
}

void TContainerCommands::ShowHistory()
{
    TContainerFile* container = FSite.ShownContainer();
    if (container == nullptr)
        return;
    // The rows of the dialog come from this one reading; only the chosen version's number goes on
    // to Restore.
    const THistory history(container->Path());
    const QString name = QFileInfo(FileSystemName(container->Path())).fileName();
    const THistoryChoice choice = Dialogs().ChooseVersion(name, HistoryRows(history.Entries()));
    switch (choice.Action) {
    case THistoryChoice::hcClose: break;
    case THistoryChoice::hcRestore: Restore(TRestoreRequest::Restore, choice.Number); break;
    case THistoryChoice::hcClear:
        // Anything but a yes, closing the box included, keeps the history.
        if (MsgBox(QStringLiteral("Clear the history of ") + name +
                       QStringLiteral("? None of the changes made to it so far can be undone afterwards."),
                   QStringLiteral("Clear History"), mbYesNo | mbIconWarning) != idYes)
            return;
        history.Clear();
        FSite.StatusLine()->showMessage(QStringLiteral("The history of ") + name + QStringLiteral(" was cleared"));
        break;
    }
}

void TContainerCommands::RebuildAndReopen(TRebuildList list, const TChangeWords& words)
{
    // The ready list is handed over by moving, so the maker built here can give it just once; the
    // words ignore their argument, as they are known beforehand.
    RebuildAndReopen([&list] { return std::move(list); }, [&words](const auto&) { return words; });
}

// The common path of adding, deleting and reordering. The list is made inside the job, so a slow
// walk through folders does not hold up the window.
void TContainerCommands::RebuildAndReopen(const TListMaker& makeList, const TWordsOf& words)
{
    TContainerFile& container = *FSite.ShownContainer();
    const std::string diskPath = container.Path();
    const QString path = FileSystemName(diskPath);
    const std::uint64_t before = NewestVersion(diskPath);
    std::vector<std::string> added;
    try {
        RebuildInJob(
            FRunner, container,
            [&] {
                TRebuildList list = makeList();
                // Entries with a source path come from disk; their names are noted so that
                // ReopenAt can select them once the new file is shown.
                for (std::size_t i = 0; i < list.Count(); ++i)
                    if (const TRebuildEntry item = list[i]; !item.SourcePath.empty())
                        added.emplace_back(item.Name);
                return list;
            },
            words);
    } catch (const ECancelled&) {
        FSite.StatusLine()->showMessage(QStringLiteral("Cancelled: ") + QFileInfo(path).fileName() +
                                        QStringLiteral(" was not changed"));
        throw;
    } catch (...) {
        // Most failures leave the file as it was and the view with it; one that comes
        // after the exchange leaves new content, which the view must not pretend to show.
        if (FSite.ShownContainer() && FSite.ShownContainer()->FileChanged())
            ReopenAt(path, FSite.ShownBrowser().CurDir(), {});
        throw;
    }
    // Where the user has browsed to meanwhile; a copy, as the container goes.
    const std::string dir = FSite.ShownBrowser().CurDir();
    ReopenAt(path, dir, added);
    SayChange(diskPath, before);
}

// dir is taken by value because callers may pass the browser's own CurDir, which opening the
// container can change before ShowDir reads it.
void TContainerCommands::ReopenAt(const QString& path, std::string dir, const std::vector<std::string>& selected)
{
    FSite.OpenContainer(path);
    if (FSite.ShownContainer() == nullptr)
        return;
    if (!dir.empty() && FSite.ShownBrowser().ShowDir(dir))
        FSite.ListRefilled();
    FSite.ShownBrowser().SelectNames(selected);
}

// before is the NewestVersion taken ahead of the change; read afterwards, it would hide the very
// version to be reported. An empty text leaves the status line as it is.
void TContainerCommands::SayChange(const std::string& path, std::uint64_t before)
{
    const QString text = ChangeText(path, before);
    if (!text.isEmpty())
        FSite.StatusLine()->showMessage(text);
}

// Turns the selected rows into places in the container, by way of the entries' records, as
// sorting, filtering and browsing make row and position differ. Needs an open container: it is
// dereferenced without a test.
std::vector<std::size_t> TContainerCommands::SelectedPositions() const
{
    std::vector<std::size_t> positions;
    const TFileList& files = FSite.ShownContainer()->Files();
    TListView& list = FSite.ShownList();
    for (std::size_t row : list.SelectedRows()) {
        const std::size_t position = files.IndexOfInfo(list.Model()->Item(row).Info);
        // The list is rebuilt whenever the container is re-read; this is only a guard.
        if (position == TFileList::npos)
            throw EQuiverError("OpenFileByFI: Cannot find file");
        positions.push_back(position);
    }
    return positions;
}

}  // namespace quiver
