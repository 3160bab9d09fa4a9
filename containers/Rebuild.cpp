#include "containers/Rebuild.h"

#include "containers/ContainerKinds.h"
#include "containers/Errors.h"
#include "containers/Opener.h"

#include <algorithm>
#include <memory>
#include <random>

namespace quiver {

std::string BackupName(const std::string& path)
{
    std::string ext = PathExt(path);
    std::string stem = path.substr(0, path.size() - ext.size());
    std::string backupExt = ext.empty() ? std::string("~") : ext.substr(0, 1) + "~" + ext.substr(1);
    if (backupExt.size() > 4)
        backupExt.resize(4);
    return stem + backupExt;
}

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

std::string UniqueName()
{
    static std::mt19937_64 generator{std::random_device{}()};
    static const char digits[] = "0123456789abcdef";
    std::uint64_t value = generator();
    std::string name = "quiver-";
    for (int i = 0; i < 12; ++i, value >>= 4)
        name += digits[value & 15];
    return name + ".tmp";
}

constexpr int NameAttempts = 100;

// Deletes the temporary image when the rebuild does not get to move it into place.
class TTemporaryFile {
public:
    TTemporaryFile(TRebuildFileSystem& fileSystem, std::string path) : FFileSystem(fileSystem), FPath(std::move(path))
    {
    }
    ~TTemporaryFile()
    {
        if (!FPath.empty())
            FFileSystem.Remove(FPath);
    }
    TTemporaryFile(const TTemporaryFile&) = delete;
    TTemporaryFile& operator=(const TTemporaryFile&) = delete;

    const std::string& Path() const { return FPath; }
    // The file is no longer ours to delete: it was moved, or it is all that is left.
    void Release() { FPath.clear(); }

private:
    TRebuildFileSystem& FFileSystem;
    std::string FPath;
};

// Kept entries whose data lie back to back in the container, as they mostly do, go to
// the writer as one run, and their bytes in one copy. A run ends at this many bytes,
// so progress is still told, and a stop still heard, that often.
constexpr std::int64_t MostRunBytes = 8 * 1024 * 1024;

// The kept entries from list[first] on whose data follow each other in the container,
// at least one. Only an entry of this container, with an offset and size that are not
// negative, joins a run; any other is left to be opened alone, which says what is wrong.
// next is where the entry after the last one seen most likely stands in the container.
std::size_t KeptRun(const TContainerFile& container, const std::vector<TRebuildItem>& list, std::size_t first,
                    std::vector<TRunEntry>& entries, std::size_t& next)
{
    entries.clear();
    const TFileList& files = container.Files();
    std::int64_t end = 0;
    std::int64_t bytes = 0;
    std::size_t i = first;
    for (; i < list.size() && list[i].Info != nullptr; ++i) {
        std::size_t index = files.IndexOfInfo(list[i].Info, next);
        if (index == TFileList::npos)
            break;
        next = index + 1;
        const TFileInfo& info = *list[i].Info;
        if (info.Offset < 0 || info.Size < 0)
            break;
        if (i > first && (info.Offset != end || info.Size > MostRunBytes - bytes))
            break;
        entries.push_back({files.Name(index), info.Size});
        end = info.Offset + info.Size;
        bytes += info.Size;
    }
    return std::max<std::size_t>(i - first, 1);
}

// Takes the names out of list.
void WriteImage(TContainerFile& container, std::vector<TRebuildItem>& list, const TRebuildProgress& progress,
                const std::string& imagePath)
{
    for (const TRebuildItem& item : list)
        if (item.Info == nullptr && item.SourcePath.empty())
            throw EQuiverError("the new entry " + item.Name + " has no file to take its data from");
    std::unique_ptr<TContainerCreator> creator = container.GetContainerCreator(imagePath);
    {
        // An entry kept under its own name keeps its stored name byte for byte; new
        // entries and renamed ones go through the kind's name rule.
        const TFileList& files = container.Files();
        std::vector<std::string> names;
        std::vector<TContainerCreator::TNewEntry> added;
        names.reserve(list.size());
        std::size_t guess = 0;
        for (std::size_t i = 0; i < list.size(); ++i) {
            const TRebuildItem& item = list[i];
            if (item.Info == nullptr) {
                added.push_back({i, item.SourcePath});
            } else {
                std::size_t index = files.IndexOfInfo(item.Info, guess);
                guess = index + 1;
                if (index == TFileList::npos || files.Name(index) != item.Name)
                    added.push_back({i, container.Path() + ">" + item.Name});
            }
            names.push_back(std::move(list[i].Name));
        }
        creator->MarkNewEntries(std::move(added));
        creator->PrepareHeader(names);
    }
    if (progress)
        progress(0, list.size());
    // Kept entries stream through one buffered handle on the container, opened on the
    // first of them: a read serves many small ones, and runs are copied from it by the
    // kernel. Each new source is closed before the next is opened.
    std::unique_ptr<TDiskFile> containerFile;
    std::vector<TRunEntry> run;
    std::size_t next = 0;
    for (std::size_t i = 0; i < list.size();) {
        const TRebuildItem& item = list[i];
        std::size_t count = 1;
        if (item.Info != nullptr) {
            if (!containerFile) {
                containerFile = TDiskFile::Create(container.Path());
                containerFile->SetBuffered();
            }
            count = KeptRun(container, list, i, run, next);
            if (count > 1)
                creator->AddRun(*containerFile, item.Info->Offset, run);
            else
                creator->AddFile(*container.OpenFilebyFIOn(item.Info, *containerFile));
        } else {
            creator->AddFile(*OpenFileByPath(item.SourcePath));
        }
        // Every entry of a run is told, as callers count the calls.
        if (progress)
            for (std::size_t done = i + 1; done <= i + count; ++done)
                progress(done, list.size());
        i += count;
    }
    creator->Finish();
    // Checked once the copy is done rather than per entry: any change while it ran,
    // even to an entry already copied, leaves the file as it is.
    if (container.FileChanged())
        throw EQuiverError("File has be changed! reload.");
}

}  // namespace

std::string RebuildContainer(TContainerFile& container, std::vector<TRebuildItem> list,
                             const TRebuildProgress& progress)
{
    TRebuildFileSystem fileSystem;
    return RebuildContainer(container, std::move(list), progress, fileSystem);
}

std::string RebuildContainer(TContainerFile& container, std::vector<TRebuildItem> list,
                             const TRebuildProgress& progress, TRebuildFileSystem& fileSystem)
{
    const std::string& path = container.Path();
    auto unchanged = [&](const std::string& why) { return EQuiverError(path + " was not changed: " + why); };

    // Before any file is made: a read-only container may lie where nothing can be
    // written, and that is not what the user needs to hear.
    if (const TContainerKindInfo* kind = FindContainerKind(container.Kind()); kind && kind->Creator == nullptr)
        throw unchanged(std::string(kind->Name) + " containers are read only");
    // The lists hold only what lies before the damage: the image would drop the rest.
    container.RefuseIfDamaged();

    // A link stays a link: the file it points to is the one replaced.
    std::string target;
    try {
        target = platform::ResolveLinks(path);
    } catch (const EQuiverError& error) {
        throw unchanged(DescribeError(error));
    }
    if (!platform::FileExists(target))
        throw unchanged(DescribeError(EInOutError(ioFileNotFound, target)));
    // The records of a stale listing may point anywhere in the new file.
    if (container.FileChanged())
        throw unchanged("File has be changed! reload.");
    std::string backup = BackupName(target);
    if (backup == target)
        throw unchanged("its backup name is its own name");
    if (platform::IsDirectory(backup))
        throw unchanged("the backup name " + backup + " is taken by a directory");

    // The image is made beside the file, so the exchange is a rename within one directory.
    std::string prefix = DirectoryPrefix(target);
    std::string directory = prefix.empty() ? std::string(".") : prefix;
    std::string imagePath;
    try {
        for (int attempt = 0; imagePath.empty(); ++attempt) {
            if (attempt == NameAttempts)
                throw EQuiverError("every name tried was taken");
            std::string candidate = prefix + UniqueName();
            if (fileSystem.CreateNewFile(candidate))
                imagePath = candidate;
        }
    } catch (const EQuiverError& error) {
        throw unchanged("cannot create a temporary file in " + directory + " (" + error.what() + ")");
    }
    TTemporaryFile image(fileSystem, imagePath);

    try {
        WriteImage(container, list, progress, imagePath);
        fileSystem.CopyPermissions(target, imagePath);
    } catch (const EQuiverError& error) {
        // A kept entry read after a change may come up short or hold anything: the
        // change is what went wrong.
        if (container.FileChanged())
            throw unchanged("File has be changed! reload.");
        throw unchanged(DescribeError(error));
    }

    // The old file gets a second name first, so the path never lacks a complete
    // container: the rename of the image over the path is atomic, and only then does
    // the second name replace the older backup.
    std::string oldFile;
    try {
        for (int attempt = 0; oldFile.empty(); ++attempt) {
            if (attempt == NameAttempts)
                throw EQuiverError("every name tried was taken");
            std::string candidate = prefix + UniqueName();
            platform::TLinkResult result = fileSystem.HardLink(target, candidate);
            if (result == platform::TLinkResult::NotSupported)
                break;
            if (result == platform::TLinkResult::Linked)
                oldFile = candidate;
        }
    } catch (const EQuiverError& error) {
        throw unchanged("cannot make the backup " + backup + " (" + error.what() + ")");
    }

    if (!oldFile.empty()) {
        try {
            fileSystem.Rename(imagePath, target);
        } catch (const EQuiverError& error) {
            fileSystem.Remove(oldFile);
            throw unchanged(std::string("cannot move the new image over it (") + error.what() + ")");
        }
        image.Release();
        try {
            fileSystem.Rename(oldFile, backup);
        } catch (const EQuiverError& error) {
            try {
                fileSystem.Rename(oldFile, target);
            } catch (const EQuiverError&) {
                throw EQuiverError(path + " holds its new content, but the backup " + backup +
                                   " could not be replaced (" + error.what() + "): the previous content is in " +
                                   oldFile);
            }
            throw unchanged("cannot replace the backup " + backup + " (" + error.what() + ")");
        }
        // A rename between two names of one file leaves both in place.
        fileSystem.Remove(oldFile);
    } else {
        // Without links the path is empty for a moment, and refilled if the image fails.
        try {
            fileSystem.Rename(target, backup);
        } catch (const EQuiverError& error) {
            throw unchanged("cannot move it to its backup name " + backup + " (" + error.what() + ")");
        }
        try {
            fileSystem.Rename(imagePath, target);
        } catch (const EQuiverError& error) {
            try {
                fileSystem.Rename(backup, target);
            } catch (const EQuiverError&) {
                image.Release();
                throw EQuiverError("Cannot move the new image of " + path + " into place (" + error.what() +
                                   ") nor put the previous file back: the previous content is in " + backup +
                                   " and the new image in " + imagePath);
            }
            throw unchanged(std::string("cannot move the new image over it (") + error.what() + ")");
        }
        image.Release();
    }

    try {
        fileSystem.SyncDirectory(directory);
    } catch (const EQuiverError& error) {
        throw EQuiverError(path + " holds its new content, but the change could not be flushed to disk (" +
                           error.what() + "); the previous content is in " + backup);
    }
    return backup;
}

}  // namespace quiver
