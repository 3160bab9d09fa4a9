#pragma once

// Every change to a container other than an in-place rename writes a complete new
// image beside the file and swaps it in, so that the container's path holds a complete
// container at every moment and a failure leaves the previous bytes where they were.

#include "containers/Container.h"
#include "containers/ContainerKinds.h"
#include "containers/EditLock.h"
#include "containers/Platform.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace quiver {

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

// An entry of a TRebuildList as it reads back; the views live as long as the list and
// the container's lists.
struct TRebuildEntry {
    std::string_view Name;
    const TFileInfo* Info = nullptr;
    std::string_view SourcePath;
};

// The entries of a new image, in the order of the new file. An entry kept under its own
// name is held by its position in the container's Files, 4 bytes, so that a rebuild of
// a million entries does not copy a million names; any other entry is held as the item
// it was given as. No container of 32-bit offsets has 2^31 entries.
class TRebuildList {
public:
    static constexpr std::size_t npos = TFileList::npos;

    TRebuildList() = default;
    // A list of kept positions in files, which must stay unchanged while it is used.
    explicit TRebuildList(const TFileList& files) : FFiles(&files) {}
    // Lists given item by item.
    TRebuildList(std::vector<TRebuildItem> items);
    TRebuildList(std::initializer_list<TRebuildItem> items) : TRebuildList(std::vector<TRebuildItem>(items)) {}

    // Appends the entry at position in Files, under its stored name.
    void Keep(std::size_t position);
    void Add(TRebuildItem item);
    // Puts item in place of the entry at i.
    void Set(std::size_t i, TRebuildItem item);
    void Reserve(std::size_t count) { FSlots.reserve(count); }

    std::size_t Count() const { return FSlots.size(); }
    bool Empty() const { return FSlots.empty(); }
    TRebuildEntry operator[](std::size_t i) const;
    // Where the entry at i stands in Files when it was kept by Keep; else npos.
    std::size_t KeptPosition(std::size_t i) const { return (FSlots[i] & ItemBit) != 0 ? npos : FSlots[i]; }
    // The entries Keep refers to; null when none was kept by position.
    const TFileList* Files() const { return FFiles; }

private:
    // A slot with this bit set holds the index of an item; without, a position in Files.
    static constexpr std::uint32_t ItemBit = std::uint32_t{1} << 31;

    static std::uint32_t Slot(std::size_t index, bool item);

    const TFileList* FFiles = nullptr;
    std::vector<std::uint32_t, TLargeArrayAllocator<std::uint32_t>> FSlots;
    std::vector<TRebuildItem> FItems;
};

// The steps of an exchange in their order, each told to TRebuildFileSystem::Reached
// once it is done, so a test can stop or kill the program between any two.
enum class TExchangeStep {
    Locked,        // the edit lock is held, leftovers of killed edits removed, no change seen
    ImageWritten,  // the new image lies complete and synced beside the container
    PreviousKept,  // the previous file has a second name, or a copy, beside it
    Swapped,       // the path holds the new image; the previous file lies beside it
    BackupMade,    // the backup holds the previous file
};

// The file operations of the exchange. The rebuild goes through this interface so that
// each step can be made to fail where the operating system would not fail on request.
class TRebuildFileSystem {
public:
    virtual ~TRebuildFileSystem() = default;
    // With access for the owner alone until the image is done: a private container's
    // entries are never readable by others, not even in a file a kill leaves behind.
    virtual bool CreateNewFile(const std::string& path) { return platform::CreatePrivateFile(path); }
    virtual platform::TLinkResult HardLink(const std::string& existing, const std::string& newPath)
    {
        return platform::HardLink(existing, newPath);
    }
    // Whether a second name of the container could be removed again (MayLinkBeside);
    // where not, the previous file is copied instead.
    virtual bool MayLink(const std::string& path) { return platform::MayLinkBeside(path); }
    // Copies the bytes of from into the empty file to and syncs them.
    virtual void CopyFile(const std::string& from, const std::string& to);
    virtual void Rename(const std::string& from, const std::string& to) { platform::RenameReplacing(from, to); }
    virtual bool Remove(const std::string& path) noexcept { return platform::RemoveFile(path); }
    virtual void CopyPermissions(const std::string& from, const std::string& to)
    {
        platform::CopyPermissions(from, to);
    }
    virtual void GiveDefaultPermissions(const std::string& path) { platform::GiveDefaultPermissions(path); }
    virtual void SyncDirectory(const std::string& directory) { platform::SyncDirectory(directory); }
    // How long to wait for the edit lock while another edit holds it.
    virtual std::chrono::milliseconds LockWait() { return TEditLock::DefaultWait; }
    virtual void Reached(TExchangeStep) {}
};

// Writes list through the container's creator into a temporary file in the container
// file's own directory, syncs it, and exchanges it with the container file: afterwards
// the path holds the new image with the old file's permissions, and the backup (named
// by BackupName, an older one replaced) the previous bytes. A container path that is a
// symbolic link stays one; the file it points to is replaced, its backup beside it.
//
// The whole rebuild holds the container's edit lock (EditLock.h), and the file is
// checked for changes under it, before the image is written and again before the swap:
// of two overlapping edits one fails and changes nothing. The first check compares the
// bytes the container's lists were read from as well as the file's times, which a file
// system may keep too coarsely to show an edit. A read-only container file is refused.
// The steps are ordered so that, killed at any moment, the path holds the old or the new
// container, complete. The backup is replaced only once the path holds the new one, by
// the previous file, which is never another name of the container; killed between the
// two, the previous file lies beside the container and the next edit makes it the
// backup. Where the file system has no hard links the previous file is a copy. What a
// killed rebuild leaves beside the container is named after it and removed by the next
// edit; a signal that can be caught removes it at once, or waits for the few steps that
// must not be parted.
//
// Kept entries are read by their record, so every Info must come from this container's
// Files, and a list of kept positions must be made from them; the progress callback
// must not re-read the container, and may throw to stop.
// On failure the container file holds its previous bytes, the backup its own, the
// temporary files are gone and the error says what failed. The container object is not
// re-read: callers Reload it or open the path anew. Returns the backup's path.
std::string RebuildContainer(TContainerFile& container, TRebuildList list, const TRebuildProgress& progress = {});
std::string RebuildContainer(TContainerFile& container, TRebuildList list, const TRebuildProgress& progress,
                             TRebuildFileSystem& fileSystem);

// Replaces the file at path by an image that fill writes into the empty file it is
// given, under the container's lock, exchanged as RebuildContainer exchanges one (the
// backup, the history). For putting back a version. Returns the backup's path.
std::string ReplaceContainerFile(const std::string& path, const std::function<void(const std::string&)>& fill,
                                 TRebuildFileSystem& fileSystem);

// Writes a new container of creator's kind from list, whose entries are all new, beside
// path and swaps it in as RebuildContainer does. A file at path is replaced only when
// replace is set, and then kept as the backup; a symbolic link is followed as edits
// follow it, and one that leads nowhere is refused. Returns the backup's path, or ""
// when there was no file to keep.
std::string WriteNewContainer(TCreatorFactory creator, const std::string& path, std::vector<TRebuildItem> list,
                              bool replace, const TRebuildProgress& progress, TRebuildFileSystem& fileSystem);

}  // namespace quiver
