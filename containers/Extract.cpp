#include "containers/Extract.h"

#include "containers/Cancel.h"
#include "containers/NameCompare.h"
#include "containers/Platform.h"
#include "containers/SafePath.h"
#include "containers/Streams.h"

#include <algorithm>
#include <memory>
#include <utility>

namespace quiver {

TExtractLayout::TExtractLayout(const TContainerFile& container, TExtractPlacement placement, TDiskNameMapping diskName,
                               TFileNameSuffix suffix)
    : FFiles(container.Files()), FDirs(container.Dirs()), FHasDirs(container.HasDirs()), FPlacement(placement),
      FDiskName(std::move(diskName)), FSuffix(std::move(suffix)), FNames(container.Files(), container.HasDirs())
{
}

void TExtractLayout::PlaceBelow(std::string parent)
{
    if (!parent.empty() && parent.back() != '\\')
        parent += '\\';
    FParent = std::move(parent);
    FDirsSpelling = true;
}

std::string TExtractLayout::AsDirsSpellIt(std::string_view name) const
{
    // Each directory takes the last component of its own spelling in Dirs, which may
    // spell its parents otherwise ("Sound" and "SOUND\Amb"), as a tree shows it.
    std::string spelled;
    std::size_t start = 0;
    for (std::size_t end = name.find('\\'); end != std::string_view::npos; end = name.find('\\', start)) {
        std::size_t dir = end == 0 ? TDirList::npos : FDirs.IndexOf(name.substr(0, end));
        std::string_view own = name.substr(start, end - start);
        if (dir != TDirList::npos) {
            const std::string& listed = FDirs[dir];
            std::size_t last = listed.rfind('\\');
            own = std::string_view(listed).substr(last == std::string::npos ? 0 : last + 1);
        }
        spelled.append(own).push_back('\\');
        start = end + 1;
    }
    return spelled.append(name.substr(start));
}

std::string_view TExtractLayout::Placed(std::string_view name) const
{
    if (FPlacement == epFullPath && !FParent.empty() && name.size() > FParent.size() && StartsWithText(name, FParent))
        return name.substr(FParent.size());
    if (FPlacement == epFullPath || !FHasDirs)
        return name;
    std::size_t last = name.rfind('\\');
    return last == std::string_view::npos ? name : name.substr(last + 1);
}

std::string_view TExtractLayout::Name(std::size_t position) const
{
    return Placed(FNames.Name(position));
}

std::vector<std::string> TExtractLayout::Components(std::size_t position) const
{
    // A file name alone has no directories to separate.
    bool hasDirs = FHasDirs && FPlacement == epFullPath;
    std::string_view own = Placed(FFiles.Name(position));
    std::string reason = UnsafeEntryNameReason(own, hasDirs);
    if (!reason.empty())
        throw EQuiverError("Refused to extract \"" + PrintableName(own) + "\": " + reason);
    std::vector<std::string> components = FDirsSpelling && hasDirs
                                              ? SafeExtractPath(Placed(AsDirsSpellIt(FNames.Name(position))), hasDirs)
                                              : SafeExtractPath(Name(position), hasDirs);
    if (FSuffix)
        components.back() += FSuffix(position);
    if (!FDiskName)
        return components;
    for (std::string& component : components) {
        component = FDiskName(component);
        // The mapping must not make a path of what was checked as a name.
        reason = UnsafeEntryNameReason(component, false);
        if (!reason.empty())
            throw EQuiverError("Refused to extract \"" + PrintableName(own) + "\": " + reason);
    }
    return components;
}

void TExtractHandler::WriteData(TFile& entry, TFile& file, const TExtractTarget&)
{
    CopyFileData(entry, file, entry.Fsize());
}

namespace {

enum TWriteResult { wrWritten, wrSkipped, wrStopped };

// The directory the last entry went into, kept open: entries mostly come directory by
// directory, and a walk down from the target costs a few system calls per step.
class TTargetDirectories {
public:
    explicit TTargetDirectories(const std::string& target) : FTarget(target) {}
    ~TTargetDirectories() { Close(); }
    TTargetDirectories(const TTargetDirectories&) = delete;
    TTargetDirectories& operator=(const TTargetDirectories&) = delete;

    // The directory of the file at components below the target, made where missing.
    const platform::TPlacementDirectory& For(const std::vector<std::string>& components)
    {
        auto parents = static_cast<std::ptrdiff_t>(components.size()) - 1;
        if (FOpen && static_cast<std::ptrdiff_t>(FComponents.size()) == parents &&
            std::equal(FComponents.begin(), FComponents.end(), components.begin()))
            return FDirectory;
        Close();
        FComponents.assign(components.begin(), components.begin() + parents);
        FDirectory = platform::OpenDirectoryBelow(FTarget, FComponents);
        FOpen = true;
        UnnamedFiles = true;
        return FDirectory;
    }

    // Whether files without a name may still be had in the open directory.
    bool UnnamedFiles = true;

private:
    void Close() noexcept
    {
        if (FOpen)
            platform::CloseDirectory(FDirectory);
        FOpen = false;
    }

    const std::string& FTarget;
    std::vector<std::string> FComponents;
    platform::TPlacementDirectory FDirectory;
    bool FOpen = false;
};

// An entry's file, without a name where the file system allows, else under a temporary
// name beside the name it is going to take. An unnamed file vanishes with its handle
// however the program ends; a named one is removed again unless it gets its name,
// through the directory that holds it, so a link swapped in on the way meanwhile cannot
// turn the removal elsewhere.
class TPartialFile {
public:
    // unnamed asks for a file without a name first; it is cleared where the directory's
    // file system has none, so later entries there go the named way at once.
    TPartialFile(const platform::TPlacementDirectory& directory, const std::string& shownPath,
                 TExtractFileSystem& fileSystem, bool& unnamed)
        : FDirectory(directory), FFileSystem(fileSystem)
    {
        if (unnamed) {
            File = fileSystem.CreateUnnamed(directory, shownPath);
            FUnnamed = File != nullptr;
            unnamed = FUnnamed;
            if (FUnnamed)
                return;
        }
        // Armed for removal as it is made, so a signal that ends the program leaves no
        // partial file among the user's.
        platform::TSignalHold hold;
        File = TDiskFile::CreateTemporaryIn(directory, FName, shownPath);
        FSignalTicket = platform::RemoveOnSignal(JoinBelow(directory.Path, {FName}));
    }
    ~TPartialFile()
    {
        File.reset();
        if (!FName.empty())
            platform::RemoveIn(FDirectory, FName);
        platform::KeepOnSignal(FSignalTicket);
    }
    TPartialFile(const TPartialFile&) = delete;
    TPartialFile& operator=(const TPartialFile&) = delete;

    // Closes the file and gives it name, over a file there with replace; false when
    // name is taken and replace is not set.
    bool Place(const std::string& name, bool replace)
    {
        if (File)
            File->Flush();
        if (FUnnamed) {
            // One link names the complete file, and only while the name is free.
            if (!replace) {
                switch (FFileSystem.LinkUnnamed(FDirectory, *File, name)) {
                case platform::TExclusiveRename::Renamed:
                    File.reset();
                    FUnnamed = false;
                    return true;
                case platform::TExclusiveRename::NameTaken: return false;
                case platform::TExclusiveRename::Unsupported: break;
                }
            }
            // A file to replace is replaced in one rename, as below: the complete file
            // takes a temporary name first.
            platform::TSignalHold hold;
            platform::LinkUnnamedTemporaryIn(FDirectory, File->Handle(), FName);
            FSignalTicket = platform::RemoveOnSignal(JoinBelow(FDirectory.Path, {FName}));
            FUnnamed = false;
        }
        File.reset();
        if (replace) {
            FFileSystem.Rename(FDirectory, FName, name);
        } else {
            switch (FFileSystem.RenameExclusive(FDirectory, FName, name)) {
            case platform::TExclusiveRename::Renamed: break;
            case platform::TExclusiveRename::NameTaken: return false;
            case platform::TExclusiveRename::Unsupported:
                // A look and then a rename would replace whatever came between them. The
                // name is taken first by an empty file made only where nothing is, so a
                // name another program makes meanwhile is refused there; the rename then
                // replaces only that file.
                if (!platform::CreateNewIn(FDirectory, name))
                    return false;
                try {
                    FFileSystem.Rename(FDirectory, FName, name);
                } catch (...) {
                    platform::RemoveIn(FDirectory, name);
                    throw;
                }
                break;
            }
        }
        FName.clear();
        platform::KeepOnSignal(FSignalTicket);
        FSignalTicket = -1;
        return true;
    }

private:
    const platform::TPlacementDirectory& FDirectory;
    TExtractFileSystem& FFileSystem;
    std::string FName;
    bool FUnnamed = false;
    int FSignalTicket = -1;

public:
    std::unique_ptr<TDiskFile> File;
};

// Whether the entry may take its name, and whether that replaces a file. Only a file is
// asked about; a link, a directory or anything else in the way is never replaced.
TExistingFileAnswer Claim(const platform::TPlacementDirectory& directory, const TExtractTarget& target,
                          TExtractHandler& handler, bool& replace)
{
    replace = false;
    switch (platform::NameHolderIn(directory, target.Components.back())) {
    case platform::TNameHolder::Nothing: return efOverwrite;
    case platform::TNameHolder::File: replace = true; return handler.Existing(target);
    case platform::TNameHolder::Link:
        throw EQuiverError(PrintableName(target.Path) + " is a symbolic link; it is not followed");
    case platform::TNameHolder::Directory:
        throw EQuiverError(PrintableName(target.Path) + " is a directory, not a file; it is left as it is");
    default: throw EQuiverError(PrintableName(target.Path) + " is not a regular file; it is left as it is");
    }
}

// Copies the entry to a new file that takes the target's name only once it is complete:
// a failure leaves whatever held the name as it was, and a file that is replaced is
// never written into, so its other hard links keep their bytes.
TWriteResult WriteEntry(TContainerFile& container, TDiskFile* containerFile, TTargetDirectories& directories,
                        const TExtractTarget& target, TExtractHandler& handler, TExtractFileSystem& fileSystem)
{
    const platform::TPlacementDirectory& directory = directories.For(target.Components);
    const std::string& name = target.Components.back();
    bool replace = false;
    TExistingFileAnswer answer = efOverwrite;
    // In a directory this extraction made, only another program can have taken the
    // name, and the rename below finds that out: a look first would cost a system call
    // per entry. Elsewhere a file in the way is asked about before its entry is written.
    if (!directory.Made) {
        answer = Claim(directory, target, handler, replace);
        if (answer != efOverwrite)
            return answer == efSkip ? wrSkipped : wrStopped;
    }
    const TFileInfo* info = container.Files().Info(target.Position);
    std::unique_ptr<TFile> entry = containerFile ? container.OpenFilebyFIOn(info, *containerFile)
                                                 : container.OpenFilebyFI(info);
    // A file to replace is replaced by a rename, which a file without a name cannot
    // take part in without a name of its own first.
    bool unnamed = directories.UnnamedFiles && !replace;
    TPartialFile partial(directory, target.Path, fileSystem, unnamed);
    if (!replace)
        directories.UnnamedFiles = unnamed;
    handler.WriteData(*entry, *partial.File, target);
    // Something may have taken the name while the entry was written: it is asked about
    // as if it had been there.
    for (int attempt = 0; !partial.Place(name, replace); ++attempt) {
        if (attempt == 3)
            throw EQuiverError(PrintableName(target.Path) + " keeps being created by another program");
        answer = Claim(directory, target, handler, replace);
        if (answer != efOverwrite)
            return answer == efSkip ? wrSkipped : wrStopped;
    }
    return wrWritten;
}

}  // namespace

void ExtractEntries(TContainerFile& container, const std::vector<std::size_t>& positions, const std::string& directory,
                    const TExtractLayout& layout, TExtractHandler& handler)
{
    TExtractFileSystem fileSystem;
    ExtractEntries(container, positions, directory, layout, handler, fileSystem);
}

void ExtractEntries(TContainerFile& container, const std::vector<std::size_t>& positions, const std::string& directory,
                    const TExtractLayout& layout, TExtractHandler& handler, TExtractFileSystem& fileSystem)
{
    // One handle and one check for all the entries, rather than a handle opened and the
    // file checked again for every entry; a nested container opens its entries one by one.
    std::unique_ptr<TDiskFile> containerFile;
    TTargetDirectories directories(directory);
    if (!positions.empty() && platform::FileExists(container.Path())) {
        if (container.FileChanged())
            throw EQuiverError("File has be changed! reload.");
        containerFile = TDiskFile::Create(container.Path());
        containerFile->SetBuffered();
    }
    // Where the target ignores the case of letters beyond ASCII, as exFAT and NTFS do,
    // "café" and "CAFÉ" would land on one file.
    bool foldsLetters = !positions.empty() && fileSystem.NameCase(directory) == platform::TNameCase::FoldsLetters;
    TExtractedPaths given(layout.PathsMayMeet(), foldsLetters);
    for (std::size_t position : positions) {
        ThrowIfCancelled();
        handler.EntryStarting(position);
        TExtractTarget target{position, {}, {}};
        try {
            target.Components = layout.Components(position);
            given.Claim(target.Components);
        } catch (const EQuiverError& error) {
            handler.Refused(position, error);
            handler.EntryDone(position);
            continue;
        }
        target.Path = JoinBelow(directory, target.Components);
        TWriteResult result = wrSkipped;
        try {
            result = WriteEntry(container, containerFile.get(), directories, target, handler, fileSystem);
        } catch (const ECancelled&) {
            // Its partial file is gone already; a stop is no failure to go on from.
            throw;
        } catch (const std::exception& error) {
            if (!handler.Failed(target, error))
                throw;
            handler.EntryDone(position);
            continue;
        }
        if (result == wrStopped)
            break;
        if (result == wrWritten)
            handler.Written(target);
        handler.EntryDone(position);
    }
    // Bytes read after a change may belong to the new file rather than the listed entry.
    if (containerFile && container.FileChanged())
        handler.ChangedWhileRead(EQuiverError(container.Path() +
                                              " changed while its entries were extracted; they may not match "
                                              "it. File has be changed! reload."));
}

}  // namespace quiver
