/*
 * Keeps a history folder for each container, so that a change can be undone, redone or an older
 * version restored. A whole-file change runs through TVersionTaker: it hashes the old file, Take
 * gives it a temporary name before the swap, and Commit names it and adds an entry after. A rename
 * in place stores only old and new bytes, through KeepRenamedRecords. RestoreVersion picks an
 * entry, then either patches the container in place or builds a new image from the nearest whole
 * version. Both ways record the restore as a change of its own, worded by the thread's current
 * TChangeNote.
 */
#include "containers/History.h"

#include "containers/ByteIO.h"
#include "containers/EditLock.h"
#include "containers/Errors.h"
#include "containers/FileChangeControl.h"
#include "containers/Notices.h"
#include "containers/Paths.h"
#include "containers/Rebuild.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <map>
#include <mutex>
#include <sstream>

namespace quiver {

namespace fs = std::filesystem;

namespace {

// Guards settings below; SetHistorySettings and HistorySettings both take it and pass the whole
// struct by value, so a reader gets one consistent set.
std::mutex settingsLock;
THistorySettings settings;

// The innermost living note of this thread. Notes chain through FOuter, so NewEntry finds the
// right words without having them passed down, but only on the thread that made the note.
thread_local const TChangeNote* currentNote = nullptr;

constexpr const char* IndexName = "index";
constexpr const char* IndexHeader = "quiver-history 1";
constexpr std::int64_t MiB = 1024 * 1024;

// A path as the file system takes it: the bytes are UTF-8, whatever the system.
fs::path Native(const std::string& path)
{
    // Going through char8_t makes the path class read the bytes as UTF-8; a plain std::string
    // would be read in the system's own narrow encoding, which on Windows need not be UTF-8.
    return fs::path(std::u8string(path.begin(), path.end()));
}

std::string Utf8(const fs::path& path)
{
    std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// Sixteen lower-case digits with leading zeros, filled from the last place backwards: 0x1F gives
// "000000000000001f". The fixed width keeps the folder names of THistory even.
std::string Hex(std::uint64_t value)
{
    static const char digits[] = "0123456789abcdef";
    std::string text(16, '0');
    for (int i = 15; i >= 0; --i, value >>= 4)
        text[static_cast<std::size_t>(i)] = digits[value & 15];
    return text;
}

// The inverse of Hex, for lower-case digits alone: "1f" gives 1 * 16 + 15 = 31. There is no check
// of the characters, and an empty text gives 0.
std::uint64_t ParseHex(const std::string& text)
{
    std::uint64_t value = 0;
    for (char c : text)
        value = value * 16 + static_cast<std::uint64_t>(c <= '9' ? c - '0' : c - 'a' + 10);
    return value;
}

// Gives the same value as HashOfFile for the same bytes, since both feed TByteHash and it does not
// depend on how the stream is cut.
std::uint64_t HashOfText(const std::string& text)
{
    TByteHash hash;
    hash.Add(text.data(), text.size());
    return hash.Value();
}

// A field of the index: a line of text with no tab and no line break.
std::string Field(std::string text)
{
    // Tabs separate the fields and line breaks the entries, so one left inside a title would shift
    // the columns, and ReadIndex would skip the line or misread it.
    std::replace_if(
        text.begin(), text.end(), [](char c) { return c == '\t' || c == '\n' || c == '\r'; }, ' ');
    return text;
}

std::string ReadWholeFile(const std::string& path)
{
    platform::TOwnedHandle handle(platform::OpenRead(path));
    std::string bytes(static_cast<std::size_t>(platform::Size(handle.Get(), path)), '\0');
    // The size is only what the file had when asked; the text is cut to what was really read, so a
    // file that shrank meanwhile leaves no padding of zeros.
    std::int64_t got = platform::Read(handle.Get(), bytes.data(), static_cast<std::int64_t>(bytes.size()), path);
    bytes.resize(static_cast<std::size_t>(got));
    return bytes;
}

// Writes bytes to path whole and synced, under a temporary name first, so a kill leaves
// the old file or the new one.
void WriteWholeFile(const std::string& path, const std::string& bytes)
{
    std::string temporary = path + ".tmp";
    try {
        platform::TOwnedHandle handle(platform::CreateTruncate(temporary));
        platform::Write(handle.Get(), bytes.data(), static_cast<std::int64_t>(bytes.size()), temporary);
        // Synced before the rename: otherwise a crash could leave the final name on a file whose
        // bytes never reached the disk.
        platform::Sync(handle.Get(), temporary);
    } catch (...) {
        platform::RemoveFile(temporary);
        throw;
    }
    platform::RenameReplacing(temporary, path);
}

// Five fields in the order cAfterSize to cAfterIdentity; a change here must go with TColumn and
// ReadIndex. Found is not stored, as ReadIndex sets it to true.
std::string StampFields(const platform::TFileStamp& stamp)
{
    return std::to_string(stamp.Size) + '\t' + std::to_string(stamp.WriteTimeNs) + '\t' +
           std::to_string(stamp.ChangeTimeNs) + '\t' + std::to_string(stamp.Device) + '\t' +
           std::to_string(stamp.Identity);
}

// The index in memory. Entries stand oldest first, which the walks from the back and KeepToLimits
// rely on. Next is the number the next version gets; it is stored on its own so that numbers are
// not used again once their entries are dropped.
struct TIndex {
    std::uint64_t Next = 1;
    std::vector<THistoryEntry> Entries;
};

// The fields of an entry, in the order of a line of the index.
enum TColumn : std::size_t {
    cNumber,
    cTime,
    cKind,
    cSize,
    cHash,
    cAfterSize,
    cAfterWrite,
    cAfterChange,
    cAfterDevice,
    cAfterIdentity,
    cAfterHash,
    cTakesBack,
    cCommand,
    cSummary,
    cTitle,
    // The number of columns, 15. ReadIndex skips a line with any other number of fields, so a new
    // column makes the lines already written unreadable unless that test changes too.
    cColumns
};

// A folder without an index is an empty history whose first version will be number 1. A file with
// the wrong header throws rather than being taken as empty, since the next WriteIndex would then
// replace it.
TIndex ReadIndex(const std::string& directory)
{
    TIndex index;
    std::string path = directory + "/" + IndexName;
    if (!platform::FileExists(path))
        return index;
    std::istringstream lines(ReadWholeFile(path));
    std::string line;
    if (!std::getline(lines, line) || SplitAt(line, '\t').front() != IndexHeader)
        throw EQuiverError(path + " is not the index of a history");
    while (std::getline(lines, line)) {
        std::vector<std::string> fields = SplitAt(line, '\t');
        if (fields.size() == 2 && fields[0] == "next") {
            // Taken from its own line, as the entries alone may not show the highest number given:
            // after a drop of all of them only this line remembers it.
            index.Next = std::stoull(fields[1]);
            continue;
        }
        if (fields.size() != cColumns)
            continue;
        try {
            THistoryEntry entry;
            entry.Number = std::stoull(fields[cNumber]);
            entry.Time = std::stoll(fields[cTime]);
            entry.Kind = fields[cKind] == "renames" ? TVersionKind::Renames : TVersionKind::Whole;
            entry.Size = std::stoll(fields[cSize]);
            entry.Hash = ParseHex(fields[cHash]);
            entry.After.Found = true;
            entry.After.Size = std::stoll(fields[cAfterSize]);
            entry.After.WriteTimeNs = std::stoll(fields[cAfterWrite]);
            entry.After.ChangeTimeNs = std::stoll(fields[cAfterChange]);
            entry.After.Device = std::stoull(fields[cAfterDevice]);
            entry.After.Identity = std::stoull(fields[cAfterIdentity]);
            entry.AfterHash = ParseHex(fields[cAfterHash]);
            entry.TakesBack = std::stoull(fields[cTakesBack]);
            entry.Command = fields[cCommand];
            entry.Summary = fields[cSummary];
            entry.Title = fields[cTitle];
            // Reached only when all fields were parsed, so a broken line adds no half-filled
            // entry. The maximum keeps Next above every entry read, even if the "next" line is
            // lower or absent.
            index.Next = std::max(index.Next, entry.Number + 1);
            index.Entries.push_back(std::move(entry));
        } catch (const std::exception&) {
            // A line no program of ours wrote names no version.
        }
    }
    return index;
}

void WriteIndex(const std::string& directory, const std::string& container, const TIndex& index)
{
    // The container's path follows the header only for a person who opens the folder; ReadIndex
    // compares the first field and ignores the rest.
    std::string text = std::string(IndexHeader) + '\t' + Field(container) + "\nnext\t" + std::to_string(index.Next) +
                       '\n';
    for (const THistoryEntry& entry : index.Entries)
        text += std::to_string(entry.Number) + '\t' + std::to_string(entry.Time) + '\t' +
                (entry.Kind == TVersionKind::Renames ? "renames" : "whole") + '\t' + std::to_string(entry.Size) + '\t' +
                Hex(entry.Hash) + '\t' + StampFields(entry.After) + '\t' + Hex(entry.AfterHash) + '\t' +
                std::to_string(entry.TakesBack) + '\t' + Field(entry.Command) + '\t' + Field(entry.Summary) + '\t' +
                Field(entry.Title) + '\n';
    WriteWholeFile(directory + "/" + IndexName, text);
}

// Version 12 is the file "v12". RemoveUnnamedFiles compares against this same name, so both must
// change together or kept versions would be deleted.
std::string VersionName(std::uint64_t number)
{
    return "v" + std::to_string(number);
}

// Drops the oldest versions until the history keeps to its limits.
void KeepToLimits(TIndex& index, const THistorySettings& limits)
{
    // The sum of the sizes as recorded, not as they are on disk; a record of renames counts with
    // its few bytes.
    std::int64_t bytes = 0;
    for (const THistoryEntry& entry : index.Entries)
        bytes += entry.Size;
    std::size_t first = 0;
    // Stops at the first point where both limits hold. With a limit of 8 MB and sizes of 5, 4 and
    // 3 MB the sum is 12; dropping the oldest leaves 7, and the last two stay. If the newest alone
    // is over the limit it is dropped as well, and the history ends up empty.
    while (first < index.Entries.size() &&
           (index.Entries.size() - first > limits.Versions || bytes > limits.Megabytes * MiB)) {
        bytes -= index.Entries[first].Size;
        ++first;
    }
    // Only the list is cut here; the files go in RemoveUnnamedFiles, after the shorter index has
    // been written.
    index.Entries.erase(index.Entries.begin(), index.Entries.begin() + static_cast<std::ptrdiff_t>(first));
}

// Removes every file of the folder that no entry names: versions dropped, and what a
// killed change left.
void RemoveUnnamedFiles(const std::string& directory, const TIndex& index)
{
    std::error_code error;
    // The calls that take an error code do not throw, so a folder that cannot be listed just ends
    // the sweep; the files stay for the next one.
    for (fs::directory_iterator files(Native(directory), error), end; !error && files != end; files.increment(error)) {
        std::string name = Utf8(files->path().filename());
        bool named = name == IndexName;
        for (const THistoryEntry& entry : index.Entries)
            named = named || name == VersionName(entry.Number);
        if (!named)
            platform::RemoveFile(directory + "/" + name);
    }
}

std::int64_t Now()
{
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The entry a change adds: what its note says, its number and time.
THistoryEntry NewEntry(std::uint64_t number, TVersionKind kind)
{
    // Size, Hash and the after state are left to the caller. Without a living note on this thread
    // the entry gets neutral words and takes nothing back.
    THistoryEntry entry;
    entry.Number = number;
    entry.Time = Now();
    entry.Kind = kind;
    const TChangeNote* note = TChangeNote::Current();
    entry.Command = note != nullptr ? note->Command : "change";
    entry.Summary = note != nullptr ? note->Summary : "changed";
    entry.Title = note != nullptr ? note->Title : "Change";
    entry.TakesBack = note != nullptr ? note->TakesBack : 0;
    return entry;
}

// Both files must have been found, so two missing files do not count as the same, and an empty
// stamp matches nothing.
bool SameStamp(const platform::TFileStamp& a, const platform::TFileStamp& b)
{
    return a.Found && b.Found && a.Size == b.Size && a.WriteTimeNs == b.WriteTimeNs &&
           a.ChangeTimeNs == b.ChangeTimeNs && a.Device == b.Device && a.Identity == b.Identity;
}

// Adds entry, whose file is in place, with the container as it is now as its after
// state. Where the container was still what the newest version's change left (before:
// its stamp when this change began), that version learns the hash of what it left,
// beforeHash, when it is known.
void AddEntry(const std::string& directory, const std::string& container, THistoryEntry entry,
              const platform::TFileStamp& before, std::uint64_t beforeHash)
{
    THistorySettings limits = HistorySettings();
    TIndex index = ReadIndex(directory);
    // An AfterHash of 0 means not known yet. The hash is believed only if the stamp shows that
    // nobody touched the container between the two changes; otherwise it would credit another
    // program's bytes to the newest version.
    if (!index.Entries.empty() && beforeHash != 0 && index.Entries.back().AfterHash == 0 &&
        SameStamp(index.Entries.back().After, before))
        index.Entries.back().AfterHash = beforeHash;
    // Read from the disk at this point, so the change must already be in place: a stamp taken
    // earlier would make IsWhatTheLastChangeLeft see a foreign change.
    entry.After = platform::StatFile(container);
    index.Next = std::max(index.Next, entry.Number + 1);
    index.Entries.push_back(std::move(entry));
    KeepToLimits(index, limits);
    // The index is written before any file is removed. A kill in between leaves files that no
    // entry names, which the next sweep takes, and not entries whose files are gone.
    WriteIndex(directory, container, index);
    RemoveUnnamedFiles(directory, index);
}

// A failing history does not fail the change itself, it is only reported. Nothing may escape from
// here, as the noexcept functions Commit and KeepRenamedRecords call it from their handlers.
void NoticeHistoryFailure(const std::string& container, const std::exception& error)
{
    try {
        Notices().ShowNotice(
            container + " was changed, but its history could not keep the version it replaced: " + DescribeError(error),
            "History");
    } catch (...) {
    }
}

// Layout: the four letters, a 4-byte count, then for each patch an 8-byte offset, a 4-byte length,
// the old bytes and the new bytes, with the lowest byte of a number first. One patch of "ab" to
// "cd" takes 4 + 4 + 8 + 4 + 2 + 2 = 24 bytes. Only the length of Old is stored, so New must be
// just as long.
std::string RecordBytes(const std::vector<TRecordPatch>& patches)
{
    std::string bytes = "QVRN";
    auto put = [&bytes](std::uint64_t value, int width) {
        for (int i = 0; i < width; ++i, value >>= 8)
            bytes.push_back(static_cast<char>(value & 0xFF));
    };
    put(patches.size(), 4);
    for (const TRecordPatch& patch : patches) {
        put(static_cast<std::uint64_t>(patch.At), 8);
        put(patch.Old.size(), 4);
        bytes += patch.Old;
        bytes += patch.New;
    }
    return bytes;
}

// Reads what RecordBytes wrote and throws on a record that is cut short. Bytes after the last
// counted patch are ignored.
std::vector<TRecordPatch> ParseRecord(const std::string& bytes, const std::string& path)
{
    std::size_t at = 0;
    auto get = [&](int width) {
        // at never passes the end of the bytes, so the subtraction cannot wrap around.
        if (bytes.size() - at < static_cast<std::size_t>(width))
            throw EQuiverError(path + " is no record of renames");
        std::uint64_t value = 0;
        for (int i = width - 1; i >= 0; --i)
            value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
        at += static_cast<std::size_t>(width);
        return value;
    };
    // Also catches a record shorter than four bytes, which compares unequal; that is what makes
    // starting at offset 4 sound.
    if (bytes.compare(0, 4, "QVRN") != 0)
        throw EQuiverError(path + " is no record of renames");
    at = 4;
    std::vector<TRecordPatch> patches;
    std::uint64_t count = get(4);
    for (std::uint64_t i = 0; i < count; ++i) {
        TRecordPatch patch;
        patch.At = static_cast<std::int64_t>(get(8));
        std::uint64_t length = get(4);
        // Dividing what is left, rather than doubling the length, keeps the test clear of
        // overflow. With 10 bytes left a length of 6 fails, as 5 < 6; a length of 5 uses them up.
        if ((bytes.size() - at) / 2 < length)
            throw EQuiverError(path + " is no record of renames");
        patch.Old = bytes.substr(at, length);
        patch.New = bytes.substr(at + length, length);
        at += 2 * length;
        patches.push_back(std::move(patch));
    }
    return patches;
}

}  // namespace

void SetHistorySettings(const THistorySettings& value)
{
    std::lock_guard<std::mutex> lock(settingsLock);
    settings = value;
}

THistorySettings HistorySettings()
{
    std::lock_guard<std::mutex> lock(settingsLock);
    return settings;
}

// The root used when the settings name none. If the environment does not give a place either, the
// path is relative to the working directory.
std::string DefaultHistoryRoot()
{
#ifdef _WIN32
    const char* local = std::getenv("LOCALAPPDATA");
    return std::string(local != nullptr ? local : ".") + "\\Quiver\\history";
#else
    const char* state = std::getenv("XDG_STATE_HOME");
    // A relative or empty value is passed over, since the history would then move with the working
    // directory.
    if (state != nullptr && state[0] == '/')
        return std::string(state) + "/quiver/history";
    const char* home = std::getenv("HOME");
    return std::string(home != nullptr ? home : ".") + "/.local/state/quiver/history";
#endif
}

// Puts the note on top of this thread's chain. Notes must end on the thread that made them and in
// reverse order, as local variables do, because the destructor simply puts the outer one back.
TChangeNote::TChangeNote(std::string command, std::string summary, std::string title, std::uint64_t takesBack)
    : Command(std::move(command)), Summary(std::move(summary)), Title(std::move(title)), TakesBack(takesBack),
      FOuter(currentNote)
{
    currentNote = this;
}

struct TChangeNote::TWords {
    std::string Command;
    std::string Summary;
    std::string Title;
};

// Builds the three texts of an entry: the command, a summary in the past tense and a title that
// names the change. One entry called "a.txt" gives "added a.txt" and "Add of a.txt"; 1200 entries
// give "added 1,200 entries". Rename, PutBack and Replace use the name whatever the count, so they
// need one.
TChangeNote::TWords TChangeNote::WordsOf(TChange change, std::size_t count, const std::string& name,
                                         const std::string& to)
{
    // One entry goes by its name, several by their number.
    std::string what = count == 1 && !name.empty() ? name : count == 1 ? "1 entry" : CountText(count) + " entries";
    switch (change) {
    case TChange::Add: return {"add", "added " + what, "Add of " + what};
    case TChange::Delete: return {"delete", "deleted " + what, "Delete of " + what};
    case TChange::Rename: return {"rename", "renamed " + name + " to " + to, "Rename of " + name};
    case TChange::Move:
        return {"move", "moved " + what + " to " + (to.empty() ? std::string("the root") : to), "Move of " + what};
    case TChange::Reorder: return {"move", "moved " + what + " to position " + to, "Move of " + what};
    case TChange::New:
        return {"new", "made anew with " + (count == 1 ? std::string("1 entry") : CountText(count) + " entries"),
                "New container"};
    case TChange::PutBack: return {"put back", "put back the edited " + name, "Edit of " + name};
    case TChange::Replace: return {"replace", "replaced " + name, "Replace of " + name};
    }
    // Reached only by a value outside the cases above.
    return {"change", "change", "Change"};
}

std::string CountText(std::size_t count)
{
    std::string digits = std::to_string(count);
    // Works from the right, so the places still to come do not shift: "1234567" becomes "1234,567"
    // and then "1,234,567". Up to three digits stay as they are.
    for (std::size_t at = digits.size(); at > 3; at -= 3)
        digits.insert(at - 3, 1, ',');
    return digits;
}

// Delegates down to the constructor that takes the texts, so the note is put on the thread's chain
// once, there.
TChangeNote::TChangeNote(TChange change, std::size_t count, const std::string& name, const std::string& to)
    : TChangeNote(WordsOf(change, count, name, to))
{
}

TChangeNote::TChangeNote(TWords words)
    : TChangeNote(std::move(words.Command), std::move(words.Summary), std::move(words.Title))
{
}

TChangeNote::~TChangeNote()
{
    currentNote = FOuter;
}

const TChangeNote* TChangeNote::Current()
{
    return currentNote;
}

// Links are resolved and the path made absolute and normal first, so that different ways to reach
// one container lead to the same folder. As the folder's name depends on that path, a container
// moved elsewhere starts a new history.
THistory::THistory(const std::string& path)
{
    std::string target = platform::ResolveLinks(path);
    FContainer = Utf8(fs::absolute(Native(target)).lexically_normal());
    std::string root = HistorySettings().Root;
    if (root.empty())
        root = DefaultHistoryRoot();
    // Readable, and unique to the path: two containers of one name in two folders have
    // a history each.
    std::string name = FileNamePart(FContainer);
    // Works byte by byte, so a letter that takes two bytes in UTF-8 becomes two underscores.
    // Together with the cut to 64 the folder name has at most 64 + 1 + 16 = 81 characters; names
    // that become equal here still differ by the hash.
    for (char& c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-'))
            c = '_';
    if (name.size() > 64)
        name.resize(64);
    FDirectory = root + "/" + name + "-" + Hex(HashOfText(FContainer));
}

std::vector<THistoryEntry> THistory::Entries() const
{
    return ReadIndex(FDirectory).Entries;
}

std::string THistory::VersionFile(std::uint64_t number) const
{
    return FDirectory + "/" + VersionName(number);
}

void THistory::Clear() const
{
    // Under the container's lock, so that no change keeps a version meanwhile.
    TEditLock lock;
    // The history can outlast its container; without the file there is nothing to lock, and the
    // folder is removed all the same.
    if (platform::FileExists(FContainer))
        lock = TEditLock(FContainer, FContainer);
    std::error_code error;
    // A folder that does not exist is no error here. The index goes too, so numbering starts again
    // at 1.
    fs::remove_all(Native(FDirectory), error);
    if (error)
        throw EQuiverError("Cannot clear the history of " + FContainer + ": " + error.message());
}

// Returns a pointer into entries, or null when the number is unknown or its version was dropped;
// it is good only as long as that vector is unchanged. The same holds for UndoTarget and
// RedoTarget.
const THistoryEntry* THistory::Find(const std::vector<THistoryEntry>& entries, std::uint64_t number)
{
    for (const THistoryEntry& entry : entries)
        if (entry.Number == number)
            return &entry;
    return nullptr;
}

const THistoryEntry* THistory::UndoTarget(const std::vector<THistoryEntry>& entries)
{
    // Walking back from the newest, an undo takes back the change it names, and a
    // redo (an undo of an undo) gives it back again.
    std::map<std::uint64_t, bool> takenBack;
    for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
        // A number not seen before is entered as false. Marks are set by newer entries before the
        // walk gets to the older one they name, which is why entries must be in order.
        bool undone = takenBack[entry->Number];
        if (undone)
            continue;
        if (entry->IsUndo()) {
            takenBack[entry->TakesBack] = true;
            continue;
        }
        // With changes 1 and 2 and an undo 3 of 2, the walk marks 2 at 3, skips 2 and returns 1,
        // so undoing repeatedly goes further back.
        return &*entry;
    }
    return nullptr;
}

const THistoryEntry* THistory::RedoTarget(const std::vector<THistoryEntry>& entries)
{
    // Undos in a row are redone newest first; any other change ends what can be redone.
    std::map<std::uint64_t, bool> takenBack;
    for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
        if (takenBack[entry->Number])
            continue;
        if (entry->Command == "redo") {
            takenBack[entry->TakesBack] = true;
            continue;
        }
        // The newest entry still standing decides. After changes 1 and 2, undo 3 of 2 and undo 4
        // of 1, it is 4; after a redo 5 of 4, that one is marked and 3 comes next. An ordinary
        // change on top gives null.
        return entry->IsUndo() ? &*entry : nullptr;
    }
    return nullptr;
}

namespace {

// Hashes the file open at handle from its start.
std::uint64_t HashOpenFile(platform::THandle handle, const std::string& path)
{
    TByteHash hash;
    std::vector<char> buffer(1024 * 1024);
    for (;;) {
        // Short reads do no harm, as TByteHash gives the same value for any cut; the loop ends at
        // a read of nothing.
        std::int64_t got = platform::Read(handle, buffer.data(), static_cast<std::int64_t>(buffer.size()), path);
        if (got <= 0)
            break;
        hash.Add(buffer.data(), static_cast<std::size_t>(got));
    }
    return hash.Value();
}

}  // namespace

std::uint64_t HashOfFile(const std::string& path)
{
    platform::TOwnedHandle handle(platform::OpenReadShared(path));
    return HashOpenFile(handle.Get(), path);
}

// All that is held for one change between the constructor and Commit. A null FState means nothing
// is being kept, and an empty Temporary means there is no file to clean up.
struct TVersionTaker::TState {
    std::string Target;
    THistory History;
    platform::TFileStamp Before;
    std::future<std::uint64_t> Hash;
    std::string Temporary;  // the version's file, until Commit names it
    std::uint64_t Number = 0;
    std::int64_t Size = 0;

    explicit TState(const std::string& target) : Target(target), History(target) {}
};

// Called under the container's lock before the change, on the file as it still is; Take follows
// before the swap and Commit after it. With the history switched off FState stays null and the
// other methods do nothing.
TVersionTaker::TVersionTaker(const std::string& target)
{
    if (!HistorySettings().Enabled)
        return;
    try {
        FState = std::make_unique<TState>(target);
        // The stamp from before the change, with which AddEntry later decides whether the newest
        // version may learn the hash.
        FState->Before = platform::StatFile(target);
        // Hashed while the change writes its image: the file stays as it is under the
        // lock until the swap, and the handle, opened now, keeps its bytes after it.
        FState->Hash = std::async(
            std::launch::async, [handle = platform::TOwnedHandle(platform::OpenReadShared(target)), target]() mutable {
                std::uint64_t hash = HashOpenFile(handle.Get(), target);
                // Closed before the result is handed over, so whoever has waited for the hash
                // knows that the handle is gone. Left to the lambda's destruction, it could
                // outlast the wait.
                handle.Reset();
                return hash;
            });
    } catch (const std::exception& error) {
        NoticeHistoryFailure(target, error);
        FState.reset();
    }
}

TVersionTaker::~TVersionTaker()
{
    if (!FState)
        return;
    // The task must be over before its state goes. The future is no longer valid once Commit has
    // fetched the hash, and waiting on it then would be an error.
    if (FState->Hash.valid())
        FState->Hash.wait();
    // Not empty only if Commit was never reached: the change was given up, so the version it would
    // have replaced is not needed.
    if (!FState->Temporary.empty())
        platform::RemoveFile(FState->Temporary);
}

// Gives the old file a second, temporary name in the history folder. It gets its final name and
// its entry only in Commit, so a change that fails after this leaves no version behind.
void TVersionTaker::Take(const std::string& previousPath)
{
    if (!FState)
        return;
    TState& state = *FState;
    try {
        THistorySettings limits = HistorySettings();
        state.Size = platform::StatFile(previousPath).Size;
        // Such a version would be over the limit by itself, and KeepToLimits would drop it along
        // with all older ones.
        if (state.Size > limits.Megabytes * MiB) {
            Notices().ShowNotice(state.Target + " is larger than the history's limit of " +
                                     std::to_string(limits.Megabytes) +
                                     " MB: its version before this change is kept in its backup alone",
                                 "History");
            // Waited for even though the hash is no longer wanted, as its open handle would be in
            // the way of the swap.
            state.Hash.wait();
            FState.reset();
            return;
        }
        std::error_code error;
        fs::create_directories(Native(state.History.Directory()), error);
        if (error)
            throw EQuiverError("cannot make " + state.History.Directory() + ": " + error.message());
        TIndex index = ReadIndex(state.History.Directory());
        state.Number = index.Next;
        std::string temporary = state.History.VersionFile(state.Number) + ".tmp";
        // Clears away what a killed change may have left under this name, which would hinder the
        // link.
        platform::RemoveFile(temporary);
        // Set before the file is made, so that a copy broken off halfway is removed too.
        state.Temporary = temporary;
        // The hash's handle must be closed before the swap: Windows renames nothing over
        // an open file. The image is written by now, so the hash is done or nearly.
        state.Hash.wait();
        // A second name costs nothing; across file systems the bytes are copied.
        if (platform::HardLink(previousPath, temporary) != platform::TLinkResult::Linked) {
            // A link shares its bytes with previousPath, so it needs no copy or sync, but it is a
            // true version only while nobody writes that file in place. The copy made here stands
            // alone and must be complete and synced.
            platform::TOwnedHandle from(platform::OpenRead(previousPath));
            platform::TOwnedHandle to(platform::CreateTruncate(temporary));
            if (platform::CopyRange(from.Get(), 0, to.Get(), 0, state.Size, previousPath, temporary) != state.Size)
                throw EInOutError(ioReadBeyondEnd, previousPath);
            platform::Sync(to.Get(), temporary);
        }
    } catch (const std::exception& error) {
        NoticeHistoryFailure(state.Target, error);
        // The change goes on without a version, so here too the hash must have let go of the file
        // before the swap.
        state.Hash.wait();
        if (!state.Temporary.empty())
            platform::RemoveFile(state.Temporary);
        FState.reset();
    }
}

// Called after the swap, on the thread whose note describes the change. The container is already
// replaced by then, so a failure can only be reported.
void TVersionTaker::Commit() noexcept
{
    if (!FState || FState->Temporary.empty())
        return;
    TState& state = *FState;
    try {
        THistoryEntry entry = NewEntry(state.Number, TVersionKind::Whole);
        entry.Size = state.Size;
        // If the hashing failed, its exception is thrown again here, before the file gets its
        // final name, and ends as a notice.
        entry.Hash = state.Hash.get();
        // The file has its final name before the index names it, so a kill in between leaves an
        // unnamed file and no entry without a version.
        platform::RenameReplacing(state.Temporary, state.History.VersionFile(state.Number));
        state.Temporary.clear();
        // The version is the container before the change: its hash is what the version
        // before it left.
        std::uint64_t hash = entry.Hash;
        // The hash is passed from a copy of its own, since entry is moved from in the same call.
        AddEntry(state.History.Directory(), state.History.ContainerPath(), std::move(entry), state.Before, hash);
    } catch (const std::exception& error) {
        NoticeHistoryFailure(state.Target, error);
    }
    FState.reset();
}

// Called once the patches are in the container, because AddEntry takes its present stamp as the
// after state. An empty list adds no entry, as there would be nothing to undo.
void KeepRenamedRecords(const std::string& target, const std::vector<TRecordPatch>& patches) noexcept
{
    if (!HistorySettings().Enabled || patches.empty())
        return;
    try {
        THistory history(target);
        std::error_code error;
        fs::create_directories(Native(history.Directory()), error);
        if (error)
            throw EQuiverError("cannot make " + history.Directory() + ": " + error.message());
        std::string bytes = RecordBytes(patches);
        TIndex index = ReadIndex(history.Directory());
        THistoryEntry entry = NewEntry(index.Next, TVersionKind::Renames);
        entry.Size = static_cast<std::int64_t>(bytes.size());
        entry.Hash = HashOfText(bytes);
        WriteWholeFile(history.VersionFile(entry.Number), bytes);
        // No stamp and no hash of the container from before the renames are at hand, so the
        // version before learns nothing.
        AddEntry(history.Directory(), history.ContainerPath(), std::move(entry), {}, 0);
    } catch (const std::exception& error) {
        NoticeHistoryFailure(target, error);
    }
}

namespace {

// The container under the lock, as what the newest version's change left, or not.
bool IsWhatTheLastChangeLeft(const std::string& target, const std::vector<THistoryEntry>& entries)
{
    // Without a history there is no earlier state to compare with, so nothing speaks against the
    // restore.
    if (entries.empty())
        return true;
    const THistoryEntry& newest = entries.back();
    if (SameStamp(platform::StatFile(target), newest.After))
        return true;
    // The stamps differ, so only the bytes can show that the content is the same. With an unknown
    // hash a differing stamp alone counts as a foreign change.
    return newest.AfterHash != 0 && HashOfFile(target) == newest.AfterHash;
}

// Returns a reference into entries or throws with a message for the user, so callers need no null
// test. They copy the entry to be free of the vector.
const THistoryEntry& PickEntry(const THistory& history, const std::vector<THistoryEntry>& entries,
                               TRestoreRequest request, std::uint64_t number)
{
    const std::string& shown = history.ContainerPath();
    const THistoryEntry* entry = nullptr;
    switch (request) {
    case TRestoreRequest::Undo:
        entry = THistory::UndoTarget(entries);
        if (entry == nullptr)
            throw EQuiverError(shown + " has no change to undo in its history");
        break;
    case TRestoreRequest::Redo:
        entry = THistory::RedoTarget(entries);
        if (entry == nullptr)
            throw EQuiverError(shown + " has no undo to redo in its history");
        break;
    case TRestoreRequest::Restore:
        entry = THistory::Find(entries, number);
        if (entry == nullptr)
            throw EQuiverError(shown + " has no version " + std::to_string(number) + " in its history");
        break;
    }
    return *entry;
}

// The records of renames from the newest version down to first, newest first, applied
// backwards to the bytes at their places: what the file held before them. current reads
// the bytes at a place as they are before any is applied.
std::map<std::int64_t, std::string>
TakeBackRenames(const THistory& history, const std::vector<const THistoryEntry*>& renames,
                const std::function<std::string(std::int64_t, std::size_t)>& current)
{
    // One value for each offset, so several renames of the same place collapse. If the place holds
    // C and the records say B to C and then, older, A to B, the value goes from C to B to A, and
    // only A is written.
    std::map<std::int64_t, std::string> bytes;
    for (const THistoryEntry* entry : renames) {
        std::string path = history.VersionFile(entry->Number);
        std::string record = ReadWholeFile(path);
        // The record is checked against the hash in the index before it is parsed, since its
        // offsets decide where the container is written.
        if (HashOfText(record) != entry->Hash)
            throw EQuiverError("version " + std::to_string(entry->Number) +
                               " of the history was changed since it "
                               "was kept: " +
                               path);
        for (const TRecordPatch& patch : ParseRecord(record, path)) {
            auto place = bytes.find(patch.At);
            if (place == bytes.end())
                place = bytes.emplace(patch.At, current(patch.At, patch.New.size())).first;
            // Each step must find just what its rename wrote; a difference means the file was
            // changed otherwise, and old bytes would overwrite something else. Nothing has been
            // written yet, so throwing leaves the file as it was.
            if (place->second != patch.New)
                throw EQuiverError("version " + std::to_string(entry->Number) +
                                   " cannot be put back: the file does not hold what its rename wrote at offset " +
                                   std::to_string(patch.At));
            place->second = patch.Old;
        }
    }
    return bytes;
}

// Gives exactly length bytes or throws, so a place beyond the end of the file is not taken for
// zeros.
std::string BytesAt(platform::THandle handle, const std::string& path, std::int64_t at, std::size_t length)
{
    std::string bytes(length, '\0');
    platform::Seek(handle, at, path);
    if (platform::Read(handle, bytes.data(), static_cast<std::int64_t>(length), path) !=
        static_cast<std::int64_t>(length))
        throw EQuiverError(path + " ends before offset " + std::to_string(at + static_cast<std::int64_t>(length)));
    return bytes;
}

void WriteBytesAt(platform::THandle handle, const std::string& path, const std::map<std::int64_t, std::string>& bytes)
{
    // The map goes by rising offset, and one sync at the end covers all the writes.
    for (const auto& [at, text] : bytes) {
        platform::Seek(handle, at, path);
        platform::Write(handle, text.data(), static_cast<std::int64_t>(text.size()), path);
    }
    platform::Sync(handle, path);
}

// Undoes renames by writing the old bytes into the container itself, with no new image. All checks
// come before the first write: the lock, the choice, foreign changes, read-only state and the
// bytes to be replaced.
THistoryEntry RestoreInPlace(const std::string& path, const THistory& history, TRestoreRequest request,
                             std::uint64_t number, bool force)
{
    const std::string& target = history.ContainerPath();
    TEditLock lock(target, path);
    lock.RemoveLeftovers();
    std::vector<THistoryEntry> entries = history.Entries();
    // The caller chose from a history read without the lock, so the choice is made again from the
    // one read under it.
    THistoryEntry chosen = PickEntry(history, entries, request, number);
    std::vector<const THistoryEntry*> renames;
    for (auto entry = entries.rbegin(); entry != entries.rend() && entry->Number >= chosen.Number; ++entry) {
        // The caller found renames only; a whole version among them now means that another change
        // got in between, and patching would no longer be enough.
        if (entry->Kind != TVersionKind::Renames)
            throw EQuiverError(path + " changed while its history was read; try again");
        renames.push_back(&*entry);
    }
    if (!force && !IsWhatTheLastChangeLeft(target, entries))
        throw EQuiverError(path + " was changed by another program since its last change; nothing was restored "
                                  "(restoring all the same would drop that change)");
    if (platform::IsReadOnly(target))
        throw EQuiverError(path + " was not changed: the file is read only");
    platform::TOwnedHandle handle(platform::OpenReadWrite(target));
    // The bytes found at each place before the restore. They become the old side of the new
    // record, which lets this restore be undone in turn.
    std::map<std::int64_t, std::string> was;
    auto current = [&](std::int64_t at, std::size_t length) {
        std::string bytes = BytesAt(handle.Get(), target, at, length);
        was.emplace(at, bytes);
        return bytes;
    };
    std::map<std::int64_t, std::string> restored = TakeBackRenames(history, renames, current);
    WriteBytesAt(handle.Get(), target, restored);
    // Closed first, because KeepRenamedRecords takes the container's stamp and a handle open for
    // writing may still have a new write time pending.
    handle.Reset();
    std::vector<TRecordPatch> patches;
    for (const auto& [at, bytes] : restored)
        patches.push_back({at, was[at], bytes});
    KeepRenamedRecords(target, patches);
    return chosen;
}

}  // namespace

// Uses a TRebuildFileSystem of its own; the overload below lets the caller supply one.
THistoryEntry RestoreVersion(const std::string& path, TRestoreRequest request, std::uint64_t number, bool force)
{
    TRebuildFileSystem fileSystem;
    return RestoreVersion(path, request, number, force, fileSystem);
}

THistoryEntry RestoreVersion(const std::string& path, TRestoreRequest request, std::uint64_t number, bool force,
                             TRebuildFileSystem& fileSystem)
{
    THistory history(path);
    std::vector<THistoryEntry> entries = history.Entries();
    // Chosen without the lock, for the words of the note and the way to go; both ways choose again
    // under the lock before they write.
    THistoryEntry chosen = PickEntry(history, entries, request, number);
    // The words go into the index, and RedoTarget looks for "redo" there, so they are part of the
    // stored format and not just text to show.
    const char* command = request == TRestoreRequest::Undo   ? "undo"
                          : request == TRestoreRequest::Redo ? "redo"
                                                             : "restore";
    // An undo and a redo are named after the change they take back or give back, so
    // that Undo and Redo can name it again.
    std::string summary = "restored version " + std::to_string(chosen.Number);
    std::string title = "Restore of version " + std::to_string(chosen.Number);
    if (request == TRestoreRequest::Undo) {
        summary = "undid: " + chosen.Summary;
        title = chosen.Title;
    } else if (request == TRestoreRequest::Redo) {
        // The entry chosen for a redo is the undo, and its TakesBack names the original change.
        // Say 5 is "added x" and 6 its undo: the redo reads "redid: added x", not "redid: undid:
        // added x". If 5 has been dropped, the words of the undo serve.
        const THistoryEntry* original = history.Find(entries, chosen.TakesBack);
        summary = "redid: " + (original != nullptr ? original->Summary : chosen.Summary);
        title = original != nullptr ? original->Title : chosen.Title;
    }
    // Must live until the new entry is written, as NewEntry reads it then. An undo or redo names
    // the entry it takes back; a plain restore passes 0 and so counts as a change of its own.
    TChangeNote note(command, summary, title, request == TRestoreRequest::Restore ? 0 : chosen.Number);

    // Renames alone since the version are taken back in place, as they were made.
    bool renamesOnly = true;
    // A whole version at or after the chosen one, the chosen one included, means the file was
    // replaced since, and patches alone cannot bring it back.
    for (const THistoryEntry& entry : entries)
        if (entry.Number >= chosen.Number && entry.Kind != TVersionKind::Renames)
            renamesOnly = false;
    if (renamesOnly)
        return RestoreInPlace(path, history, request, number, force);

    ReplaceContainerFile(
        path,
        [&](const std::string& image) {
            // Under the container's lock: the history as it is now.
            std::vector<THistoryEntry> now = history.Entries();
            THistoryEntry again = PickEntry(history, now, request, number);
            // A different choice now would not match the words of the note made above, so the
            // restore stops instead of undoing another change.
            if (again.Number != chosen.Number)
                throw EQuiverError(path + " changed while its history was read; try again");
            if (!force && !IsWhatTheLastChangeLeft(history.ContainerPath(), now))
                throw EQuiverError(path + " was changed by another program since its last change; nothing was "
                                          "restored (restoring all the same would drop that change)");
            // The version is the file of the first whole version from it on, with the
            // renames between them taken back; without one, the container itself.
            std::vector<const THistoryEntry*> renames;
            // Each version is the state before its change. With 3 and 4 renames, 5 and 6 whole and
            // 3 chosen, the base is v5, the container after change 4; taking back 4 and then 3
            // gives version 3. Inserting at the front puts the renames newest first, as
            // TakeBackRenames needs them.
            const THistoryEntry* whole = nullptr;
            for (const THistoryEntry& entry : now) {
                if (entry.Number < chosen.Number || whole != nullptr)
                    continue;
                if (entry.Kind == TVersionKind::Whole)
                    whole = &entry;
                else
                    renames.insert(renames.begin(), &entry);
            }
            std::string base = whole != nullptr ? history.VersionFile(whole->Number) : history.ContainerPath();
            // The kept file may have been altered since, for one through another name of a linked
            // file, so it must still match its hash before it becomes the container.
            if (whole != nullptr && HashOfFile(base) != whole->Hash)
                throw EQuiverError("version " + std::to_string(whole->Number) + " of the history of " + path +
                                   " was changed since it was kept: " + base);
            platform::TOwnedHandle from(platform::OpenRead(base));
            platform::TOwnedHandle to(platform::OpenReadWrite(image));
            std::int64_t size = platform::Size(from.Get(), base);
            if (platform::CopyRange(from.Get(), 0, to.Get(), 0, size, base, image) != size)
                throw EInOutError(ioReadBeyondEnd, base);
            // Reads from the image just copied, not from the container, so each rename is checked
            // against the base it is taken back from.
            auto current = [&](std::int64_t at, std::size_t length) { return BytesAt(to.Get(), image, at, length); };
            WriteBytesAt(to.Get(), image, TakeBackRenames(history, renames, current));
        },
        fileSystem);
    return chosen;
}

}  // namespace quiver
