#pragma once

// The versions of a container that this program's own changes replaced, kept in the
// user's state directory, so that every change can be taken back, also in a later run
// and from another front end. The backup beside the container (DARK.~GO) stays what it
// is, the version before the last change; the history holds the last few.
//
// A container's history is a folder of its own below the root, named after the
// container's absolute path, holding one file per version and an index. A rebuild's
// previous file goes in by a hard link where the history lies on the same file system
// (by a copy elsewhere); an in-place rename keeps only the records it overwrote. Every
// version goes in under the container's edit lock, as part of the change: killed at any
// moment, the history holds the version complete or not at all.

#include "containers/Platform.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace quiver {

class TRebuildFileSystem;

// Whether changes keep versions, where, and how many. Off until a front end turns it
// on, so a program that embeds the core writes nothing into the user's state.
struct THistorySettings {
    bool Enabled = false;
    std::string Root;  // "" for DefaultHistoryRoot()
    std::size_t Versions = 20;
    std::int64_t Megabytes = 2048;
};
void SetHistorySettings(const THistorySettings& settings);
THistorySettings HistorySettings();
// $XDG_STATE_HOME/quiver/history (~/.local/state/quiver/history without it), or
// %LOCALAPPDATA%\Quiver\history on Windows.
std::string DefaultHistoryRoot();

// The changes every front end makes, named alike in every history.
enum class TChange {
    Add,      // count entries added; name: the one entry's
    Delete,   // count entries removed; name: the one entry's
    Rename,   // name renamed to: to
    Move,     // count entries moved into the directory to ("" the root)
    Reorder,  // count entries moved together to the position to (a WAD's order)
    New,      // the container made anew with count entries
    PutBack,  // the edited copy of the entry name put back
    Replace,  // the entry name given the data of a file
};

// "3,649": a count as the history's lines give it.
std::string CountText(std::size_t count);

// What the change being made is called in the history, set by the command around the
// core calls that make it, on the thread that makes them. Without one a change is kept
// as "change".
class TChangeNote {
public:
    // The words of one of the usual changes: "deleted 3,649 entries" titled "Delete of
    // 3,649 entries", "renamed P3_END to P3_FOO" titled "Rename of P3_END".
    TChangeNote(TChange change, std::size_t count, const std::string& name = {}, const std::string& to = {});
    // command: "add", "delete", "rename", "undo"...; summary: a line such as "deleted 3
    // entries"; title: what Undo names, such as "Delete of 3 entries". takesBack: for an
    // undo or a redo, the number of the version whose change it takes back.
    TChangeNote(std::string command, std::string summary, std::string title, std::uint64_t takesBack = 0);
    ~TChangeNote();
    TChangeNote(const TChangeNote&) = delete;
    TChangeNote& operator=(const TChangeNote&) = delete;

    // The innermost note of this thread, or null.
    static const TChangeNote* Current();

    const std::string Command;
    const std::string Summary;
    const std::string Title;
    const std::uint64_t TakesBack;

private:
    struct TWords;
    explicit TChangeNote(TWords words);
    static TWords WordsOf(TChange change, std::size_t count, const std::string& name, const std::string& to);

    const TChangeNote* FOuter;
};

enum class TVersionKind {
    Whole,    // the container's whole file as it was before the change
    Renames,  // the records an in-place rename overwrote, and what it wrote
};

// One version in a container's history.
struct THistoryEntry {
    std::uint64_t Number = 0;  // from 1 up, never used twice for one container
    std::int64_t Time = 0;     // seconds since 1970 (UTC)
    TVersionKind Kind = TVersionKind::Whole;
    std::int64_t Size = 0;  // the version's bytes
    std::uint64_t Hash = 0;
    // The container right after the change: its directory entry, and the hash of its
    // bytes once known (0 until then), to tell whether another program changed it since.
    platform::TFileStamp After;
    std::uint64_t AfterHash = 0;
    std::uint64_t TakesBack = 0;
    std::string Command;
    std::string Summary;
    std::string Title;

    bool IsUndo() const { return Command == "undo"; }
};

// The history of one container file.
class THistory {
public:
    // path is the container's path as the user gave it; links are followed.
    explicit THistory(const std::string& path);

    const std::string& ContainerPath() const { return FContainer; }
    const std::string& Directory() const { return FDirectory; }
    // Oldest first; empty where there is no history.
    std::vector<THistoryEntry> Entries() const;
    std::string VersionFile(std::uint64_t number) const;
    // Removes the history, all of it.
    void Clear() const;

    // The entry of a number, or null.
    static const THistoryEntry* Find(const std::vector<THistoryEntry>& entries, std::uint64_t number);
    // The version whose change Undo takes back: the newest change that is no undo and
    // has not been taken back. Null when there is none.
    static const THistoryEntry* UndoTarget(const std::vector<THistoryEntry>& entries);
    // The undo Redo takes back: the newest version, when it is an undo that nothing has
    // taken back. Null otherwise.
    static const THistoryEntry* RedoTarget(const std::vector<THistoryEntry>& entries);

private:
    std::string FContainer;
    std::string FDirectory;
};

// The hash the history keeps of a file's bytes.
std::uint64_t HashOfFile(const std::string& path);

// One record an in-place rename wrote: where, what was there, what it wrote.
struct TRecordPatch {
    std::int64_t At = 0;
    std::string Old;
    std::string New;
};

// For the exchange of a rebuild: takes the container's previous file into its history
// as the change's version. Made under the container's lock before anything changes (it
// starts hashing the file meanwhile); Take once the previous file lies beside the
// container; Commit once the path holds the new file. Destroyed without Commit, it
// leaves the history as it was. Does nothing while the history is off.
class TVersionTaker {
public:
    explicit TVersionTaker(const std::string& target);
    ~TVersionTaker();
    TVersionTaker(const TVersionTaker&) = delete;
    TVersionTaker& operator=(const TVersionTaker&) = delete;

    void Take(const std::string& previousPath);
    // Errors of the history do not undo the change: they are said in a notice.
    void Commit() noexcept;

private:
    struct TState;
    std::unique_ptr<TState> FState;
};

// For an in-place rename, under the container's lock, once the records are written:
// keeps what they held as the change's version. Errors are said in a notice.
void KeepRenamedRecords(const std::string& target, const std::vector<TRecordPatch>& patches) noexcept;

// How a version is put back.
enum class TRestoreRequest {
    Undo,     // the version before the newest change that was not taken back
    Redo,     // what the newest undo took back
    Restore,  // the version of a number
};

// Puts the container at path back to a version of its history: by Undo, Redo, or the
// number of a version. It is a change of its own (the lock, the swap, the backup, a
// version in the history), so it can be taken back too. Refused, and nothing changed,
// when the container is not what the last change left (another program changed it
// since) unless force is set, and when the version cannot be rebuilt. Returns the
// version put back; the change is kept as "undid: " or "redid: " and the summary of the
// change taken back or given back, under that change's title.
THistoryEntry RestoreVersion(const std::string& path, TRestoreRequest request, std::uint64_t number, bool force);
// The same through the file operations a test gives.
THistoryEntry RestoreVersion(const std::string& path, TRestoreRequest request, std::uint64_t number, bool force,
                             TRebuildFileSystem& fileSystem);

}  // namespace quiver
