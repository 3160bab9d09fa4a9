#pragma once

// Every change to a container other than an in-place rename writes a complete new
// image beside the file and swaps it in, so that the container's path holds a complete
// container at every moment and a failure leaves the previous bytes where they were.

#include "containers/Container.h"
#include "containers/Platform.h"

#include <string>
#include <vector>

namespace quiver {

// The backup name of a container: the extension gets "~" after its dot and is cut to
// four characters (DARK.GOB -> DARK.~GO, noext -> noext~).
std::string BackupName(const std::string& path);

// Moves the file at path to its backup name, replacing an older backup, and returns
// that name. Fails with a clear message when the move cannot be made.
std::string MakeBackup(const std::string& path);

// One entry of the new image, in the order of the new file. Name is what the writer's
// PrepareHeader receives. A kept entry names its record in the container; a new entry
// the disk path (or container>entry path) its data comes from.
struct TRebuildItem {
    std::string Name;
    const TFileInfo* Info = nullptr;
    std::string SourcePath;
};

// The file operations of the exchange. The rebuild goes through this interface so that
// each step can be made to fail where the operating system would not fail on request.
class TRebuildFileSystem {
public:
    virtual ~TRebuildFileSystem() = default;
    virtual bool CreateNewFile(const std::string& path) { return platform::CreateNewFile(path); }
    virtual platform::TLinkResult HardLink(const std::string& existing, const std::string& newPath)
    {
        return platform::HardLink(existing, newPath);
    }
    virtual void Rename(const std::string& from, const std::string& to) { platform::RenameReplacing(from, to); }
    virtual bool Remove(const std::string& path) noexcept { return platform::RemoveFile(path); }
    virtual void CopyPermissions(const std::string& from, const std::string& to)
    {
        platform::CopyPermissions(from, to);
    }
    virtual void SyncDirectory(const std::string& directory) { platform::SyncDirectory(directory); }
};

// Writes list through the container's creator into a temporary file in the container
// file's own directory, syncs it, and exchanges it with the container file: afterwards
// the path holds the new image with the old file's permissions, and the backup (named
// by BackupName, an older one replaced) the previous bytes. A container path that is a
// symbolic link stays one; the file it points to is replaced, its backup beside it.
//
// Kept entries are read by their record, so every Info must come from this container's
// Files; the progress callback must not re-read the container, and may throw to stop.
// On failure the container file holds its previous bytes, the temporary file is gone
// and the error says what failed; only when a step of the exchange and its undoing both
// fail does the error instead say where the previous and the new content are. The
// container object is not re-read: callers Reload it or open the path anew. Returns the
// backup's path.
std::string RebuildContainer(TContainerFile& container, std::vector<TRebuildItem> list,
                             const TRebuildProgress& progress = {});
std::string RebuildContainer(TContainerFile& container, std::vector<TRebuildItem> list,
                             const TRebuildProgress& progress, TRebuildFileSystem& fileSystem);

}  // namespace quiver
