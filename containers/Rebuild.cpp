#include "containers/Rebuild.h"

#include "containers/Cancel.h"
#include "containers/ContainerKinds.h"
#include "containers/EditLock.h"
#include "containers/Errors.h"
#include "containers/FileChangeControl.h"
#include "containers/History.h"
#include "containers/Opener.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>

namespace quiver {

std::string MakeBackup(const std::string& path)
{
    std::string backup = BackupName(path);
    if (backup == path)
        throw EQuiverError("Cannot make a backup of " + path + ": its backup name is its own name");
    if (platform::IsDirectory(backup))
        throw EQuiverError("Cannot make a backup of " + path + ": the backup name " + backup +
                           " is taken by a directory");
    try {
        platform::RenameReplacing(path, backup);
    } catch (const EQuiverError& error) {
        throw EQuiverError("Cannot move " + path + " to its backup " + backup + " (" + error.what() + ")");
    }
    return backup;
}

namespace {

constexpr int NameAttempts = 100;

// Deletes a temporary file of the exchange when the rebuild does not get to move it
// into place, also when a signal ends the program meanwhile.
class TTemporaryFile {
public:
    explicit TTemporaryFile(TRebuildFileSystem& fileSystem) : FFileSystem(fileSystem) {}
    ~TTemporaryFile() { Remove(); }
    TTemporaryFile(const TTemporaryFile&) = delete;
    TTemporaryFile& operator=(const TTemporaryFile&) = delete;

    // Called under a TSignalHold taken before the file was made, so no signal comes
    // between its making and the arming of its removal.
    void Take(std::string path)
    {
        FPath = std::move(path);
        FSignalTicket = platform::RemoveOnSignal(FPath);
    }
    const std::string& Path() const { return FPath; }
    // The file is no longer ours to delete: it was moved into place.
    void Release() noexcept
    {
        platform::KeepOnSignal(FSignalTicket);
        FSignalTicket = -1;
        FPath.clear();
    }
    // The file keeps its name for now, but is no longer removed by a signal.
    void KeepOnSignal() noexcept
    {
        platform::KeepOnSignal(FSignalTicket);
        FSignalTicket = -1;
    }
    void Remove() noexcept
    {
        if (!FPath.empty())
            FFileSystem.Remove(FPath);
        Release();
    }

private:
    TRebuildFileSystem& FFileSystem;
    std::string FPath;
    int FSignalTicket = -1;
};

// Creates an empty file under a fresh temporary name of target's and hands it to file.
void CreateTemporary(TRebuildFileSystem& fileSystem, const std::string& target, TTemporaryFile& file)
{
    for (int attempt = 0; attempt < NameAttempts; ++attempt) {
        std::string candidate = EditTemporaryName(target);
        platform::TSignalHold hold;
        if (fileSystem.CreateNewFile(candidate)) {
            file.Take(candidate);
            return;
        }
    }
    throw EQuiverError("every name tried was taken");
}

// Kept entries whose data lie back to back in the container, as they mostly do, go to
// the writer as one run, and their bytes in one copy. A run ends at this many bytes,
// so progress is still told, and a stop still heard, that often.
constexpr std::int64_t MostRunBytes = 8 * 1024 * 1024;

// The kept entries from list[first] on whose data follow each other in the container,
// at least one. Only an entry of this container, with an offset and size that are not
// negative, joins a run; any other is left to be opened alone, which says what is wrong.
// next is where the entry after the last one seen most likely stands in the container.
std::size_t KeptRun(const TContainerFile& container, const TRebuildList& list, std::size_t first,
                    std::vector<TRunEntry>& entries, std::size_t& next)
{
    entries.clear();
    const TFileList& files = container.Files();
    std::int64_t end = 0;
    std::int64_t bytes = 0;
    std::size_t i = first;
    for (; i < list.Count(); ++i) {
        const TFileInfo* info = list[i].Info;
        if (info == nullptr)
            break;
        std::size_t index = list.KeptPosition(i);
        if (index == TRebuildList::npos)
            index = files.IndexOfInfo(info, next);
        if (index == TFileList::npos)
            break;
        next = index + 1;
        if (info->Offset < 0 || info->Size < 0)
            break;
        if (i > first && (info->Offset != end || info->Size > MostRunBytes - bytes))
            break;
        entries.push_back({files.Name(index), info->Size});
        end = info->Offset + info->Size;
        bytes += info->Size;
    }
    return std::max<std::size_t>(i - first, 1);
}

// The names of a rebuild list, read where they lie for as long as the writer needs them.
class TListNames : public TEntryNames {
public:
    explicit TListNames(const TRebuildList& list) : FList(list) {}
    std::size_t Count() const override { return FList.Count(); }
    std::string_view operator[](std::size_t i) const override { return FList[i].Name; }

private:
    const TRebuildList& FList;
};

// Without a container every entry is new.
void WriteImage(TContainerFile* container, std::unique_ptr<TContainerCreator> creator, const TRebuildList& list,
                const TRebuildProgress& progress)
{
    const std::size_t total = list.Count();
    for (std::size_t i = 0; i < total; ++i)
        if (const TRebuildEntry entry = list[i]; entry.Info == nullptr && entry.SourcePath.empty())
            throw EQuiverError("the new entry " + std::string(entry.Name) + " has no file to take its data from");
    // The writer reads the names from the list, and so from the container, until it is
    // done: a kept entry costs no copy of its name. An entry kept under its own name
    // keeps its stored name byte for byte; new entries and renamed ones go through the
    // kind's name rule.
    const TListNames names(list);
    {
        std::vector<TContainerCreator::TNewEntry> added;
        std::size_t guess = 0;
        for (std::size_t i = 0; i < total; ++i) {
            const TRebuildEntry entry = list[i];
            if (entry.Info == nullptr || container == nullptr) {
                added.push_back({i, std::string(entry.SourcePath)});
            } else if (list.KeptPosition(i) == TRebuildList::npos) {
                const TFileList& files = container->Files();
                std::size_t index = files.IndexOfInfo(entry.Info, guess);
                guess = index + 1;
                if (index == TFileList::npos || files.Name(index) != entry.Name)
                    added.push_back({i, container->Path() + ">" + std::string(entry.Name)});
            }
        }
        creator->MarkNewEntries(std::move(added));
        creator->PrepareEntries(names);
    }
    if (progress)
        progress(0, total);
    // Kept entries stream through one buffered handle on the container, opened on the
    // first of them: a read serves many small ones, and runs are copied from it by the
    // kernel. Each new source is closed before the next is opened.
    std::unique_ptr<TDiskFile> containerFile;
    std::vector<TRunEntry> run;
    std::size_t next = 0;
    for (std::size_t i = 0; i < total;) {
        ThrowIfCancelled();
        const TRebuildEntry entry = list[i];
        std::size_t count = 1;
        if (entry.Info != nullptr && container != nullptr) {
            if (!containerFile) {
                containerFile = TDiskFile::Create(container->Path());
                containerFile->SetBuffered();
            }
            count = KeptRun(*container, list, i, run, next);
            if (count > 1)
                creator->AddRun(*containerFile, entry.Info->Offset, run);
            else
                creator->AddFile(*container->OpenFilebyFIOn(entry.Info, *containerFile));
        } else {
            creator->AddFile(*OpenFileByPath(std::string(entry.SourcePath)));
        }
        // Every entry of a run is told, as callers count the calls.
        if (progress)
            for (std::size_t done = i + 1; done <= i + count; ++done)
                progress(done, total);
        i += count;
    }
    creator->Finish();
    // Checked once the copy is done rather than per entry: any change while it ran,
    // even to an entry already copied, leaves the file as it is.
    if (container != nullptr && container->FileChanged())
        throw EQuiverError("File has be changed! reload.");
}

// An image written beside the file at Shown and swapped in.
struct TExchange {
    std::string Shown;                    // the path as the caller named it
    TContainerFile* Container = nullptr;  // the container rebuilt; none for a new one
    bool Replace = true;                  // a new container may take the place of a file
    std::function<std::unique_ptr<TContainerCreator>(const std::string&)> Creator;
    // Without a creator: writes the whole image into the empty file it is given.
    std::function<void(const std::string&)> Fill;
};

std::string Exchange(const TExchange& request, const TRebuildList& list, const TRebuildProgress& progress,
                     TRebuildFileSystem& fileSystem)
{
    const std::string& path = request.Shown;
    TContainerFile* container = request.Container;

    // A link stays a link: the file it points to is the one replaced.
    std::string target;
    try {
        target = platform::ResolveLinks(path);
    } catch (const EQuiverError& error) {
        if (container == nullptr)
            throw EQuiverError(path + " is a symbolic link to nothing; no container was created");
        throw EQuiverError(path + " was not changed: " + DescribeError(error));
    }
    bool existing = platform::FileExists(target);
    auto unchanged = [&](const std::string& why) {
        return EQuiverError(path + (existing ? " was not changed: " : " was not created: ") + why);
    };
    auto refuseExisting = [&] {
        if (container == nullptr && existing && !request.Replace)
            throw EQuiverError(path + " exists; not replaced");
    };
    if (container != nullptr && !existing)
        throw unchanged(DescribeError(EInOutError(ioFileNotFound, target)));
    if (platform::IsDirectory(target))
        throw unchanged("a directory has that name");
    refuseExisting();
    if (existing && platform::IsReadOnly(target))
        throw unchanged("the file is read only");
    // The image is made beside the file, so the exchange is a rename within one directory.
    std::string prefix = DirectoryPrefix(target);
    std::string directory = prefix.empty() ? std::string(".") : prefix;
    if (!platform::IsDirectory(directory))
        throw EInOutError(ioFileNotFound, path);
    std::string backup = BackupName(target);
    if (existing && backup == target)
        throw unchanged("its backup name is its own name");
    if (existing && platform::IsDirectory(backup))
        throw unchanged("the backup name " + backup + " is taken by a directory");

    // From here to the swap no other edit of this container runs, so the change checks
    // below see every change another program made.
    TEditLock lock = [&] {
        try {
            return TEditLock(target, path, fileSystem.LockWait());
        } catch (const EInOutError& error) {
            throw unchanged(DescribeError(error));
        }
    }();
    TFileChangeControl replaced;
    if (container == nullptr) {
        existing = platform::FileExists(target);
        refuseExisting();
        replaced.SetFile(target);
    }
    auto changed = [&] { return container != nullptr ? container->FileChanged() : replaced.Changed(); };
    // A second name or a rename of it moves the file's change time, not its bytes.
    auto acceptOwnChange = [&] {
        if (container != nullptr)
            container->AcceptOwnChange();
        else
            replaced.AcceptOwnChange();
    };
    // A killed edit may have left a second name of the container itself, whose removal
    // moves its change time; nothing else may.
    if (lock.RemoveLeftovers() && existing)
        acceptOwnChange();
    // The records of a stale listing may point anywhere in the new file. The bytes the
    // listing was read from are compared too: a rename in place made within the clock's
    // step of the listing changes neither size nor time where times are coarse.
    bool matches = true;
    try {
        matches = !existing || container == nullptr || container->MatchesFile();
    } catch (const EQuiverError& error) {
        throw unchanged(DescribeError(error));
    }
    if (existing && (changed() || !matches))
        throw unchanged("File has be changed! reload.");
    fileSystem.Reached(TExchangeStep::Locked);
    // The file as it is now becomes a version in the container's history; its bytes are
    // hashed while the image is written.
    std::optional<TVersionTaker> version;
    if (existing)
        version.emplace(target);

    TTemporaryFile image(fileSystem);
    try {
        CreateTemporary(fileSystem, target, image);
    } catch (const EQuiverError& error) {
        throw unchanged("cannot create a temporary file in " + directory + " (" + error.what() + ")");
    }
    try {
        if (request.Creator)
            WriteImage(container, request.Creator(image.Path()), list, progress);
        else
            request.Fill(image.Path());
        if (existing)
            fileSystem.CopyPermissions(target, image.Path());
        else
            fileSystem.GiveDefaultPermissions(image.Path());
    } catch (const ECancelled&) {
        throw;
    } catch (const EQuiverError& error) {
        // A kept entry read after a change may come up short or hold anything: the
        // change is what went wrong.
        if (existing && changed())
            throw unchanged("File has be changed! reload.");
        throw unchanged(DescribeError(error));
    }
    fileSystem.Reached(TExchangeStep::ImageWritten);
    // The image is complete: stopping now would only waste it, and the swap must not be
    // left half done.
    PassPointOfNoReturn();

    // The previous file gets a name of its own beside the container (a second name, or a
    // copy where the file system has no hard links) before the path is renamed over, and
    // becomes the backup only once the path holds the new image: a failed swap leaves
    // the backup as it was, and the backup is never another name of the container.
    // Killed between the two renames, the previous file is left under its name, and the
    // next edit makes it the backup (TEditLock::RemoveLeftovers).
    TTemporaryFile previous(fileSystem);
    if (existing) {
        try {
            for (int attempt = 0; previous.Path().empty() && fileSystem.MayLink(target); ++attempt) {
                if (attempt == NameAttempts)
                    throw EQuiverError("every name tried was taken");
                std::string candidate = EditPreviousName(target);
                platform::TSignalHold hold;
                platform::TLinkResult result = fileSystem.HardLink(target, candidate);
                if (result == platform::TLinkResult::NotSupported)
                    break;
                if (result == platform::TLinkResult::Linked)
                    previous.Take(candidate);
            }
            if (previous.Path().empty()) {
                // No second name to be had: a copy, which takes the name of a previous
                // file only once it is whole.
                TTemporaryFile copy(fileSystem);
                CreateTemporary(fileSystem, target, copy);
                fileSystem.CopyFile(target, copy.Path());
                fileSystem.CopyPermissions(target, copy.Path());
                for (int attempt = 0; previous.Path().empty(); ++attempt) {
                    if (attempt == NameAttempts)
                        throw EQuiverError("every name tried was taken");
                    std::string candidate = EditPreviousName(target);
                    if (platform::FileExists(candidate))
                        continue;
                    platform::TSignalHold hold;
                    fileSystem.Rename(copy.Path(), candidate);
                    copy.Release();
                    previous.Take(candidate);
                }
            }
        } catch (const EQuiverError& error) {
            previous.Remove();
            acceptOwnChange();
            throw unchanged("cannot make the backup " + backup + " (" + error.what() + ")");
        }
        acceptOwnChange();
        fileSystem.Reached(TExchangeStep::PreviousKept);
        if (changed()) {
            previous.Remove();
            throw unchanged("File has be changed! reload.");
        }
        version->Take(previous.Path());
    } else if (platform::FileExists(target)) {
        throw EQuiverError(path + " exists; not replaced");
    }

    {
        // The swap and the backup belong together: a signal waits until both are made.
        platform::TSignalHold hold;
        try {
            fileSystem.Rename(image.Path(), target);
        } catch (const EQuiverError& error) {
            previous.Remove();
            acceptOwnChange();
            throw unchanged(std::string("cannot move the new image over it (") + error.what() + ")");
        }
        image.Release();
        // From here the previous file is the one copy of the previous content.
        previous.KeepOnSignal();
        fileSystem.Reached(TExchangeStep::Swapped);
        if (existing) {
            try {
                fileSystem.Rename(previous.Path(), backup);
            } catch (const EQuiverError& error) {
                std::string kept = previous.Path();
                previous.Release();
                throw EQuiverError(path + " holds its new content, but its backup " + backup +
                                   " could not be replaced (" + error.what() + "); the previous content is in " + kept +
                                   ", which the next edit makes the backup");
            }
            // A rename between two names of one file, as a backup left linked by an edit of
            // an earlier version is, leaves both in place.
            previous.Remove();
            fileSystem.Reached(TExchangeStep::BackupMade);
        }
    }
    if (version)
        version->Commit();

    try {
        fileSystem.SyncDirectory(directory);
    } catch (const EQuiverError& error) {
        throw EQuiverError(path + " holds its new content, but the change could not be flushed to disk (" +
                           error.what() + ")" + (existing ? "; the previous content is in " + backup : ""));
    }
    return existing ? backup : std::string();
}

}  // namespace

TRebuildList::TRebuildList(std::vector<TRebuildItem> items) : FItems(std::move(items))
{
    FSlots.reserve(FItems.size());
    for (std::size_t i = 0; i < FItems.size(); ++i)
        FSlots.push_back(Slot(i, true));
}

std::uint32_t TRebuildList::Slot(std::size_t index, bool item)
{
    if (index >= ItemBit)
        throw EQuiverError("A container cannot be written with more than " + std::to_string(ItemBit - 1) + " entries");
    return static_cast<std::uint32_t>(index) | (item ? ItemBit : 0);
}

void TRebuildList::Keep(std::size_t position)
{
    if (FFiles == nullptr || position >= FFiles->Count())
        throw EQuiverError("Cannot keep entry " + std::to_string(position) + ": the list's container holds " +
                           std::to_string(FFiles == nullptr ? 0 : FFiles->Count()) + " entries");
    FSlots.push_back(Slot(position, false));
}

void TRebuildList::Add(TRebuildItem item)
{
    FSlots.push_back(Slot(FItems.size(), true));
    FItems.push_back(std::move(item));
}

void TRebuildList::Set(std::size_t i, TRebuildItem item)
{
    if ((FSlots[i] & ItemBit) != 0) {
        FItems[FSlots[i] & ~ItemBit] = std::move(item);
        return;
    }
    FSlots[i] = Slot(FItems.size(), true);
    FItems.push_back(std::move(item));
}

TRebuildEntry TRebuildList::operator[](std::size_t i) const
{
    const std::uint32_t slot = FSlots[i];
    if ((slot & ItemBit) == 0)
        return {FFiles->Name(slot), FFiles->Info(slot), {}};
    const TRebuildItem& item = FItems[slot & ~ItemBit];
    return {item.Name, item.Info, item.SourcePath};
}

void TRebuildFileSystem::CopyFile(const std::string& from, const std::string& to)
{
    std::unique_ptr<TDiskFile> source = TDiskFile::Create(from);
    std::unique_ptr<TDiskFile> copy = TDiskFile::OpenReadWrite(to);
    std::int64_t size = source->Fsize();
    if (copy->CopyFrom(*source, 0, size) != size)
        throw EInOutError(ioReadBeyondEnd, from);
    copy->Sync();
}

std::string RebuildContainer(TContainerFile& container, TRebuildList list, const TRebuildProgress& progress)
{
    TRebuildFileSystem fileSystem;
    return RebuildContainer(container, std::move(list), progress, fileSystem);
}

std::string RebuildContainer(TContainerFile& container, TRebuildList list, const TRebuildProgress& progress,
                             TRebuildFileSystem& fileSystem)
{
    // Before any file is made: a read-only container may lie where nothing can be
    // written, and that is not what the user needs to hear.
    if (const TContainerKindInfo* kind = FindContainerKind(container.Kind()); kind && kind->Creator == nullptr)
        throw EQuiverError(container.Path() + " was not changed: " + kind->Name + " containers are read only");
    // Positions into other lists would write other entries.
    if (list.Files() != nullptr && list.Files() != &container.Files())
        throw EQuiverError(container.Path() + " was not changed: its rebuild list was made for other entries");
    // The lists hold only what lies before the damage: the image would drop the rest.
    container.RefuseIfDamaged();
    TExchange request;
    request.Shown = container.Path();
    request.Container = &container;
    request.Creator = [&container](const std::string& imagePath) { return container.GetContainerCreator(imagePath); };
    return Exchange(request, list, progress, fileSystem);
}

std::string ReplaceContainerFile(const std::string& path, const std::function<void(const std::string&)>& fill,
                                 TRebuildFileSystem& fileSystem)
{
    TExchange request;
    request.Shown = path;
    request.Fill = fill;
    return Exchange(request, TRebuildList(), {}, fileSystem);
}

std::string WriteNewContainer(TCreatorFactory creator, const std::string& path, std::vector<TRebuildItem> list,
                              bool replace, const TRebuildProgress& progress, TRebuildFileSystem& fileSystem)
{
    for (TRebuildItem& item : list)
        item.Info = nullptr;
    TExchange request;
    request.Shown = path;
    request.Replace = replace;
    request.Creator = [creator](const std::string& imagePath) { return creator(imagePath); };
    return Exchange(request, TRebuildList(std::move(list)), progress, fileSystem);
}

}  // namespace quiver
