#include "containers/Extract.h"

#include "containers/Platform.h"
#include "containers/SafePath.h"
#include "containers/Streams.h"

#include <memory>
#include <utility>

namespace quiver {

TExtractLayout::TExtractLayout(const TContainerFile& container, TExtractPlacement placement, TDiskNameMapping diskName,
                               TFileNameSuffix suffix)
    : FFiles(container.Files()), FHasDirs(container.HasDirs()), FPlacement(placement), FDiskName(std::move(diskName)),
      FSuffix(std::move(suffix)), FNames(container.Files(), container.HasDirs())
{
}

std::string_view TExtractLayout::Placed(std::string_view name) const
{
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
    std::vector<std::string> components = SafeExtractPath(Name(position), hasDirs);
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

// Copies the entry to the target's file. A file this call created is removed again
// when the copy fails: no half-written entry is left to pass for a whole one.
TWriteResult WriteEntry(TContainerFile& container, TDiskFile* containerFile, const std::string& directory,
                        const TExtractTarget& target, TExtractHandler& handler)
{
    std::unique_ptr<TDiskFile> file = TDiskFile::CreateBelow(directory, target.Components, false);
    if (!file) {
        TExistingFileAnswer answer = handler.Existing(target);
        if (answer != efOverwrite)
            return answer == efSkip ? wrSkipped : wrStopped;
    }
    try {
        const TFileInfo* info = container.Files().Info(target.Position);
        std::unique_ptr<TFile> entry = containerFile ? container.OpenFilebyFIOn(info, *containerFile)
                                                     : container.OpenFilebyFI(info);
        // A file in the way is replaced only once the entry is there to replace it.
        if (!file)
            file = TDiskFile::CreateBelow(directory, target.Components, true);
        handler.WriteData(*entry, *file, target);
    } catch (...) {
        if (file) {
            file.reset();
            platform::RemoveFile(target.Path);
        }
        throw;
    }
    return wrWritten;
}

}  // namespace

void ExtractEntries(TContainerFile& container, const std::vector<std::size_t>& positions, const std::string& directory,
                    const TExtractLayout& layout, TExtractHandler& handler)
{
    // One handle and one check for all the entries, rather than a handle opened and the
    // file checked again for every entry; a nested container opens its entries one by one.
    std::unique_ptr<TDiskFile> containerFile;
    if (!positions.empty() && platform::FileExists(container.Path())) {
        if (container.FileChanged())
            throw EQuiverError("File has be changed! reload.");
        containerFile = TDiskFile::Create(container.Path());
        containerFile->SetBuffered();
    }
    for (std::size_t position : positions) {
        handler.EntryStarting(position);
        TExtractTarget target{position, {}, {}};
        try {
            target.Components = layout.Components(position);
        } catch (const EQuiverError& error) {
            handler.Refused(position, error);
            handler.EntryDone(position);
            continue;
        }
        target.Path = JoinBelow(directory, target.Components);
        TWriteResult result = wrSkipped;
        try {
            result = WriteEntry(container, containerFile.get(), directory, target, handler);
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
