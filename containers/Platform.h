#pragma once

// The thin layer over the operating system's file calls. Everything above it is
// portable; errors leave it as EInOutError with the fixed texts. Each system's calls
// are in a file of their own (PlatformPosix.cpp, PlatformWindows.cpp); the build takes one.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace quiver::platform {

#ifdef _WIN32
using THandle = void*;
#else
using THandle = int;
#endif

// Memory for a large block of many small objects (2 MiB, the size LargeBlockSize
// gives): where the system offers huge pages it is backed by one, so filling it costs
// one page fault instead of hundreds. Free it with FreeLargeBlock.
inline constexpr std::size_t LargeBlockSize = 2 * 1024 * 1024;
// count large blocks in a row, for one large array; free them with FreeLargeBlocks.
void* AllocateLargeBlocks(std::size_t count);
void FreeLargeBlocks(void* blocks, std::size_t count) noexcept;
inline void* AllocateLargeBlock()
{
    return AllocateLargeBlocks(1);
}
inline void FreeLargeBlock(void* block) noexcept
{
    FreeLargeBlocks(block, 1);
}

// Opens an existing file for reading; others may read it meanwhile.
THandle OpenRead(const std::string& path);
// The same, letting others rename, replace or write the file meanwhile, as POSIX
// systems always do: for reading a file that a change under way may swap.
THandle OpenReadShared(const std::string& path);
// Creates or truncates a file and opens it for reading and writing.
THandle CreateTruncate(const std::string& path);
// Opens an existing file for reading and writing, as it is; others may read it meanwhile.
THandle OpenReadWrite(const std::string& path);
void Close(THandle handle) noexcept;

// A handle that is closed when it goes out of scope, also when an error passes.
class TOwnedHandle {
public:
    explicit TOwnedHandle(THandle handle) noexcept : FHandle(handle), FOwned(true) {}
    ~TOwnedHandle()
    {
        if (FOwned)
            Close(FHandle);
    }
    TOwnedHandle(TOwnedHandle&& other) noexcept : FHandle(other.FHandle), FOwned(other.FOwned) { other.FOwned = false; }
    TOwnedHandle(const TOwnedHandle&) = delete;
    TOwnedHandle& operator=(const TOwnedHandle&) = delete;

    THandle Get() const noexcept { return FHandle; }
    // Closes it now, before the scope ends.
    void Reset() noexcept
    {
        if (FOwned)
            Close(FHandle);
        FOwned = false;
    }

private:
    THandle FHandle;
    bool FOwned;
};
// Creates the file at components below dir, making directories on the way, without
// following a symbolic link below dir. An existing file is truncated when overwrite is
// set; otherwise it is left alone and the result is false.
bool CreateBelow(const std::string& dir, const std::vector<std::string>& components, bool overwrite, THandle& handle);

// Both return the number of bytes moved; fewer than asked only at the end of the file.
std::int64_t Read(THandle handle, void* buffer, std::int64_t count, const std::string& path);
std::int64_t Write(THandle handle, const void* buffer, std::int64_t count, const std::string& path);
void Seek(THandle handle, std::int64_t position, const std::string& path);
std::int64_t Tell(THandle handle, const std::string& path);
std::int64_t Size(THandle handle, const std::string& path);
// Pushes written data to the disk before the file is trusted, e.g. before a rename.
void Sync(THandle handle, const std::string& path);
// Asks the system to start writing count bytes at offset to the disk and returns at
// once, so a later Sync has only the rest to wait for. A hint: it never fails.
void StartWriteback(THandle handle, std::int64_t offset, std::int64_t count) noexcept;

// Copies count bytes at fromOffset of from to toOffset of to, inside the kernel where
// the system can, so the bytes never pass through this process; neither handle's
// position moves. Returns the bytes copied, fewer than count only when from ends.
// Errors name the file they concern.
std::int64_t CopyRange(THandle from, std::int64_t fromOffset, THandle to, std::int64_t toOffset, std::int64_t count,
                       const std::string& fromPath, const std::string& toPath);
// The buffer of a copy that the kernel does not make: large enough that the system
// calls cost little next to the bytes, small enough to allocate per copy.
inline constexpr std::int64_t CopyBufferBytes = 256 * 1024;
// The same copy read and written through a buffer: what CopyRange falls back to where
// the kernel will not copy between the two files.
std::int64_t CopyRangeBuffered(THandle from, std::int64_t fromOffset, THandle to, std::int64_t toOffset,
                               std::int64_t count, const std::string& fromPath, const std::string& toPath);

// What a directory lookup tells about a path, without opening the file.
struct TFileStamp {
    bool Found = false;
    std::int64_t Size = 0;
    std::int64_t WriteTimeNs = 0;  // last-write time at the file system's full resolution
    // The time the file's data or its entry last changed (ctime), which no program can
    // set back: a rewrite that restores the last-write time still moves it.
    std::int64_t ChangeTimeNs = 0;
    std::uint64_t Device = 0;
    std::uint64_t Identity = 0;  // inode, or the file index on Windows
    bool operator==(const TFileStamp&) const = default;
};
TFileStamp StatFile(const std::string& path) noexcept;

// True for an existing path that is not a directory.
bool FileExists(const std::string& path) noexcept;
bool IsDirectory(const std::string& path) noexcept;

// The pieces of a safe file exchange: every call either does its whole job or fails
// with EInOutError and changes nothing.

// Creates an empty file under a name nobody holds yet; false when the name is taken.
bool CreateNewFile(const std::string& path);

enum class TLinkResult { Linked, NameTaken, NotSupported };
// Gives the file at existing a second name; NotSupported where the file system has no
// hard links (or refuses one here), so the caller can fall back to a rename.
TLinkResult HardLink(const std::string& existing, const std::string& newPath);

// Moves from to to in one step, replacing a file at to.
void RenameReplacing(const std::string& from, const std::string& to);

// Deletes a file; false when there was nothing to delete or it could not be deleted.
bool RemoveFile(const std::string& path) noexcept;

// Gives to the permissions of from, and its group and owner each where the process may
// set it; a set-id bit only where its owner or group was kept too.
void CopyPermissions(const std::string& from, const std::string& to);

// Pushes a directory's entries to the disk, so renames in it survive a crash. File
// systems that cannot sync a directory are taken as having nothing to push.
void SyncDirectory(const std::string& directory);

bool IsSymbolicLink(const std::string& path) noexcept;
// The file a chain of symbolic links ends at; path itself when it is no link.
std::string ResolveLinks(const std::string& path);

// Maps an errno value to the code the error texts are keyed by.
int CodeFromErrno(int error) noexcept;

// The safety of edits: a lock between the programs that change one container, and the
// removal of temporary files when the process is ended from outside.

// Opens the file at path, creating it when create is set, and takes an exclusive
// advisory lock on it without waiting; false when another handle holds the lock. The
// lock goes with the handle: Close lets go of it, and so does the end of the process,
// however it ends, so a holder that crashed never blocks the next.
bool TryLockFile(const std::string& path, bool create, THandle& handle);
// Whether handle is still the file at path, and not one removed and made anew since.
bool IsFileAt(THandle handle, const std::string& path) noexcept;

// True for a file that is not to be changed: nobody may write it (0444, the read-only
// attribute), or this process may not.
bool IsReadOnly(const std::string& path) noexcept;
// Whether a second name given to the file at path, beside it, could be removed again by
// this process: in a sticky directory only one's own files can lose a name.
bool MayLinkBeside(const std::string& path) noexcept;

// Creates an empty file under a name nobody holds yet, with access for its owner alone,
// so what is written into it is nobody else's to read; false when the name is taken.
bool CreatePrivateFile(const std::string& path);
// Gives a file the permissions a new file of this process gets (the umask's).
void GiveDefaultPermissions(const std::string& path);

// Removes path when a signal that can be caught (interrupt, terminate, hang-up, quit;
// a closed console on Windows) ends the process. Returns a ticket for KeepOnSignal, -1
// when every place is taken. Safe to call while such a signal may arrive.
int RemoveOnSignal(const std::string& path) noexcept;
void KeepOnSignal(int ticket) noexcept;

// Holds off the signals RemoveOnSignal answers while it lives, over the few calls
// between making a file and arming its removal, or between two steps that must not be
// parted: one that comes meanwhile takes effect when the last hold of the process ends,
// and finds the files armed by then. Holds nest.
class TSignalHold {
public:
    TSignalHold() noexcept;
    ~TSignalHold();
    TSignalHold(const TSignalHold&) = delete;
    TSignalHold& operator=(const TSignalHold&) = delete;
};

// From now on the first interrupt (Ctrl-C) only sets flag, so the work can stop at its
// next safe point and clean up after itself; a second one ends the process as an
// interrupt did before, removing the files given to RemoveOnSignal.
void CancelOnInterrupt(std::atomic<bool>& flag) noexcept;

}  // namespace quiver::platform

namespace quiver::platform {

// Placing files: a file is written under a temporary name in its directory and renamed
// over its own name only once complete, so a failure leaves whatever held the name as
// it was, and no existing file is ever written into (a hard link to it stays intact).
// The directory is opened once by walking below a target without following links, and
// every name is then taken relative to that open directory: a directory swapped for a
// link meanwhile can redirect neither a creation nor a removal.
struct TPlacementDirectory {
    THandle Handle{};
    // For messages; on systems without calls relative to a directory handle, also the
    // path the calls use, while the open handle keeps the directory from being moved.
    std::string Path;
    // Made by the OpenDirectoryBelow that opened it, so it held nothing then; false
    // wherever that is not known.
    bool Made = false;
};

// Opens the directory reached by components below dir (dir itself when there are
// none), making those that are missing, without following a symbolic link below dir.
TPlacementDirectory OpenDirectoryBelow(const std::string& dir, const std::vector<std::string>& components);
void CloseDirectory(TPlacementDirectory& directory) noexcept;

// What holds a name in a directory; a link is not followed.
enum class TNameHolder { Nothing, File, Directory, Link, Other };
TNameHolder NameHolderIn(const TPlacementDirectory& directory, const std::string& name);

// Creates an empty file, open for reading and writing, under a name in the directory
// that nobody holds yet; name receives that name.
THandle CreateTemporaryIn(const TPlacementDirectory& directory, std::string& name);
// Renames from to to inside the directory, replacing a file that holds to in one step.
void RenameIn(const TPlacementDirectory& directory, const std::string& from, const std::string& to);
enum class TExclusiveRename { Renamed, NameTaken, Unsupported };
// Renames from to to inside the directory only while to is free, the check and the
// rename made in one step. Unsupported, with nothing changed, where the file system
// offers no such step: neither an exclusive rename nor hard links (exFAT through FUSE).
TExclusiveRename RenameExclusiveIn(const TPlacementDirectory& directory, const std::string& from,
                                   const std::string& to);
// Creates a file without a name in the directory, open for reading and writing (Linux's
// O_TMPFILE): it vanishes with its handle, whatever ends the process, until
// LinkUnnamedIn gives it a name. False, with nothing made, where the system or the
// directory's file system has no such files, or no way to name one afterwards.
bool CreateUnnamedIn(const TPlacementDirectory& directory, THandle& handle);
// Gives the unnamed file of handle the name to in the directory only while to is free,
// in one step: Renamed once it holds the name, NameTaken with nothing changed.
TExclusiveRename LinkUnnamedIn(const TPlacementDirectory& directory, THandle handle, const std::string& to);
// Gives the unnamed file of handle a temporary name in the directory that nobody held,
// which name receives.
void LinkUnnamedTemporaryIn(const TPlacementDirectory& directory, THandle handle, std::string& name);
// Creates an empty file under name in the directory unless name is taken (false), and
// never through a link.
bool CreateNewIn(const TPlacementDirectory& directory, const std::string& name);
// Deletes name in the directory; false when there was nothing to delete.
bool RemoveIn(const TPlacementDirectory& directory, const std::string& name) noexcept;

// How the file system of a directory matches names: exactly, ignoring the case of ASCII
// letters alone, or that of other letters too (exFAT, NTFS, a case-folding ext4
// directory), so that "café" and "CAFÉ" are one file there.
enum class TNameCase { Exact, FoldsAscii, FoldsLetters };
// Found by making a file of an unused name in the directory and looking it up in other
// cases; Exact where no file can be made there.
TNameCase NameCaseIn(const std::string& directory);

// Whether two path texts name one file as the file system compares names: byte for byte
// on POSIX systems, ignoring case on Windows.
bool SamePathText(const std::string& a, const std::string& b) noexcept;

// What a path names, links followed.
enum class TPathType { Missing, File, Directory, Other };
TPathType PathType(const std::string& path) noexcept;

// The system's own description of an error code ("Input/output error").
std::string SystemErrorText(int code);

}  // namespace quiver::platform
