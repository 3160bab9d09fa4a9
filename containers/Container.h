#pragma once

#include "containers/Arena.h"
#include "containers/ContainerKinds.h"
#include "containers/EditLock.h"
#include "containers/FileChangeControl.h"
#include "containers/PositionIndex.h"
#include "containers/Streams.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace quiver {

// Where one entry's bytes lie. Kinds may derive to carry more.
class TFileInfo {
public:
    TFileInfo(std::int64_t size, std::int64_t offset) : Size(size), Offset(offset) {}
    virtual ~TFileInfo() = default;

    // Column 1 is the size in decimal; every other column is empty.
    virtual std::string GetString(int column) const;
    // The entry's type as its kind's directory stores it (a Quake WAD's lump type), for
    // the decoders to tell its format by; -1 for kinds that store none.
    virtual int TypeCode() const { return -1; }

    std::int64_t Size;
    std::int64_t Offset;
};

// An entry's name and record, both owned by its TFileList.
struct TFileEntry {
    std::string_view Name;
    TFileInfo* Info;
};

// An entry renamed in the file: its position in Files and the name a re-read gives it.
struct TRenamedEntry {
    std::size_t Position;
    std::string Name;
};

// The container's entries in directory order, owning their names and TFileInfo
// objects. Both are kept in one arena: a directory of a million entries costs a few
// dozen allocations rather than two million. Lookups by name (case ignored, first of
// equal names) and by TFileInfo identity go through hash indexes and cost O(1) on
// average. The indexes are built by the lookups themselves, under a lock, so several
// threads may read a list at once; changing it while another reads is still the
// caller's to prevent.
class TFileList {
public:
    static constexpr std::size_t npos = TPositionIndex::npos;

    TFileList() = default;
    ~TFileList() { Clear(); }
    TFileList(const TFileList&) = delete;
    TFileList& operator=(const TFileList&) = delete;

    std::size_t Count() const { return FEntries.size(); }
    bool Empty() const { return FEntries.empty(); }
    const TFileEntry& operator[](std::size_t i) const { return FEntries[i]; }
    // Valid until Clear; a rename leaves the old name's bytes in place.
    std::string_view Name(std::size_t i) const { return FEntries[i].Name; }
    TFileInfo* Info(std::size_t i) const { return FEntries[i].Info; }
    auto begin() const { return FEntries.begin(); }
    auto end() const { return FEntries.end(); }

    std::size_t IndexOf(std::string_view name) const;
    // Never dereferences info, so a stale pointer is simply not found.
    std::size_t IndexOfInfo(const TFileInfo* info) const;
    // The same, trying position guess first: a caller walking the entries in order
    // then never needs the index.
    std::size_t IndexOfInfo(const TFileInfo* info, std::size_t guess) const
    {
        return info != nullptr && guess < FEntries.size() && FEntries[guess].Info == info ? guess : IndexOfInfo(info);
    }

    // Appends an entry whose record is a T built from args.
    template <class T = TFileInfo, class... Args>
    T* Add(std::string_view name, Args&&... args)
    {
        static_assert(std::is_base_of_v<TFileInfo, T>);
        T* info = new (FArena.Allocate(sizeof(T), alignof(T))) T(std::forward<Args>(args)...);
        Append(name, info);
        return info;
    }
    // Gives entries new names; the name index is rebuilt at the next lookup.
    void Rename(const std::vector<TRenamedEntry>& renamed);
    void Clear();
    // Room for count entries in all, so a directory read of known size never regrows.
    void Reserve(std::size_t count);

private:
    void Append(std::string_view name, TFileInfo* info);
    // Built once lookups come in numbers: listing or copying a whole container needs
    // neither, and the first few lookups walk the entries, which costs less than
    // building an index. Many lookups still cost O(1) each on average.
    static constexpr int WalksBeforeIndex = 4;
    void IndexNames() const;
    void IndexInfos() const;

    TArena FArena;
    std::vector<TFileEntry, TLargeArrayAllocator<TFileEntry>> FEntries;
    mutable TPositionIndex FByName;
    mutable TPositionIndex FByInfo;
    mutable bool FNamesIndexed = false;
    // Whether two entries share a name (case ignored) as far as the name index knows:
    // only without them can a rename patch the index rather than drop it.
    mutable bool FRepeatedNames = false;
    mutable bool FInfosIndexed = false;
    mutable int FNameWalks = 0;
    mutable int FInfoWalks = 0;
    // Lookups may come from two threads at once (the window browsing while a job reads
    // the same list); the counts and the indexes they build are theirs to share.
    mutable std::mutex FLookupLock;
};

// Directory paths inside the container, each once (case ignored), in first-seen order.
class TDirList {
public:
    static constexpr std::size_t npos = TPositionIndex::npos;

    std::size_t Count() const { return FDirs.size(); }
    bool Empty() const { return FDirs.empty(); }
    const std::string& operator[](std::size_t i) const { return FDirs[i]; }
    auto begin() const { return FDirs.begin(); }
    auto end() const { return FDirs.end(); }

    std::size_t IndexOf(std::string_view dir) const;
    // Appends dir unless it is already there; returns its position either way.
    std::size_t Add(std::string dir);
    void Clear();

private:
    std::vector<std::string> FDirs;
    TPositionIndex FIndex;
};

// One row of a listing: the name relative to the listed directory and the entry's
// record, which stays owned by the container.
struct TListedFile {
    std::string Name;
    TFileInfo* Info;
};

// An entry to rename in place: its record and its new full name inside the container.
struct TRenameItem {
    std::string NewName;
    TFileInfo* Info;
};

// One entry as a directory read meets it; name and info are valid during the call.
using TEntryVisitor = std::function<void(std::string_view name, const TFileInfo& info)>;

std::unique_ptr<TContainerFile> CreateContainer(const std::string& path);
std::unique_ptr<TContainerFile> CreateContainer(const std::string& name, std::string bytes);
std::unique_ptr<TContainerFile> VisitContainerEntries(const std::string& path, const TEntryVisitor& visit);

// Told before the first entry of a rebuild (done 0) and after each entry is written.
using TRebuildProgress = std::function<void(std::size_t done, std::size_t total)>;

// The in-memory directory of one container. The base opens the container's bytes and
// hands the stream to the kind's ReadDirectory, so a kind parses whatever stream it is
// given: a disk file, an entry of another container, bytes in memory.
//
// fc, tmpflist and tmpdlist are the short names these fields have had since the
// program's first Windows version; they are kept so notes written about that version
// still match the code.
class TContainerFile {
public:
    // Builds a container of kind T for path and reads its directory. source opens the
    // container's bytes; without one, path is opened as a disk or "container>entry" path.
    // T's constructor takes the path, the source and then args.
    template <class T, class... Args>
    static std::unique_ptr<T> Create(const std::string& path, TStreamFactory source = {}, Args&&... args)
    {
        std::unique_ptr<T> container(new T(path, std::move(source), std::forward<Args>(args)...));
        container->Refresh();
        return container;
    }

    virtual ~TContainerFile();
    TContainerFile(const TContainerFile&) = delete;
    TContainerFile& operator=(const TContainerFile&) = delete;

    virtual std::string GetFullName() const;
    virtual std::string GetShortName() const;

    // A new read stream on the entry (name looked up with case ignored); the caller owns it.
    virtual std::unique_ptr<TFile> OpenFile(const std::string& name, bool forWriting = false);
    virtual std::unique_ptr<TFile> OpenFilebyFI(const TFileInfo* info);
    // The same entry as a window on containerFile, a handle on this container's file
    // that the caller keeps open meanwhile: no handle is opened and the file is not
    // checked for changes, which the caller does once for all the entries it reads.
    std::unique_ptr<TFile> OpenFilebyFIOn(const TFileInfo* info, TFile& containerFile);
    virtual bool ChDir(const std::string& dir);
    virtual void RenameFile(const std::string& oldName, const std::string& newName);
    // Valid until the next listing or re-read.
    virtual const std::vector<TListedFile>& ListFiles();
    virtual const std::vector<std::string>& ListDirs();
    virtual TFileInfo* GetFileInfo(const std::string& name) const;
    virtual void DeleteFiles(const std::vector<std::string>& names);
    // A writer of this container's kind, writing to output: for a rebuild, so it keeps
    // what the kind keeps of the file it was read from (a WAD's IWAD signature).
    virtual std::unique_ptr<TContainerCreator> GetContainerCreator(TFile& output);
    // The same writing a disk file created at path, as TCreatorFactory does.
    std::unique_ptr<TContainerCreator> GetContainerCreator(const std::string& path);
    // Renames entries in place; every TFileInfo taken before the call is gone after it.
    virtual bool RenameFiles(const std::vector<TRenameItem>& list);
    // Re-reads the directory from the file; every TFileInfo taken before is gone after it.
    void Refresh();

    // While work on another thread reads the container, the listings and lookups made
    // here meanwhile must not re-read it under that work: a change is the work's to
    // report. Holds nest; the lists stay as they are until the last is released.
    class TRefreshHold {
    public:
        explicit TRefreshHold(TContainerFile& container) : FContainer(container) { ++FContainer.FRefreshHolds; }
        ~TRefreshHold() { --FContainer.FRefreshHolds; }
        TRefreshHold(const TRefreshHold&) = delete;
        TRefreshHold& operator=(const TRefreshHold&) = delete;

    private:
        TContainerFile& FContainer;
    };

    // A new read stream on the container's bytes, positioned at 0.
    std::unique_ptr<TFile> OpenSource() const;
    // A stream that also writes into them in place, for a rename; a read-only file is
    // refused as a rebuild refuses it.
    std::unique_ptr<TFile> OpenSourceForUpdate() const;

    // Puts the disk files into the container (an entry of the same file name takes the
    // new data in its place, others go to the end), rebuilds the file safely and
    // re-reads it. On failure the file and the lists are as they were.
    void AddFiles(const std::vector<std::string>& list, const TRebuildProgress& progress = {});
    void AddFile(const std::string& path);

    // A new change snapshot, then a re-read.
    void Reload();
    // For a kind that rewrote entry names in the file, which was unchanged since it was
    // last read: gives the lists what a Reload would, without reading the file, and
    // takes a new change snapshot. file is the handle the kind wrote through, and
    // written the spans (position, length) it wrote. Every TFileInfo stays valid.
    void RenamedInPlace(const std::vector<TRenamedEntry>& renamed, TFile& file,
                        const std::vector<std::pair<std::int64_t, std::int64_t>>& written);
    void ClearLists();

    virtual std::string GetColName(int column) const;
    virtual int GetColWidth(int column) const;
    virtual int ColumnCount() const;

    const std::string& Path() const { return FPath; }
    const TFileList& Files() const { return FFiles; }
    const TDirList& Dirs() const { return FDirs; }
    const std::string& CurDir() const { return FCurDir; }
    bool HasDirs() const { return FHasDirs; }
    bool CanRename() const { return FCanRename; }
    // The kind the opener chose for the file (ckGOO for a ".goo"), else the reader's own;
    // ckNone for a kind that is not in the table, such as the tests' own.
    ContainerKind Kind() const { return FKind; }
    // Whether the file differs from the snapshot of the last open or Reload; bytes in
    // memory never do.
    bool FileChanged() const { return !FSource && fc.Changed(); }
    // Whether the container's bytes still hold all that the last directory read took
    // from them. An edit asks under its lock before it trusts its lists: a file system
    // may keep times in whole seconds, and a rename in place leaves the size as it was,
    // so the change snapshot alone can miss another edit.
    bool MatchesFile() const;
    // What is wrong with a directory that was still read in part, or "" when nothing is:
    // the lists hold what lies before the damage. An edit would write back only that.
    const std::string& Damage() const { return FDamage; }
    // Fails with "<path> is damaged: ..." when the last read found damage: every edit
    // asks first, so a rebuild never drops what the lists could not show.
    void RefuseIfDamaged() const;
    // For the rebuild, after a step of its own on the container file's entry: the change
    // snapshot takes the new change time (TFileChangeControl::AcceptOwnChange).
    void AcceptOwnChange()
    {
        if (!FSource)
            fc.AcceptOwnChange();
    }
    // The edit lock of the container file, for a change made in place; a lock of
    // nothing for bytes that are no file of their own.
    TEditLock LockForEdit() const;

protected:
    // A container of a kind that is not in the table sets its flags itself.
    explicit TContainerFile(std::string path, TStreamFactory source = {});
    // A container of a kind in the table: its flags come from the kind's row.
    TContainerFile(std::string path, ContainerKind kind, TStreamFactory source = {});

    // Fills the lists from file, a stream on the container's bytes at position 0. The
    // lists are empty when it is called.
    virtual void ReadDirectory(TFile& file) = 0;

    // For ReadDirectory, once the entry count is checked against the file: room for
    // count entries, so a large directory is indexed without regrowing.
    void ReserveEntries(std::size_t count)
    {
        if (FVisitor == nullptr)
            FFiles.Reserve(count);
    }
    // For ReadDirectory: appends an entry in directory order, its record a T built
    // from args.
    template <class T = TFileInfo, class... Args>
    void AddEntry(std::string_view name, Args&&... args)
    {
        if (FVisitor != nullptr) {
            const T info(std::forward<Args>(args)...);
            (*FVisitor)(name, info);
            return;
        }
        FListingIndexValid = false;
        FFiles.Add<T>(name, std::forward<Args>(args)...);
    }
    // Appends to Dirs, top down, every ancestor directory of name not there yet.
    void AddParentDirs(std::string_view name);
    // For ReadDirectory: the directory is damaged, but what was read so far is listed.
    void NoteDamage(std::string damage) { FDamage = std::move(damage); }
    // Fails with a clear message naming the operation this kind lacks.
    [[noreturn]] void NotProvided(const std::string& what) const;

    bool FHasDirs = false;
    bool FCanRename = false;
    TFileChangeControl fc;

private:
    friend std::unique_ptr<TContainerFile> CreateContainer(const std::string& path);
    friend std::unique_ptr<TContainerFile> CreateContainer(const std::string& name, std::string bytes);
    friend std::unique_ptr<TContainerFile> VisitContainerEntries(const std::string& path, const TEntryVisitor& visit);

    void RefreshIfChanged();
    // A new change snapshot of the file; none for bytes in memory.
    void TakeSnapshot();
    void BuildListingIndex();
    std::size_t CurDirSlot() const;

    std::string FPath;
    TStreamFactory FSource;
    ContainerKind FKind{};
    TFileList FFiles;
    TDirList FDirs;
    std::string FCurDir;
    std::string FDamage;
    TDirectoryFingerprint FFingerprint;
    // Where AddParentDirs found or put the last entry's directory.
    std::size_t FLastParentDir = TDirList::npos;
    // Given the entries of the first read in place of the lists, when the container was
    // made by VisitContainerEntries, which sets FNextVisitor for the one it makes.
    const TEntryVisitor* FVisitor = nullptr;
    static thread_local const TEntryVisitor* FNextVisitor;
    std::vector<TListedFile> tmpflist;
    std::vector<std::string> tmpdlist;

    // Children of each directory (slot 0 is the root, slot d + 1 is Dirs[d]), built on
    // the first listing after a re-read so a listing costs only its own rows.
    bool FListingIndexValid = false;
    std::atomic<int> FRefreshHolds{0};
    std::vector<std::vector<std::uint32_t>> FFilesByDir;
    std::vector<std::vector<std::uint32_t>> FDirsByDir;
};

// One entry of a run given to TContainerCreator::AddRun: its size, and its name in the
// source, which messages about its data give as "source>name".
struct TRunEntry {
    std::string_view Name;
    std::int64_t Size;
};

// The names of a new image's entries in their order, for a writer to read when it
// needs them rather than keep copies: a rebuild's lie in the container and its list.
class TEntryNames {
public:
    virtual ~TEntryNames() = default;
    virtual std::size_t Count() const = 0;
    virtual std::string_view operator[](std::size_t i) const = 0;
};

// Writes a new container image to the stream it is handed, from its position 0. Call
// PrepareHeader once with every entry's name, AddFile (or AddRun) once per entry in the
// same order, then Finish, which writes the header and directory. A creator destroyed
// without Finish leaves an incomplete image, which its owner deletes. cf, the output,
// keeps its short name from the program's first Windows version, like the container's fc.
class TContainerCreator {
public:
    // output stays the caller's and must outlive the creator's writing.
    explicit TContainerCreator(TFile& output);
    virtual ~TContainerCreator();
    TContainerCreator(const TContainerCreator&) = delete;
    TContainerCreator& operator=(const TContainerCreator&) = delete;

    // New names are copied. The name of a kept entry (MarkNewEntries) is read again
    // until Finish, from the bytes the view points to.
    void PrepareHeader(const std::vector<std::string_view>& names);
    // The same with names that are read again until Finish, for a rebuild that keeps
    // its entries' names once in memory.
    virtual void PrepareEntries(const TEntryNames& names) = 0;
    // Appends the rest of source, from its position, as the next entry.
    virtual void AddFile(TFile& source) = 0;
    // Appends entries whose data lie back to back in source from offset on, leaving the
    // same image as AddFile given each entry's bytes in turn. This one does exactly
    // that; kinds that store the data of their entries back to back too move the whole
    // run in one copy.
    virtual void AddRun(TFile& source, std::int64_t offset, const std::vector<TRunEntry>& entries);
    // The name the kind stores for a name given to PrepareHeader.
    virtual std::string ValidateName(const std::string& name) = 0;

    // A new entry of a rebuild: its position in the names of PrepareHeader and the file
    // its data come from.
    struct TNewEntry {
        std::size_t Position;
        std::string Source;
    };
    // For a rebuild, before PrepareHeader: entries lists the new entries, in order of
    // position. Every other name is then the stored name of an entry kept from a
    // container of this kind, and is stored again byte for byte; only the new names go
    // through the kind's name rule. Without this call every name is new.
    void MarkNewEntries(std::vector<TNewEntry> entries);

    // Completes the image; an output the creator owns is pushed to the disk and closed.
    // Errors surface here, also the kind's refusal of an image it was not given every
    // entry of.
    void Finish();
    // Makes the creator the owner of its output, a disk file: Finish syncs and closes it.
    void OwnOutput(std::unique_ptr<TDiskFile> output);

protected:
    // Writes whatever the kind keeps for the end: header fields, the directory.
    virtual void Complete() = 0;

    // For an AddRun that copies the run at once: the run's byte count, or -1 when an
    // entry's size is negative or source ends before the run does. Such a run goes entry
    // by entry instead, whose errors say which entry is damaged.
    static std::int64_t RunBytes(TFile& source, std::int64_t offset, const std::vector<TRunEntry>& entries);
    // Copies the run's bytes to cf's position at once; a source that ends early is
    // reported under the name of the run's first entry.
    void CopyRun(TFile& source, std::int64_t offset, std::int64_t bytes, const std::vector<TRunEntry>& entries);

    // What MarkNewEntries was told.
    bool FNewEntriesMarked = false;
    std::vector<TNewEntry> FNewEntries;

    // The output; null once Finish is done.
    TFile* cf;

private:
    // The names PrepareHeader was given, for the writer to read again.
    class TViewNames : public TEntryNames {
    public:
        std::size_t Count() const override { return Views.size(); }
        std::string_view operator[](std::size_t i) const override { return Views[i]; }
        std::vector<std::string_view> Views;
    };

    std::unique_ptr<TDiskFile> FOwnedOutput;
    TViewNames FGivenNames;
};

// Views of names, for a PrepareHeader given names as strings; valid while names is.
std::vector<std::string_view> NameViews(const std::vector<std::string>& names);

// The creator make builds on a disk file created at path, buffered for an image written
// entry by entry; the creator owns the file.
std::unique_ptr<TContainerCreator> CreatorOnDisk(const std::string& path,
                                                 const std::function<std::unique_ptr<TContainerCreator>(TFile&)>& make);

}  // namespace quiver
