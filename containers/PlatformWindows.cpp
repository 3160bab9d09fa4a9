/*
 * Puts the file operations of the containers on top of the Win32 calls: opening, copying,
 * renaming, locking, placing files below a directory, and cleaning up when the console is
 * interrupted. Paths arrive as UTF-8 and pass through Wide before a system call. Failures mostly
 * end in Fail, which turns the thread's last error into an EInOutError, while outcomes a caller
 * can act on, such as a taken name, come back as a result. Opened handles belong to the caller.
 * Interrupt cleanup is shared state: a fixed table of slots, a count of holds and an optional
 * cancel flag, read by one console handler.
 */
#include "containers/Platform.h"

#include "containers/Errors.h"
#include "containers/SafePath.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <random>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace quiver::platform {

namespace {

std::wstring Wide(const std::string& path)
{
    return std::filesystem::u8path(path).wstring();
}

// Maps the errors that have an io code of their own and passes the rest through as the Windows
// number, which SystemErrorText can turn into words: access denied stays 5.
int CodeFromLastError()
{
    DWORD error = GetLastError();
    switch (error) {
    case ERROR_HANDLE_EOF: return ioReadBeyondEnd;
    case ERROR_DISK_FULL: return ioDiskFull;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: return ioInUse;
    default: return static_cast<int>(error);
    }
}

// Reads the thread's last error, so nothing that may change that error can stand between the
// failed call and this one. A caller that must clean up first saves the error and sets it again,
// as TryLockFile does.
[[noreturn]] void Fail(const std::string& path)
{
    throw EInOutError(CodeFromLastError(), path);
}

std::int64_t FileTimeToNs(const FILETIME& time)
{
    ULARGE_INTEGER value;
    value.LowPart = time.dwLowDateTime;
    value.HighPart = time.dwHighDateTime;
    return static_cast<std::int64_t>(value.QuadPart) * 100;
}

}  // namespace

THandle OpenRead(const std::string& path)
{
    // Sharing reads alone keeps the content still while the handle is open: others cannot open the
    // file to write, delete or rename it, and if someone already has it open for writing, this
    // fails with ioInUse.
    HANDLE handle = CreateFileW(Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        Fail(path);
    return handle;
}

THandle OpenReadShared(const std::string& path)
{
    // Full sharing lets this open succeed beside a writer, and lets others change, rename or
    // delete the file meanwhile. A reader must therefore expect the bytes to move under it.
    HANDLE handle = CreateFileW(Wide(path).c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        Fail(path);
    return handle;
}

THandle CreateTruncate(const std::string& path)
{
    // CREATE_ALWAYS empties a file that is already there, so its old content is gone as soon as
    // this succeeds. Read access is asked for too, so what was written can be read back through
    // the same handle.
    HANDLE handle = CreateFileW(Wide(path).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        Fail(path);
    return handle;
}

THandle OpenReadWrite(const std::string& path)
{
    // Unlike CreateTruncate, this keeps the content and fails when the file is missing. It also
    // fails with ioInUse while an OpenRead handle is open, since that one does not share writing.
    HANDLE handle = CreateFileW(Wide(path).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        Fail(path);
    return handle;
}

void Close(THandle handle) noexcept
{
    CloseHandle(handle);
}

// Creates the file named by components below dir, making missing directories on the way. False
// means just one thing, that overwrite is off and the name is taken; handle is then left as it
// was. Other failures throw, and directories made before the failure stay.
bool CreateBelow(const std::string& dir, const std::vector<std::string>& components, bool overwrite, THandle& handle)
{
    if (components.empty())
        throw EInOutError(ioInvalidFilename, dir);
    // Directory junctions and symbolic links are reparse points; none is entered or opened.
    std::vector<std::string> walked;
    for (std::size_t i = 0; i < components.size(); ++i) {
        walked.push_back(components[i]);
        std::string path = JoinBelow(dir, walked);
        // The query reports on a link itself, not on its target, which is what lets the walk see
        // reparse points. It runs for the last component as well, so an existing link under the
        // file's own name is refused too.
        DWORD attributes = GetFileAttributesW(Wide(path).c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
            throw EQuiverError(path + " is a symbolic link or junction; it is not followed");
        // The last component is the file, not a directory to make or enter; it needs just the link
        // check above.
        if (i + 1 == components.size())
            break;
        if (attributes == INVALID_FILE_ATTRIBUTES) {
            // The name may have been made by someone else since the attributes were read, so
            // finding it there is not a failure.
            if (!CreateDirectoryW(Wide(path).c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
                Fail(path);
        } else if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            throw EQuiverError(path + " is a file, not a directory");
        }
    }
    std::string path = JoinBelow(dir, components);
    HANDLE created = CreateFileW(Wide(path).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                 overwrite ? CREATE_ALWAYS : CREATE_NEW,
                                 FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (created == INVALID_HANDLE_VALUE) {
        if (!overwrite && (GetLastError() == ERROR_FILE_EXISTS || GetLastError() == ERROR_ALREADY_EXISTS))
            return false;
        Fail(path);
    }
    handle = created;
    return true;
}

// Returns fewer than count bytes when the file ends first, so callers that need them all must
// compare. A count of zero or less returns 0 without a system call.
std::int64_t Read(THandle handle, void* buffer, std::int64_t count, const std::string& path)
{
    std::int64_t total = 0;
    auto* bytes = static_cast<char*>(buffer);
    while (total < count) {
        // ReadFile takes a 32-bit length, so large requests are split: 2.5 GiB is asked for as 1
        // GiB, 1 GiB and 0.5 GiB. A short read just makes the loop ask again for the remainder.
        DWORD chunk = static_cast<DWORD>(std::min<std::int64_t>(count - total, 1 << 30));
        DWORD done = 0;
        if (!ReadFile(handle, bytes + total, chunk, &done, nullptr))
            Fail(path);
        if (done == 0)
            break;
        total += done;
    }
    return total;
}

// Writes the whole count or throws; there is no short result to check, but part of the data may be
// in the file when it throws.
std::int64_t Write(THandle handle, const void* buffer, std::int64_t count, const std::string& path)
{
    std::int64_t total = 0;
    const auto* bytes = static_cast<const char*>(buffer);
    while (total < count) {
        DWORD chunk = static_cast<DWORD>(std::min<std::int64_t>(count - total, 1 << 30));
        DWORD done = 0;
        if (!WriteFile(handle, bytes + total, chunk, &done, nullptr))
            Fail(path);
        // A write that succeeds without taking a byte would make this loop run forever, so it is
        // reported as a full disk.
        if (done == 0)
            throw EInOutError(ioDiskFull, path);
        total += done;
    }
    return total;
}

void Seek(THandle handle, std::int64_t position, const std::string& path)
{
    LARGE_INTEGER distance;
    distance.QuadPart = position;
    if (!SetFilePointerEx(handle, distance, nullptr, FILE_BEGIN))
        Fail(path);
}

std::int64_t Tell(THandle handle, const std::string& path)
{
    LARGE_INTEGER zero{}, position{};
    // Moving by zero from the current position changes nothing and reports where the pointer
    // stands.
    if (!SetFilePointerEx(handle, zero, &position, FILE_CURRENT))
        Fail(path);
    return position.QuadPart;
}

std::int64_t Size(THandle handle, const std::string& path)
{
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(handle, &size))
        Fail(path);
    return size.QuadPart;
}

void Sync(THandle handle, const std::string& path)
{
    // The call needs a handle with write access; one from OpenRead is refused and ends in Fail.
    if (!FlushFileBuffers(handle))
        Fail(path);
}

void StartWriteback(THandle, std::int64_t, std::int64_t) noexcept
{
    // Windows offers no such hint; the lazy writer starts on its own.
}

namespace {

// Reads and writes at an offset move the file pointer of a synchronous handle; this
// puts it back, as the callers expect it to stay.
class TPointerKeeper {
public:
    // If the position cannot be read this throws, and the destructor then does not run, so a
    // position that was never learned is not restored.
    TPointerKeeper(HANDLE handle, const std::string& path) : FHandle(handle)
    {
        LARGE_INTEGER zero{};
        if (!SetFilePointerEx(handle, zero, &FPosition, FILE_CURRENT))
            Fail(path);
    }
    // A failure to restore goes unreported, because this may run while another exception is on its
    // way out.
    ~TPointerKeeper() { SetFilePointerEx(FHandle, FPosition, nullptr, FILE_BEGIN); }
    TPointerKeeper(const TPointerKeeper&) = delete;
    TPointerKeeper& operator=(const TPointerKeeper&) = delete;

private:
    HANDLE FHandle;
    LARGE_INTEGER FPosition{};
};

// Splits the offset into the two 32-bit halves the structure holds: 5 GiB is 0x140000000, giving
// Offset 0x40000000 and OffsetHigh 1.
OVERLAPPED At(std::int64_t offset)
{
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    return at;
}

}  // namespace

// Copies front to back through one buffer and returns the bytes copied, fewer than count when the
// source ends early. The two keepers restore both file pointers on return and on a throw alike, so
// callers can mix this with Read, Write and Seek.
std::int64_t CopyRangeBuffered(THandle from, std::int64_t fromOffset, THandle to, std::int64_t toOffset,
                               std::int64_t count, const std::string& fromPath, const std::string& toPath)
{
    TPointerKeeper keepFrom(from, fromPath);
    TPointerKeeper keepTo(to, toPath);
    std::vector<char> buffer(static_cast<std::size_t>(std::min(count, CopyBufferBytes)));
    std::int64_t done = 0;
    while (done < count) {
        DWORD chunk = static_cast<DWORD>(std::min(count - done, CopyBufferBytes));
        OVERLAPPED readAt = At(fromOffset + done);
        DWORD got = 0;
        // With an explicit offset, a read at the end of the file fails with ERROR_HANDLE_EOF
        // instead of succeeding with no bytes. That case leaves got at 0 and ends the loop below;
        // Read passes no offset and needs no such exception.
        if (!ReadFile(from, buffer.data(), chunk, &got, &readAt) && GetLastError() != ERROR_HANDLE_EOF)
            Fail(fromPath);
        if (got == 0)
            break;
        OVERLAPPED writeAt = At(toOffset + done);
        DWORD written = 0;
        if (!WriteFile(to, buffer.data(), got, &written, &writeAt))
            Fail(toPath);
        if (written != got)
            throw EInOutError(ioDiskFull, toPath);
        done += got;
    }
    return done;
}

// There is no faster path here: the result and the short count at the end of the source are those
// of CopyRangeBuffered.
std::int64_t CopyRange(THandle from, std::int64_t fromOffset, THandle to, std::int64_t toOffset, std::int64_t count,
                       const std::string& fromPath, const std::string& toPath)
{
    return CopyRangeBuffered(from, fromOffset, to, toOffset, count, fromPath, toPath);
}

// Does not report errors: a file that cannot be opened or queried gives a stamp that is not Found.
// Asking for attributes alone, with full sharing, keeps the query from colliding with others who
// have the file open. FILE_FLAG_BACKUP_SEMANTICS is what allows directories to be opened as well.
TFileStamp StatFile(const std::string& path) noexcept
{
    TFileStamp stamp;
    HANDLE handle = CreateFileW(Wide(path).c_str(), FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return stamp;
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileInformationByHandle(handle, &info)) {
        stamp.Found = true;
        // The size comes in two halves: a high part of 1 and a low part of 0 make 4294967296
        // bytes.
        stamp.Size = (static_cast<std::int64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
        stamp.WriteTimeNs = FileTimeToNs(info.ftLastWriteTime);
        FILE_BASIC_INFO basic;
        if (GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic))
            stamp.ChangeTimeNs = basic.ChangeTime.QuadPart * 100;
        // Volume and file index together tell files apart, whatever their names: two hard links
        // give the same pair, and a file swapped in under the old name gives another.
        stamp.Device = info.dwVolumeSerialNumber;
        stamp.Identity = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    }
    CloseHandle(handle);
    return stamp;
}

// False also covers directories and names whose attributes cannot be read. A symbolic link is
// judged by its own attributes, so a file link whose target is gone still counts as existing.
bool FileExists(const std::string& path) noexcept
{
    DWORD attributes = GetFileAttributesW(Wide(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool IsDirectory(const std::string& path) noexcept
{
    DWORD attributes = GetFileAttributesW(Wide(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

namespace {

// Makes an empty file under a name nobody holds yet; false when the name is taken.
bool CreateExclusive(const std::string& path, DWORD share, DWORD flags)
{
    // CREATE_NEW checks for the name and makes the file in one step, so of two callers racing for
    // a name just one gets true. The handle is closed again below; the empty file stays and holds
    // the name.
    HANDLE handle = CreateFileW(Wide(path).c_str(), GENERIC_WRITE, share, nullptr, CREATE_NEW, flags, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        DWORD error = GetLastError();
        if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS)
            return false;
        Fail(path);
    }
    CloseHandle(handle);
    return true;
}

}  // namespace

bool CreateNewFile(const std::string& path)
{
    return CreateExclusive(path, 0, FILE_ATTRIBUTE_NORMAL);
}

TLinkResult HardLink(const std::string& existing, const std::string& newPath)
{
    // The new name comes first in this call, the reverse of this function's own parameters.
    if (CreateHardLinkW(Wide(newPath).c_str(), Wide(existing).c_str(), nullptr))
        return TLinkResult::Linked;
    // The two results ask for different answers: Exchange tries another name on NameTaken and
    // falls back to a copy on NotSupported. A file that has reached its limit of links belongs to
    // the second group, as another name would not help.
    switch (GetLastError()) {
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS: return TLinkResult::NameTaken;
    case ERROR_NOT_SUPPORTED:
    case ERROR_INVALID_FUNCTION:  // FAT volumes
    case ERROR_TOO_MANY_LINKS: return TLinkResult::NotSupported;
    default: Fail(newPath);
    }
}

void RenameReplacing(const std::string& from, const std::string& to)
{
    // No copying is allowed for, so a move to another volume fails instead of turning into a copy
    // that could stop halfway. The error names the target, not the source.
    if (!MoveFileExW(Wide(from).c_str(), Wide(to).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        Fail(to);
}

bool RemoveFile(const std::string& path) noexcept
{
    return DeleteFileW(Wide(path).c_str()) != 0;
}

void CopyPermissions(const std::string& from, const std::string& to)
{
    // Access rights are inherited from the directory; the attributes are what a file
    // carries of its own. Read-only is left off, or the next exchange could not replace it.
    DWORD attributes = GetFileAttributesW(Wide(from).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        Fail(from);
    // A file that is read-only and archive (0x21) passes on archive alone (0x20). When nothing is
    // left the call below gets FILE_ATTRIBUTE_NORMAL, which is the value for a file with no other
    // attribute and is valid only by itself.
    attributes &= FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;
    if (!SetFileAttributesW(Wide(to).c_str(), attributes == 0 ? FILE_ATTRIBUTE_NORMAL : attributes))
        Fail(to);
}

void SyncDirectory(const std::string&)
{
    // MoveFileExW with MOVEFILE_WRITE_THROUGH returns only once the rename is on disk.
}

// The safety of edits.

namespace {

// Locks on Windows bind reads and writes of the bytes they cover: the lock takes a byte
// far past any container's end, so locking a container itself keeps it readable.
constexpr DWORD LockOffsetHigh = 0x7fffffff;

// Compares what the handles refer to, so two names of one file count as the same. When either
// query fails the answer is false.
bool SameFile(HANDLE a, HANDLE b)
{
    BY_HANDLE_FILE_INFORMATION first;
    BY_HANDLE_FILE_INFORMATION second;
    return GetFileInformationByHandle(a, &first) && GetFileInformationByHandle(b, &second) &&
           first.dwVolumeSerialNumber == second.dwVolumeSerialNumber && first.nFileIndexHigh == second.nFileIndexHigh &&
           first.nFileIndexLow == second.nFileIndexLow;
}

}  // namespace

// Takes the lock without waiting. True hands over a handle that holds the lock until it is closed;
// false means someone else has it, and handle is not touched. With create off, a missing file
// throws.
bool TryLockFile(const std::string& path, bool create, THandle& handle)
{
    // Sharing is wide open on purpose: contenders must be able to open the file to try the lock,
    // so exclusion comes from the byte lock below and not from the open.
    HANDLE file = CreateFileW(Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, create ? OPEN_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        Fail(path);
    OVERLAPPED at{};
    // With the low half left at 0, the one locked byte is at 0x7fffffff00000000. Windows allows
    // locks past the end of a file, so the file does not grow.
    at.OffsetHigh = LockOffsetHigh;
    if (!LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
        // Saved first because CloseHandle may change the last error; it is put back before Fail
        // reads it.
        DWORD error = GetLastError();
        CloseHandle(file);
        if (error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING)
            return false;
        SetLastError(error);
        Fail(path);
    }
    handle = file;
    return true;
}

// Tells whether path still leads to the file behind handle, which stops being so when the file is
// renamed away or replaced after it was opened. A path that cannot be opened gives false.
bool IsFileAt(THandle handle, const std::string& path) noexcept
{
    HANDLE named = CreateFileW(Wide(path).c_str(), FILE_READ_ATTRIBUTES,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    if (named == INVALID_HANDLE_VALUE)
        return false;
    bool same = SameFile(handle, named);
    CloseHandle(named);
    return same;
}

bool IsReadOnly(const std::string& path) noexcept
{
    DWORD attributes = GetFileAttributesW(Wide(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY);
}

bool MayLinkBeside(const std::string&) noexcept
{
    // Who may delete a name is decided by the file's access rights, which a link shares.
    return true;
}

bool CreatePrivateFile(const std::string& path)
{
    // Access rights come from the directory: a file there is no more open than the
    // directory that holds it.
    return CreateNewFile(path);
}

void GiveDefaultPermissions(const std::string& path)
{
    // Setting the normal attribute clears the others, such as hidden and read-only.
    if (!SetFileAttributesW(Wide(path).c_str(), FILE_ATTRIBUTE_NORMAL))
        Fail(path);
}

namespace {

// A slot goes from free to filling when one thread claims it, to armed once its path is complete,
// and back to free. The handler acts on armed slots alone, so it does not read a path that is
// still being written.
enum : int { slotFree, slotFilling, slotArmed };
struct TSignalSlot {
    std::atomic<int> State{slotFree};
    wchar_t Path[32768];
};
constexpr int SignalSlots = 16;
TSignalSlot signalSlots[SignalSlots];
// Shared by RemoveOnSignal and CancelOnInterrupt, so whichever comes first registers the handler
// and the other does not register it twice.
std::atomic<bool> handlerInstalled{false};
// The flag the first interrupt sets, once CancelOnInterrupt is called.
std::atomic<std::atomic<bool>*> interruptFlag{nullptr};

// Runs on a thread of its own when the console is interrupted or closed; the default
// handling that follows ends the process.
// The holds of all threads: the handler's own thread waits for them to end.
std::atomic<int> signalHolds{0};

// With a flag set up, the first Ctrl+C or Ctrl+Break sets it and returns TRUE, and the program
// goes on so that it can stop by itself. A second one finds the flag already true and, like a
// close event or an interrupt without a flag, goes on to delete the armed files.
BOOL WINAPI RemoveFilesOnSignal(DWORD event)
{
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) {
        std::atomic<bool>* flag = interruptFlag.load();
        if (flag != nullptr && !flag->exchange(true))
            return TRUE;
    }
    // A hold marks steps that must not be cut in two, such as making a file and arming its
    // removal. Deleting before the count is back at 0 could miss that file.
    while (signalHolds.load() > 0)
        Sleep(1);
    for (TSignalSlot& slot : signalSlots)
        if (slot.State.load() == slotArmed)
            DeleteFileW(slot.Path);
    // FALSE passes the event on to the next handler, in the end the default one that ends the
    // process.
    return FALSE;
}

}  // namespace

// Returns a ticket for KeepOnSignal, or -1 when the path cannot be converted, is too long, or all
// 16 slots are in use. With -1 the caller's file still works but is not removed on an interrupt.
int RemoveOnSignal(const std::string& path) noexcept
{
    std::wstring wide;
    try {
        wide = Wide(path);
    } catch (...) {
        return -1;
    }
    // Equality is refused too, since the terminating zero needs a place: the longest path taken
    // has 32767 characters.
    if (wide.size() >= sizeof(TSignalSlot::Path) / sizeof(wchar_t))
        return -1;
    for (int i = 0; i < SignalSlots; ++i) {
        int expected = slotFree;
        // Claiming by compare and exchange lets several threads search at once without two of them
        // getting the same slot.
        if (!signalSlots[i].State.compare_exchange_strong(expected, slotFilling))
            continue;
        std::memcpy(signalSlots[i].Path, wide.c_str(), (wide.size() + 1) * sizeof(wchar_t));
        // Must come after the copy: from this store on, the handler may pass the path to
        // DeleteFileW.
        signalSlots[i].State.store(slotArmed);
        if (!handlerInstalled.exchange(true))
            SetConsoleCtrlHandler(RemoveFilesOnSignal, TRUE);
        return i;
    }
    return -1;
}

void KeepOnSignal(int ticket) noexcept
{
    // The range check makes -1 a harmless ticket. A valid ticket may be given back just once,
    // because after that the slot can belong to another file.
    if (ticket >= 0 && ticket < SignalSlots)
        signalSlots[ticket].State.store(slotFree);
}

void CancelOnInterrupt(std::atomic<bool>& flag) noexcept
{
    // The flag is kept by address, so it must outlive any interrupt that may still arrive.
    interruptFlag.store(&flag);
    if (!handlerInstalled.exchange(true))
        SetConsoleCtrlHandler(RemoveFilesOnSignal, TRUE);
}

TSignalHold::TSignalHold() noexcept
{
    // A count instead of a flag, so holds may nest and may overlap between threads; the handler
    // goes on when the last one ends.
    signalHolds.fetch_add(1);
}

TSignalHold::~TSignalHold()
{
    signalHolds.fetch_sub(1);
}

}  // namespace quiver::platform

namespace quiver::platform {

// Works like the walk in CreateBelow, except that the last component is a directory as well and is
// made when missing. The caller ends the result with CloseDirectory; until then the open handle
// keeps the directory in place for the functions that take it.
TPlacementDirectory OpenDirectoryBelow(const std::string& dir, const std::vector<std::string>& components)
{
    // Windows has no creation relative to a directory handle: the walk checks each step
    // for a reparse point, and the handle held open without delete sharing keeps the
    // directory, and so the path to it, from being moved or replaced meanwhile.
    std::vector<std::string> walked;
    for (const std::string& component : components) {
        walked.push_back(component);
        std::string path = JoinBelow(dir, walked);
        DWORD attributes = GetFileAttributesW(Wide(path).c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
            throw EQuiverError(path + " is a symbolic link or junction; it is not followed");
        if (attributes == INVALID_FILE_ATTRIBUTES) {
            if (!CreateDirectoryW(Wide(path).c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
                Fail(path);
        } else if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            throw EQuiverError(path + " is a file, not a directory");
        }
    }
    std::string path = JoinBelow(dir, components);
    // FILE_FLAG_BACKUP_SEMANTICS is required to open a directory at all.
    // FILE_FLAG_OPEN_REPARSE_POINT opens a link as itself, so one put there after the walk is not
    // followed to its target.
    HANDLE handle = CreateFileW(Wide(path).c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        Fail(path);
    return {handle, path, false};
}

void CloseDirectory(TPlacementDirectory& directory) noexcept
{
    if (directory.Handle != nullptr && directory.Handle != INVALID_HANDLE_VALUE)
        CloseHandle(directory.Handle);
    // Clearing the handle makes a second call do nothing, where closing twice could hit a handle
    // the system has since given to something else.
    directory.Handle = nullptr;
}

TNameHolder NameHolderIn(const TPlacementDirectory& directory, const std::string& name)
{
    std::string path = JoinBelow(directory.Path, {name});
    DWORD attributes = GetFileAttributesW(Wide(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        DWORD error = GetLastError();
        // Just these two errors prove that the name is free. Others, such as denied access, throw,
        // so that an unreadable name is not taken for an unused one.
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
            return TNameHolder::Nothing;
        Fail(path);
    }
    // Must come before the directory test: a junction carries both attributes and would otherwise
    // be reported as a plain directory.
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT)
        return TNameHolder::Link;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return TNameHolder::Directory;
    if (attributes & FILE_ATTRIBUTE_DEVICE)
        return TNameHolder::Other;
    return TNameHolder::File;
}

// Makes a temporary file and returns it open for reading and writing. The caller owns the handle
// and the file; name is set on success alone.
THandle CreateTemporaryIn(const TPlacementDirectory& directory, std::string& name)
{
    // One per thread: temporary names are made by jobs and the window at once.
    static thread_local std::mt19937_64 generator{std::random_device{}()};
    static constexpr char digits[] = "0123456789abcdef";
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::uint64_t value = generator();
        std::string candidate = "~quiver-";
        // Uses the low 48 bits, four per digit and lowest first: a value ending in hex 1a3 starts
        // the digits with 3a1.
        for (int i = 0; i < 12; ++i, value >>= 4)
            candidate += digits[value & 15];
        candidate += ".part";
        std::string path = JoinBelow(directory.Path, {candidate});
        HANDLE handle = CreateFileW(Wide(path).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                    CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle != INVALID_HANDLE_VALUE) {
            name = std::move(candidate);
            return handle;
        }
        DWORD error = GetLastError();
        // A taken name is worth another try with a fresh number; another error, such as a
        // directory that may not be written to, would just repeat and ends the search at once.
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS)
            Fail(path);
    }
    throw EInOutError(ERROR_FILE_EXISTS, directory.Path);
}

bool CreateUnnamedIn(const TPlacementDirectory&, THandle&)
{
    // Windows has no file without a name: entries go through a temporary name instead.
    return false;
}

TExclusiveRename LinkUnnamedIn(const TPlacementDirectory&, THandle, const std::string&)
{
    return TExclusiveRename::Unsupported;
}

// Throws instead of returning a result, as it has no way to report that unnamed files are
// unsupported; callers are expected to have seen false from CreateUnnamedIn.
void LinkUnnamedTemporaryIn(const TPlacementDirectory& directory, THandle, std::string&)
{
    throw EInOutError(ERROR_NOT_SUPPORTED, directory.Path);
}

void RenameIn(const TPlacementDirectory& directory, const std::string& from, const std::string& to)
{
    std::string target = JoinBelow(directory.Path, {to});
    if (!MoveFileExW(Wide(JoinBelow(directory.Path, {from})).c_str(), Wide(target).c_str(),
                     MOVEFILE_WRITE_THROUGH | MOVEFILE_REPLACE_EXISTING))
        Fail(target);
}

TExclusiveRename RenameExclusiveIn(const TPlacementDirectory& directory, const std::string& from, const std::string& to)
{
    // A move that may not replace is exclusive on every Windows file system.
    std::string target = JoinBelow(directory.Path, {to});
    // Leaving out MOVEFILE_REPLACE_EXISTING is the whole difference from RenameIn: the system
    // refuses a taken name within the move itself, with no gap between a check and the rename.
    if (MoveFileExW(Wide(JoinBelow(directory.Path, {from})).c_str(), Wide(target).c_str(), MOVEFILE_WRITE_THROUGH))
        return TExclusiveRename::Renamed;
    DWORD error = GetLastError();
    if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS)
        return TExclusiveRename::NameTaken;
    Fail(target);
}

bool CreateNewIn(const TPlacementDirectory& directory, const std::string& name)
{
    return CreateExclusive(JoinBelow(directory.Path, {name}), FILE_SHARE_READ,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT);
}

bool RemoveIn(const TPlacementDirectory& directory, const std::string& name) noexcept
{
    return DeleteFileW(Wide(JoinBelow(directory.Path, {name})).c_str()) != 0;
}

TNameCase NameCaseIn(const std::string& directory)
{
    // NTFS ignores case, but a directory can be made to match names exactly (for WSL).
    static thread_local std::mt19937_64 generator{std::random_device{}()};
    // The random stem keeps a file that is already there from answering for the probe.
    const std::string stem = JoinBelow(directory, {"~quiver-" + std::to_string(generator()) + "-"});
    // Makes a probe whose name ends in a small q and a small e with acute, then asks for it with
    // one letter at a time in upper case. FILE_FLAG_DELETE_ON_CLOSE removes the probe when its
    // handle is closed, so that must wait until both questions are answered.
    HANDLE handle = CreateFileW(Wide(stem + "q\xC3\xA9").c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                nullptr, CREATE_NEW, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    // Where no probe can be made, names are taken as exact.
    if (handle == INVALID_HANDLE_VALUE)
        return TNameCase::Exact;
    bool ascii = GetFileAttributesW(Wide(stem + "Q\xC3\xA9").c_str()) != INVALID_FILE_ATTRIBUTES;
    bool letters = GetFileAttributesW(Wide(stem + "q\xC3\x89").c_str()) != INVALID_FILE_ATTRIBUTES;
    CloseHandle(handle);
    // The accented letter is the stronger sign and is judged first: if both spellings are found
    // the answer is FoldsLetters, if just the capital Q is found it is FoldsAscii.
    return letters ? TNameCase::FoldsLetters : ascii ? TNameCase::FoldsAscii : TNameCase::Exact;
}

// Compares the texts ignoring case, without a look at the disk: links are not resolved, and a
// slash and a backslash count as different.
bool SamePathText(const std::string& a, const std::string& b) noexcept
{
    std::wstring wideA = Wide(a);
    std::wstring wideB = Wide(b);
    return CompareStringOrdinal(wideA.c_str(), static_cast<int>(wideA.size()), wideB.c_str(),
                                static_cast<int>(wideB.size()), TRUE) == CSTR_EQUAL;
}

// Links get no type of their own here, unlike in NameHolderIn: a junction is reported as a
// directory. Missing also covers names whose attributes cannot be read.
TPathType PathType(const std::string& path) noexcept
{
    DWORD attributes = GetFileAttributesW(Wide(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return TPathType::Missing;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return TPathType::Directory;
    if (attributes & FILE_ATTRIBUTE_DEVICE)
        return TPathType::Other;
    return TPathType::File;
}

std::string SystemErrorText(int code)
{
    char* text = nullptr;
    DWORD length =
        FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<char*>(&text), 0, nullptr);
    // Copied before the buffer is freed. For a code the system does not know, text stays null and
    // length is 0, so the result is an empty string.
    std::string description(text != nullptr ? text : "", length);
    LocalFree(text);
    // The system ends its texts with a full stop and a line break.
    while (!description.empty() && (description.back() == '\n' || description.back() == '\r' ||
                                    description.back() == ' ' || description.back() == '.'))
        description.pop_back();
    return description;
}

}  // namespace quiver::platform
