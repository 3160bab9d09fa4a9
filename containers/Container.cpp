/*
 * Keeps a container's directory in memory, opens streams on its entries and drives the writing of
 * new images. Refresh empties the lists and has ReadDirectory read the source again, through a
 * reader that fingerprints the bytes it saw unless a visitor is set; MatchesFile later checks the
 * source against that fingerprint. Entries are found by name or by TFileInfo pointer, and listings
 * come from an index of positions by directory. The TFileInfo objects live and die with the file
 * list, so a pointer to one must not be used after a Refresh. Writing goes through a
 * TContainerCreator, which Finish completes.
 */
#include "containers/Container.h"

#include "containers/EditLists.h"
#include "containers/Errors.h"
#include "containers/NameCompare.h"
#include "containers/Opener.h"
#include "containers/Platform.h"

#include <cstdint>
#include <limits>
#include <utility>

namespace quiver {

// Column numbers are those of TContainerFile::GetColName. The name is kept in the list's entry,
// not here, so column 0 gives empty text like any column other than 1.
std::string TFileInfo::GetString(int column) const
{
    return column == 1 ? std::to_string(Size) : std::string();
}

namespace {

std::uint64_t HashPointer(const void* p)
{
    return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(p));
}

}  // namespace

// The first WalksBeforeIndex lookups walk the entries, so a list asked only a few times never pays
// for an index; later ones use the hash index. Both ways give the first of equal names. The lock
// is needed although the method is const, because it changes the walk count and the index.
std::size_t TFileList::IndexOf(std::string_view name) const
{
    std::lock_guard<std::mutex> lock(FLookupLock);
    if (!FNamesIndexed && FNameWalks < WalksBeforeIndex) {
        ++FNameWalks;
        for (std::size_t i = 0; i < FEntries.size(); ++i)
            if (SameText(FEntries[i].Name, name))
                return i;
        return npos;
    }
    IndexNames();
    return FByName.Find(HashText(name), [&](std::size_t i) { return SameText(FEntries[i].Name, name); });
}

// Works as IndexOf does, with its own walk count and index. The pointer is only compared, not
// dereferenced, so one that is not in the list gives npos.
std::size_t TFileList::IndexOfInfo(const TFileInfo* info) const
{
    if (info == nullptr)
        return npos;
    std::lock_guard<std::mutex> lock(FLookupLock);
    if (!FInfosIndexed && FInfoWalks < WalksBeforeIndex) {
        ++FInfoWalks;
        for (std::size_t i = 0; i < FEntries.size(); ++i)
            if (FEntries[i].Info == info)
                return i;
        return npos;
    }
    IndexInfos();
    return FByInfo.Find(HashPointer(info), [&](std::size_t i) { return FEntries[i].Info == info; });
}

// IndexOf calls this with FLookupLock held. It must not take the lock itself, as a std::mutex
// cannot be locked twice by one thread.
void TFileList::IndexNames() const
{
    if (FNamesIndexed)
        return;
    // In directory order, so the first of equal names is the one found.
    FByName.Clear();
    FByName.Reserve(FEntries.size());
    FRepeatedNames = false;
    for (std::size_t i = 0; i < FEntries.size(); ++i) {
        std::string_view name = FEntries[i].Name;
        // InsertFirst gives back the position that holds the name, which is an earlier one when
        // the name is already there. With "A", "B", "A", position 2 gets 0 back, so the index
        // keeps 0 and the repeat is noted for Rename.
        if (FByName.InsertFirst(i, HashText(name), [&](std::size_t j) { return SameText(FEntries[j].Name, name); }) !=
            i)
            FRepeatedNames = true;
    }
    FNamesIndexed = true;
}

void TFileList::IndexInfos() const
{
    if (FInfosIndexed)
        return;
    FByInfo.Clear();
    FByInfo.Reserve(FEntries.size());
    for (std::size_t i = 0; i < FEntries.size(); ++i) {
        const TFileInfo* info = FEntries[i].Info;
        FByInfo.InsertFirst(i, HashPointer(info), [&](std::size_t j) { return FEntries[j].Info == info; });
    }
    FInfosIndexed = true;
}

// The name is copied into the arena, so the caller's text may go away. The info must not be null,
// since Clear runs its destructor. Indexes already built are extended here; those not yet built
// will pick the entry up when they are.
void TFileList::Append(std::string_view name, TFileInfo* info)
{
    std::size_t position = FEntries.size();
    FEntries.push_back({FArena.Store(name), info});
    if (FNamesIndexed) {
        std::string_view stored = FEntries.back().Name;
        if (FByName.InsertFirst(position, HashText(stored),
                                [&](std::size_t i) { return SameText(FEntries[i].Name, stored); }) != position)
            FRepeatedNames = true;
    }
    if (FInfosIndexed)
        FByInfo.InsertFirst(position, HashPointer(info), [&](std::size_t i) { return FEntries[i].Info == info; });
}

// Positions and infos stay as they are, so only the name index is affected. All old keys are
// erased before any new one is inserted: when "A" and "B" swap names, inserting "B" at once would
// clash with the old "B" still in the index.
void TFileList::Rename(const std::vector<TRenamedEntry>& renamed)
{
    if (renamed.empty())
        return;
    // With every name once, each renamed entry is simply re-keyed; otherwise which of
    // several equal names comes first may change, and the index is built anew.
    bool patch = FNamesIndexed && !FRepeatedNames;
    for (const TRenamedEntry& entry : renamed) {
        std::size_t position = entry.Position;
        // The key is hashed from the old name, so this has to come before the name is replaced.
        // The match is by position, as that alone identifies the entry.
        if (patch)
            FByName.Erase(HashText(FEntries[position].Name), [&](std::size_t i) { return i == position; });
        FEntries[position].Name = FArena.Store(entry.Name);
    }
    if (!patch) {
        FNamesIndexed = false;
        return;
    }
    for (const TRenamedEntry& entry : renamed) {
        std::size_t position = entry.Position;
        std::string_view name = FEntries[position].Name;
        if (FByName.InsertFirst(position, HashText(name),
                                [&](std::size_t i) { return SameText(FEntries[i].Name, name); }) != position) {
            // The index is left half patched here, which does no harm: IndexNames clears it before
            // building, and counts the repeated names again.
            FNamesIndexed = false;  // a clash: the first of the equal names must win
            return;
        }
    }
}

void TFileList::Reserve(std::size_t count)
{
    FEntries.reserve(count);
}

void TFileList::Clear()
{
    // The infos are destroyed in place and not deleted, so their destructors must run before the
    // arena is cleared.
    for (const TFileEntry& entry : FEntries)
        entry.Info->~TFileInfo();
    FEntries.clear();
    FArena.Clear();
    FByName.Clear();
    FByInfo.Clear();
    FNamesIndexed = false;
    FInfosIndexed = false;
    FNameWalks = 0;
    FInfoWalks = 0;
}

std::size_t TDirList::IndexOf(std::string_view dir) const
{
    return FIndex.Find(HashText(dir), [&](std::size_t i) { return SameText(FDirs[i], dir); });
}

// Returns the position of the directory, whether it was there or is new. The first spelling met is
// the one kept.
std::size_t TDirList::Add(std::string dir)
{
    std::uint64_t hash = HashText(dir);
    std::size_t found = FIndex.Find(hash, [&](std::size_t i) { return SameText(FDirs[i], dir); });
    if (found != npos)
        return found;
    FDirs.push_back(std::move(dir));
    // The lookup above has already ruled out an equal name, so the test that always says no just
    // skips comparing again. The hash was taken before the string was moved away.
    return FIndex.InsertFirst(FDirs.size() - 1, hash, [](std::size_t) { return false; });
}

void TDirList::Clear()
{
    FDirs.clear();
    FIndex.Clear();
}

// Hands a visitor to the next container constructed on this thread. The constructor takes it and
// puts nullptr back, so a container opened while that one is being read does not get it too.
thread_local const TEntryVisitor* TContainerFile::FNextVisitor = nullptr;

TContainerFile::TContainerFile(std::string path, TStreamFactory source)
    : FPath(std::move(path)), FSource(std::move(source)), FVisitor(std::exchange(FNextVisitor, nullptr))
{
    // The snapshot comes before the read, so a change made while reading is noticed.
    TakeSnapshot();
}

// A kind that FindContainerKind does not know leaves both flags at their defaults.
TContainerFile::TContainerFile(std::string path, ContainerKind kind, TStreamFactory source)
    : TContainerFile(std::move(path), std::move(source))
{
    FKind = kind;
    if (const TContainerKindInfo* info = FindContainerKind(kind)) {
        FHasDirs = info->HasDirs;
        FCanRename = info->CanRename;
    }
}

TContainerFile::~TContainerFile() = default;

std::string TContainerFile::GetFullName() const
{
    return FPath;
}

std::string TContainerFile::GetShortName() const
{
    return FileNamePart(GetFullName());
}

// A refresh destroys every TFileInfo, so while FRefreshHolds is above zero the lists stay as they
// are even if the file has changed.
void TContainerFile::RefreshIfChanged()
{
    if (FRefreshHolds.load() == 0 && FileChanged())
        Refresh();
}

// A container read through a stream factory has no file of its own at FPath to watch, so no
// snapshot is taken.
void TContainerFile::TakeSnapshot()
{
    if (!FSource)
        fc.SetFile(FPath);
}

std::unique_ptr<TFile> TContainerFile::OpenSource() const
{
    return FSource ? FSource() : OpenFileByPath(FPath);
}

// The read-only test comes first so that the error says plainly that nothing was changed. With a
// stream factory, whatever stream it gives is used and the test is skipped.
std::unique_ptr<TFile> TContainerFile::OpenSourceForUpdate() const
{
    if (!FSource && platform::IsReadOnly(FPath))
        throw EQuiverError(FPath + " was not changed: the file is read only");
    return FSource ? FSource() : TDiskFile::OpenReadWrite(FPath);
}

// Links are resolved so that a container reached through a link and one reached directly give the
// same path to lock. With a stream factory there is no such path, and the lock returned is empty.
TEditLock TContainerFile::LockForEdit() const
{
    if (FSource)
        return {};
    return TEditLock(platform::ResolveLinks(FPath), FPath);
}

// Opening by name can refresh first, since a name is looked up anew in the fresh list. Of several
// entries with the same name, the first is opened.
std::unique_ptr<TFile> TContainerFile::OpenFile(const std::string& name, bool forWriting)
{
    RefreshIfChanged();
    if (forWriting)
        throw EQuiverError("Cannot write file inside container: " + name);
    std::size_t i = FFiles.IndexOf(name);
    if (i == TFileList::npos)
        throw EQuiverError("File not found: " + name);
    const TFileInfo& info = *FFiles.Info(i);
    return TSubFile::Create([this] { return OpenSource(); }, FPath, name, info.Offset, info.Size);
}

// Unlike OpenFile, this cannot refresh when the file has changed: that would destroy the very info
// the caller passed. It throws, and the caller has to reload and get a new pointer. The lookup
// comes before info is dereferenced, so null or a pointer from elsewhere ends in the error.
std::unique_ptr<TFile> TContainerFile::OpenFilebyFI(const TFileInfo* info)
{
    if (FileChanged())
        throw EQuiverError("File has be changed! reload.");
    std::size_t i = FFiles.IndexOfInfo(info);
    if (i == TFileList::npos)
        throw EQuiverError("OpenFileByFI: Cannot find file");
    return TSubFile::Create([this] { return OpenSource(); }, FPath, std::string(FFiles.Name(i)), info->Offset,
                            info->Size);
}

// Reads through the caller's open stream instead of opening the source again, which suits many
// entries read in a row. No change of the file is looked for here; that is left to the caller.
std::unique_ptr<TFile> TContainerFile::OpenFilebyFIOn(const TFileInfo* info, TFile& containerFile)
{
    std::size_t i = FFiles.IndexOfInfo(info);
    if (i == TFileList::npos)
        throw EQuiverError("OpenFileByFI: Cannot find file");
    return TSubFile::CreateOn(containerFile, FPath, std::string(FFiles.Name(i)), info->Offset, info->Size);
}

// The empty string is the root. An unknown directory returns false and leaves the current one in
// place.
bool TContainerFile::ChDir(const std::string& dir)
{
    if (!dir.empty() && FDirs.IndexOf(dir) == TDirList::npos)
        return false;
    FCurDir = dir;
    return true;
}

void TContainerFile::RenameFile(const std::string&, const std::string&)
{
    NotProvided("rename a single entry");
}

void TContainerFile::DeleteFiles(const std::vector<std::string>&)
{
    NotProvided("delete entries in place");
}

std::unique_ptr<TContainerCreator> TContainerFile::GetContainerCreator(TFile&)
{
    NotProvided("be written");
}

// The file is created before the kind is asked for a creator, so a kind that cannot be written
// throws from the other overload and CreatorOnDisk removes the file again.
std::unique_ptr<TContainerCreator> TContainerFile::GetContainerCreator(const std::string& path)
{
    return CreatorOnDisk(path, [this](TFile& output) { return GetContainerCreator(output); });
}

bool TContainerFile::RenameFiles(const std::vector<TRenameItem>&)
{
    NotProvided("rename entries in place");
}

namespace {

// Hands the reads of a directory read on to the container's bytes and notes what they
// gave, so an edit can tell later whether the bytes still hold it.
class TNotingReader final : public TFile {
public:
    TNotingReader(TFile& file, TDirectoryFingerprint& fingerprint) : FFile(file), FFingerprint(fingerprint) {}

    std::string GetFullName() const override { return FFile.GetFullName(); }
    std::string GetShortName() const override { return FFile.GetShortName(); }
    std::int64_t Fread(void* buffer, std::int64_t count) override
    {
        // Taken before the read, which moves the position on. The count noted is the one really
        // read, as a read may fall short of what was asked.
        std::int64_t position = FFile.Fpos();
        std::int64_t read = FFile.Fread(buffer, count);
        FFingerprint.NoteRead(position, buffer, read);
        return read;
    }
    std::int64_t Fwrite(const void*, std::int64_t) override { throw EQuiverError("a directory read writes nothing"); }
    std::int64_t Fsize() override { return FFile.Fsize(); }
    std::int64_t Fpos() override { return FFile.Fpos(); }
    void Fseek(std::int64_t position) override { FFile.Fseek(position); }

private:
    TFile& FFile;
    TDirectoryFingerprint& FFingerprint;
};

}  // namespace

// The lists are emptied before the source is opened, so if opening fails the container is left
// empty, not stale. FCurDir is kept; should that directory no longer exist, the listings come back
// empty. No snapshot is taken here, which is what Reload adds.
void TContainerFile::Refresh()
{
    ClearLists();
    std::unique_ptr<TFile> file = OpenSource();
    // A read that only visits the entries is never edited from.
    if (FVisitor != nullptr) {
        ReadDirectory(*file);
        return;
    }
    TNotingReader noting(*file, FFingerprint);
    ReadDirectory(noting);
}

bool TContainerFile::MatchesFile() const
{
    // A file that cannot be opened fails the edit with its own error, not as a change.
    std::unique_ptr<TFile> file = OpenSource();
    return FFingerprint.Matches(*file);
}

void TContainerFile::NotProvided(const std::string& what) const
{
    throw EQuiverError("This kind of container cannot " + what + ": " + FPath);
}

void TContainerFile::Reload()
{
    TakeSnapshot();
    Refresh();
}

// Brings the lists in step with a rename already written to the file, without reading the
// directory again, so TFileInfo pointers stay valid. The new snapshot keeps our own write from
// being taken for a change from outside.
void TContainerFile::RenamedInPlace(const std::vector<TRenamedEntry>& renamed, TFile& file,
                                    const std::vector<std::pair<std::int64_t, std::int64_t>>& written)
{
    TakeSnapshot();
    FFingerprint.Renew(file, written);
    // Renames that keep every entry in its directory (spelled the same) leave the
    // directories and each directory's entries as they were.
    bool sameDirectories = true;
    // Has to run before FFiles.Rename, which replaces the old names. "MAPS\A" to "MAPS\B" keeps
    // its directory; "MAPS\A" to "Maps\A" does not, since the spelling shown would change.
    for (const TRenamedEntry& entry : renamed)
        if (EntryDirectory(FFiles.Name(entry.Position)) != EntryDirectory(entry.Name))
            sameDirectories = false;
    FFiles.Rename(renamed);
    tmpflist.clear();
    tmpdlist.clear();
    if (sameDirectories)
        return;
    // The listing index holds positions, not names, so it stays right when only the last part of a
    // name changes, and is dropped only here.
    FListingIndexValid = false;
    // Directories come from the entries' names, in the order a read meets them.
    if (FHasDirs) {
        FDirs.Clear();
        for (const TFileEntry& entry : FFiles)
            AddParentDirs(entry.Name);
    }
}

// The container is rebuilt with the new files and then read again, so TFileInfo pointers taken
// before the call are no longer valid.
void TContainerFile::AddFiles(const std::vector<std::string>& list, const TRebuildProgress& progress)
{
    RebuildContainer(*this, MakeAddFilesRebuildList(*this, list), progress);
    Reload();
}

void TContainerFile::AddFile(const std::string& path)
{
    AddFiles({path});
}

void TContainerFile::RefuseIfDamaged() const
{
    if (!FDamage.empty())
        throw EQuiverError(DamagedText(FPath, FDamage));
}

// tmpflist holds pointers to the infos that FFiles.Clear destroys, so it has to be emptied along
// with them. FLastParentDir needs no reset, as AddParentDirs checks it before relying on it.
void TContainerFile::ClearLists()
{
    FDamage.clear();
    FFingerprint.Clear();
    FListingIndexValid = false;
    tmpflist.clear();
    tmpdlist.clear();
    FFiles.Clear();
    FDirs.Clear();
}

void TContainerFile::AddParentDirs(std::string_view name)
{
    // A visit keeps no directories: asked before anything else, as it is once per entry.
    if (FVisitor != nullptr)
        return;
    // A name without a backslash lies at the root, and one whose only backslash is its first
    // character has an empty directory part; neither adds a directory.
    std::size_t last = name.rfind('\\');
    if (last == std::string_view::npos || last == 0)
        return;
    FListingIndexValid = false;
    std::string_view dir = name.substr(0, last);
    // Most entries share their directory with the one before, spelled the same: that
    // costs a comparison rather than a lookup. Otherwise the deepest is looked up first.
    if (FLastParentDir < FDirs.Count() && FDirs[FLastParentDir] == dir)
        return;
    FLastParentDir = FDirs.IndexOf(dir);
    if (FLastParentDir != TDirList::npos)
        return;
    // Adds the ancestors from the top down, so a parent comes before its children: "A\B\C.TXT"
    // adds "A" here and "A\B" below. A leading backslash is passed over, as nothing stands before
    // it.
    for (std::size_t i = dir.find('\\'); i != std::string_view::npos; i = dir.find('\\', i + 1))
        if (i > 0)
            FDirs.Add(std::string(dir.substr(0, i)));
    FLastParentDir = FDirs.Add(std::string(dir));
}

// Sorts entries and directories into one list per parent, so that a listing need not go through
// them all. Slot 0 is the root and slot d + 1 is directory d, hence the extra element. With
// directories "A" and "A\B", the file "A\B\C.TXT" goes to slot 2 and the directory "A\B" to slot
// 1. Positions are stored in 32 bits.
void TContainerFile::BuildListingIndex()
{
    FFilesByDir.assign(FDirs.Count() + 1, {});
    FDirsByDir.assign(FDirs.Count() + 1, {});
    auto slotOf = [&](std::string_view name) -> std::size_t {
        // A kind without directories lists every entry at its root, "\\" or not.
        std::size_t last = FHasDirs ? name.rfind('\\') : std::string_view::npos;
        if (last == std::string_view::npos)
            return 0;
        std::size_t dir = FDirs.IndexOf(name.substr(0, last));
        // An item whose parent is not in FDirs gets npos and is left out of the listings.
        return dir == TDirList::npos ? TDirList::npos : dir + 1;
    };
    for (std::size_t i = 0; i < FFiles.Count(); ++i) {
        std::size_t slot = slotOf(FFiles.Name(i));
        if (slot != TDirList::npos)
            FFilesByDir[slot].push_back(static_cast<std::uint32_t>(i));
    }
    for (std::size_t d = 0; d < FDirs.Count(); ++d) {
        std::size_t slot = slotOf(FDirs[d]);
        if (slot != TDirList::npos)
            FDirsByDir[slot].push_back(static_cast<std::uint32_t>(d));
    }
    FListingIndexValid = true;
}

// Must number the slots as BuildListingIndex does. npos means that the current directory is gone,
// for instance after a refresh.
std::size_t TContainerFile::CurDirSlot() const
{
    if (FCurDir.empty())
        return 0;
    std::size_t dir = FDirs.IndexOf(FCurDir);
    return dir == TDirList::npos ? TDirList::npos : dir + 1;
}

// The result refers to a buffer that the next call fills again, and that a refresh started by
// ListDirs or OpenFile empties too. The refresh has to come first, as it makes the listing index
// invalid.
const std::vector<TListedFile>& TContainerFile::ListFiles()
{
    RefreshIfChanged();
    tmpflist.clear();
    if (!FListingIndexValid)
        BuildListingIndex();
    std::size_t slot = CurDirSlot();
    if (slot == TDirList::npos)
        return tmpflist;
    // Length of the directory and its backslash, cut off each name: for "A\B" it is 4, which
    // leaves "C.TXT" of "A\B\C.TXT".
    std::size_t prefix = FCurDir.empty() ? 0 : FCurDir.size() + 1;
    tmpflist.reserve(FFilesByDir[slot].size());
    for (std::uint32_t i : FFilesByDir[slot])
        tmpflist.push_back({std::string(FFiles.Name(i).substr(prefix)), FFiles.Info(i)});
    return tmpflist;
}

const std::vector<std::string>& TContainerFile::ListDirs()
{
    RefreshIfChanged();
    tmpdlist.clear();
    if (!FListingIndexValid)
        BuildListingIndex();
    std::size_t slot = CurDirSlot();
    if (slot == TDirList::npos)
        return tmpdlist;
    std::size_t prefix = FCurDir.empty() ? 0 : FCurDir.size() + 1;
    tmpdlist.reserve(FDirsByDir[slot].size());
    for (std::uint32_t d : FDirsByDir[slot])
        tmpdlist.push_back(FDirs[d].substr(prefix));
    return tmpdlist;
}

// Does not refresh, so it answers from the lists as last read. The file list keeps ownership of
// the result, which is nullptr when no entry has the name.
TFileInfo* TContainerFile::GetFileInfo(const std::string& name) const
{
    std::size_t i = FFiles.IndexOf(name);
    return i == TFileList::npos ? nullptr : FFiles.Info(i);
}

std::string TContainerFile::GetColName(int column) const
{
    switch (column) {
    case 0: return "Name";
    case 1: return "Size";
    default: return "";
    }
}

int TContainerFile::GetColWidth(int column) const
{
    return column == 0 ? 13 : 10;
}

int TContainerFile::ColumnCount() const
{
    return 2;
}

TContainerCreator::TContainerCreator(TFile& output) : cf(&output) {}

// The creator gets a reference to the file first and its ownership after. That works because
// moving the unique_ptr does not move the file itself.
std::unique_ptr<TContainerCreator> CreatorOnDisk(const std::string& path,
                                                 const std::function<std::unique_ptr<TContainerCreator>(TFile&)>& make)
{
    std::unique_ptr<TDiskFile> file = CreateDiskFile(path);
    // Images are written entry by entry, many of them a few bytes long.
    file->SetBuffered();
    // Finish syncs the image: the disk may as well start while the rest is written.
    file->SetWriteBehind();
    std::unique_ptr<TContainerCreator> creator;
    try {
        creator = make(*file);
    } catch (...) {
        // A kind that cannot be written leaves no file behind.
        file.reset();
        // Only after the file is closed above, since not every platform lets an open file be
        // deleted.
        platform::RemoveFile(path);
        throw;
    }
    creator->OwnOutput(std::move(file));
    return creator;
}

TContainerCreator::~TContainerCreator() = default;

// Adds entries that lie one after another in the source, each through its own window. From offset
// 100, sizes 10 and 20 give windows at 100 and 110. A gap between entries would shift all that
// follow.
void TContainerCreator::AddRun(TFile& source, std::int64_t offset, const std::vector<TRunEntry>& entries)
{
    const std::string path = source.GetFullName();
    for (const TRunEntry& entry : entries) {
        std::unique_ptr<TSubFile> window = TSubFile::CreateOn(source, path, std::string(entry.Name), offset,
                                                              entry.Size);
        AddFile(*window);
        offset += entry.Size;
    }
}

// Returns the total size of a run, or -1 when a size or the offset is negative, the sum would
// overflow, or the run goes past the end of the source. From offset 100, sizes 10 and 20 give 30
// if the source has at least 130 bytes, and -1 if it has 129.
std::int64_t TContainerCreator::RunBytes(TFile& source, std::int64_t offset, const std::vector<TRunEntry>& entries)
{
    if (offset < 0)
        return -1;
    std::int64_t bytes = 0;
    for (const TRunEntry& entry : entries) {
        // Compared by subtraction, as adding first could itself overflow. The right side cannot go
        // below zero, because offset plus bytes has stayed within the limit so far.
        if (entry.Size < 0 || entry.Size > std::numeric_limits<std::int64_t>::max() - offset - bytes)
            return -1;
        bytes += entry.Size;
    }
    return bytes <= source.Fsize() - offset ? bytes : -1;
}

// Copies the whole run in one go to where the output stands, without calling AddFile for its
// entries. The window can carry just one name and takes the first entry's, or none for an empty
// run. The byte count is not checked here; RunBytes computes one that is.
void TContainerCreator::CopyRun(TFile& source, std::int64_t offset, std::int64_t bytes,
                                const std::vector<TRunEntry>& entries)
{
    std::string first = entries.empty() ? std::string() : std::string(entries.front().Name);
    std::unique_ptr<TSubFile> window = TSubFile::CreateOn(source, source.GetFullName(), first, offset, bytes);
    CopyFileData(*window, *cf, bytes);
}

// The views point into the given strings, so the vector must outlive them and stay unchanged
// meanwhile.
std::vector<std::string_view> NameViews(const std::vector<std::string>& names)
{
    return std::vector<std::string_view>(names.begin(), names.end());
}

// Only the views are copied, into a member, so the text behind them has to last as long as the
// creator uses the names.
void TContainerCreator::PrepareHeader(const std::vector<std::string_view>& names)
{
    FGivenNames.Views = names;
    PrepareEntries(FGivenNames);
}

// The flag tells an empty list that was given from no list given at all.
void TContainerCreator::MarkNewEntries(std::vector<TNewEntry> entries)
{
    FNewEntries = std::move(entries);
    FNewEntriesMarked = true;
}

// A second call does nothing, as cf is null by then. Complete runs while cf is still set, because
// it may have to write. If it throws, cf stays set and the image is not synced. An output the
// creator does not own is neither synced nor closed here.
void TContainerCreator::Finish()
{
    if (!cf)
        return;
    Complete();
    cf = nullptr;
    if (FOwnedOutput) {
        FOwnedOutput->Sync();
        FOwnedOutput.reset();
    }
}

// Takes ownership only and leaves cf alone, so this must be the same file the creator was
// constructed on.
void TContainerCreator::OwnOutput(std::unique_ptr<TDiskFile> output)
{
    FOwnedOutput = std::move(output);
}

}  // namespace quiver
