#include "containers/Platform.h"

#include "containers/Errors.h"
#include "containers/SafePath.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <limits>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace quiver::platform {

namespace {

// The buffer of a copy that the kernel does not make: large enough that the system
// calls cost little next to the bytes, small enough to allocate per copy.
constexpr std::int64_t CopyBufferBytes = 256 * 1024;

std::size_t CopyBufferSize(std::int64_t count)
{
    return static_cast<std::size_t>(std::min(count, CopyBufferBytes));
}

}  // namespace

int CodeFromErrno(int error) noexcept
{
    switch (error) {
    case ENOENT: return ioFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case EINVAL:
    case EISDIR:
    case ELOOP: return ioInvalidFilename;
    case EMFILE:
    case ENFILE: return ioTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY: return ioAccessDenied;
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
    case EFBIG: return ioDiskFull;
    default: return 1000 + error;  // outside the Windows range, so no fixed text is misapplied
    }
}

#ifdef _WIN32

namespace {

std::wstring Wide(const std::string& path)
{
    return std::filesystem::u8path(path).wstring();
}

int CodeFromLastError()
{
    DWORD error = GetLastError();
    switch (error) {
    case ERROR_HANDLE_EOF: return ioReadBeyondEnd;
    case ERROR_DISK_FULL: return ioDiskFull;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: return ioAccessDenied;
    default: return static_cast<int>(error);
    }
}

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
    HANDLE handle = CreateFileW(Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        Fail(path);
    return handle;
}

THandle CreateTruncate(const std::string& path)
{
    HANDLE handle = CreateFileW(Wide(path).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                                nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        Fail(path);
    return handle;
}

THandle OpenReadWrite(const std::string& path)
{
    HANDLE handle = CreateFileW(Wide(path).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        Fail(path);
    return handle;
}

void Close(THandle handle) noexcept
{
    CloseHandle(handle);
}

bool CreateBelow(const std::string& dir, const std::vector<std::string>& components, bool overwrite,
                 THandle& handle)
{
    if (components.empty())
        throw EInOutError(ioInvalidFilename, dir);
    // Directory junctions and symbolic links are reparse points; none is entered or opened.
    std::vector<std::string> walked;
    for (std::size_t i = 0; i < components.size(); ++i) {
        walked.push_back(components[i]);
        std::string path = JoinBelow(dir, walked);
        DWORD attributes = GetFileAttributesW(Wide(path).c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
            throw EQuiverError(path + " is a symbolic link or junction; it is not followed");
        if (i + 1 == components.size())
            break;
        if (attributes == INVALID_FILE_ATTRIBUTES) {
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

std::int64_t Read(THandle handle, void* buffer, std::int64_t count, const std::string& path)
{
    std::int64_t total = 0;
    auto* bytes = static_cast<char*>(buffer);
    while (total < count) {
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

std::int64_t Write(THandle handle, const void* buffer, std::int64_t count, const std::string& path)
{
    std::int64_t total = 0;
    const auto* bytes = static_cast<const char*>(buffer);
    while (total < count) {
        DWORD chunk = static_cast<DWORD>(std::min<std::int64_t>(count - total, 1 << 30));
        DWORD done = 0;
        if (!WriteFile(handle, bytes + total, chunk, &done, nullptr))
            Fail(path);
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
    TPointerKeeper(HANDLE handle, const std::string& path) : FHandle(handle)
    {
        LARGE_INTEGER zero{};
        if (!SetFilePointerEx(handle, zero, &FPosition, FILE_CURRENT))
            Fail(path);
    }
    ~TPointerKeeper() { SetFilePointerEx(FHandle, FPosition, nullptr, FILE_BEGIN); }
    TPointerKeeper(const TPointerKeeper&) = delete;
    TPointerKeeper& operator=(const TPointerKeeper&) = delete;

private:
    HANDLE FHandle;
    LARGE_INTEGER FPosition{};
};

OVERLAPPED At(std::int64_t offset)
{
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    return at;
}

}  // namespace

std::int64_t CopyRangeBuffered(THandle from, std::int64_t fromOffset, THandle to, std::int64_t toOffset,
                               std::int64_t count, const std::string& fromPath, const std::string& toPath)
{
    TPointerKeeper keepFrom(from, fromPath);
    TPointerKeeper keepTo(to, toPath);
    std::vector<char> buffer(CopyBufferSize(count));
    std::int64_t done = 0;
    while (done < count) {
        DWORD chunk = static_cast<DWORD>(std::min<std::int64_t>(count - done, buffer.size()));
        OVERLAPPED readAt = At(fromOffset + done);
        DWORD got = 0;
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

std::int64_t CopyRange(THandle from, std::int64_t fromOffset, THandle to, std::int64_t toOffset,
                       std::int64_t count, const std::string& fromPath, const std::string& toPath)
{
    return CopyRangeBuffered(from, fromOffset, to, toOffset, count, fromPath, toPath);
}

TFileStamp StatFile(const std::string& path) noexcept
{
    TFileStamp stamp;
    HANDLE handle = CreateFileW(Wide(path).c_str(), FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return stamp;
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileInformationByHandle(handle, &info)) {
        stamp.Found = true;
        stamp.Size = (static_cast<std::int64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
        stamp.WriteTimeNs = FileTimeToNs(info.ftLastWriteTime);
        stamp.Device = info.dwVolumeSerialNumber;
        stamp.Identity = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    }
    CloseHandle(handle);
    return stamp;
}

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

bool CreateNewFile(const std::string& path)
{
    HANDLE handle = CreateFileW(Wide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        DWORD error = GetLastError();
        if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS)
            return false;
        Fail(path);
    }
    CloseHandle(handle);
    return true;
}

TLinkResult HardLink(const std::string& existing, const std::string& newPath)
{
    if (CreateHardLinkW(Wide(newPath).c_str(), Wide(existing).c_str(), nullptr))
        return TLinkResult::Linked;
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
    attributes &= FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;
    if (!SetFileAttributesW(Wide(to).c_str(), attributes == 0 ? FILE_ATTRIBUTE_NORMAL : attributes))
        Fail(to);
}

void SyncDirectory(const std::string&)
{
    // MoveFileExW with MOVEFILE_WRITE_THROUGH returns only once the rename is on disk.
}

#else

namespace {

[[noreturn]] void Fail(const std::string& path)
{
    throw EInOutError(CodeFromErrno(errno), path);
}

}  // namespace

THandle OpenRead(const std::string& path)
{
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        Fail(path);
    struct stat info;
    if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        ::close(fd);
        throw EInOutError(ioAccessDenied, path);
    }
    return fd;
}

THandle CreateTruncate(const std::string& path)
{
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        Fail(path);
    return fd;
}

THandle OpenReadWrite(const std::string& path)
{
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        Fail(path);
    return fd;
}

void Close(THandle handle) noexcept
{
    ::close(handle);
}

namespace {

int OpenAt(int dirFd, const std::string& name, int flags)
{
    int fd;
    do {
        fd = ::openat(dirFd, name.c_str(), flags, 0666);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

class TFdCloser {
public:
    explicit TFdCloser(int fd) : Fd(fd) {}
    ~TFdCloser() { ::close(Fd); }
    TFdCloser(const TFdCloser&) = delete;
    TFdCloser& operator=(const TFdCloser&) = delete;
    int Fd;
};

[[noreturn]] void FailBelow(int dirFd, const std::string& name, const std::string& path, int error)
{
    // O_NOFOLLOW reports a link as ELOOP, or as ENOTDIR with O_DIRECTORY: say what it is.
    struct stat info;
    if ((error == ELOOP || error == ENOTDIR) && ::fstatat(dirFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISLNK(info.st_mode))
            throw EQuiverError(path + " is a symbolic link; it is not followed");
        if (error == ENOTDIR)
            throw EQuiverError(path + " is a file, not a directory");
    }
    throw EInOutError(CodeFromErrno(error), path);
}

}  // namespace

bool CreateBelow(const std::string& dir, const std::vector<std::string>& components, bool overwrite,
                 THandle& handle)
{
    if (components.empty())
        throw EInOutError(ioInvalidFilename, dir);
    TFdCloser current(OpenAt(AT_FDCWD, dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (current.Fd < 0)
        Fail(dir);
    // Each step is taken relative to the directory already opened, so a link swapped in
    // meanwhile cannot redirect the walk.
    std::vector<std::string> walked;
    for (std::size_t i = 0; i + 1 < components.size(); ++i) {
        walked.push_back(components[i]);
        if (::mkdirat(current.Fd, components[i].c_str(), 0777) != 0 && errno != EEXIST) {
            int error = errno;
            FailBelow(current.Fd, components[i], JoinBelow(dir, walked), error);
        }
        int next = OpenAt(current.Fd, components[i], O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0) {
            int error = errno;
            FailBelow(current.Fd, components[i], JoinBelow(dir, walked), error);
        }
        ::close(current.Fd);
        current.Fd = next;
    }
    int flags = O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | (overwrite ? O_TRUNC : O_EXCL);
    int fd = OpenAt(current.Fd, components.back(), flags);
    if (fd < 0) {
        int error = errno;
        if (!overwrite && error == EEXIST)
            return false;
        FailBelow(current.Fd, components.back(), JoinBelow(dir, components), error);
    }
    handle = fd;
    return true;
}

std::int64_t Read(THandle handle, void* buffer, std::int64_t count, const std::string& path)
{
    std::int64_t total = 0;
    auto* bytes = static_cast<char*>(buffer);
    while (total < count) {
        ssize_t done = ::read(handle, bytes + total, static_cast<size_t>(count - total));
        if (done < 0) {
            if (errno == EINTR)
                continue;
            Fail(path);
        }
        if (done == 0)
            break;
        total += done;
    }
    return total;
}

std::int64_t Write(THandle handle, const void* buffer, std::int64_t count, const std::string& path)
{
    std::int64_t total = 0;
    const auto* bytes = static_cast<const char*>(buffer);
    while (total < count) {
        ssize_t done = ::write(handle, bytes + total, static_cast<size_t>(count - total));
        if (done < 0) {
            if (errno == EINTR)
                continue;
            Fail(path);
        }
        if (done == 0)
            throw EInOutError(ioDiskFull, path);
        total += done;
    }
    return total;
}

void Seek(THandle handle, std::int64_t position, const std::string& path)
{
    if (position < 0)
        throw EInOutError(ioNegativeSeek, path);
    if (::lseek(handle, static_cast<off_t>(position), SEEK_SET) < 0)
        Fail(path);
}

std::int64_t Tell(THandle handle, const std::string& path)
{
    off_t position = ::lseek(handle, 0, SEEK_CUR);
    if (position < 0)
        Fail(path);
    return position;
}

std::int64_t Size(THandle handle, const std::string& path)
{
    struct stat info;
    if (::fstat(handle, &info) != 0)
        Fail(path);
    return info.st_size;
}

void Sync(THandle handle, const std::string& path)
{
    if (::fsync(handle) != 0)
        Fail(path);
}

void StartWriteback(THandle handle, std::int64_t offset, std::int64_t count) noexcept
{
#ifdef __linux__
    (void)::sync_file_range(handle, offset, count, SYNC_FILE_RANGE_WRITE);
#else
    (void)handle;
    (void)offset;
    (void)count;
#endif
}

std::int64_t CopyRangeBuffered(THandle from, std::int64_t fromOffset, THandle to, std::int64_t toOffset,
                               std::int64_t count, const std::string& fromPath, const std::string& toPath)
{
    std::vector<char> buffer(CopyBufferSize(count));
    std::int64_t done = 0;
    while (done < count) {
        auto chunk = static_cast<std::size_t>(std::min<std::int64_t>(count - done, CopyBufferBytes));
        ssize_t got = ::pread(from, buffer.data(), chunk, static_cast<off_t>(fromOffset + done));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            Fail(fromPath);
        }
        if (got == 0)
            break;
        for (ssize_t written = 0; written < got;) {
            ssize_t put = ::pwrite(to, buffer.data() + written, static_cast<std::size_t>(got - written),
                                   static_cast<off_t>(toOffset + done + written));
            if (put < 0) {
                if (errno == EINTR)
                    continue;
                Fail(toPath);
            }
            if (put == 0)
                throw EInOutError(ioDiskFull, toPath);
            written += put;
        }
        done += got;
    }
    return done;
}

std::int64_t CopyRange(THandle from, std::int64_t fromOffset, THandle to, std::int64_t toOffset,
                       std::int64_t count, const std::string& fromPath, const std::string& toPath)
{
    std::int64_t done = 0;
#ifdef __linux__
    // The kernel caps one call near 2 GB; smaller calls also let a signal in between.
    constexpr std::int64_t MostPerCall = std::int64_t{1} << 30;
    while (done < count) {
        off64_t in = fromOffset + done;
        off64_t out = toOffset + done;
        ssize_t copied = ::copy_file_range(from, &in, to, &out,
                                           static_cast<std::size_t>(std::min(count - done, MostPerCall)), 0);
        if (copied > 0) {
            done += copied;
            continue;
        }
        if (copied < 0 && errno == EINTR)
            continue;
        if (copied < 0 && (errno == ENOSPC || errno == EDQUOT || errno == EFBIG))
            Fail(toPath);
        // Any other answer goes on through the buffer. A refusal (ENOSYS, EXDEV, EINVAL,
        // EOPNOTSUPP) says nothing about the files; 0 is the end of a regular file, but
        // some file systems answer 0 for files they will not copy; and a real fault shows
        // again at the read or the write that meets it, which knows its file.
        break;
    }
#endif
    if (done == count)
        return done;
    return done + CopyRangeBuffered(from, fromOffset + done, to, toOffset + done, count - done, fromPath, toPath);
}

TFileStamp StatFile(const std::string& path) noexcept
{
    TFileStamp stamp;
    struct stat info;
    if (::stat(path.c_str(), &info) != 0)
        return stamp;
    stamp.Found = true;
    stamp.Size = info.st_size;
    stamp.WriteTimeNs = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    stamp.Device = info.st_dev;
    stamp.Identity = info.st_ino;
    return stamp;
}

bool FileExists(const std::string& path) noexcept
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

bool IsDirectory(const std::string& path) noexcept
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool CreateNewFile(const std::string& path)
{
    int fd;
    do {
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        if (errno == EEXIST)
            return false;
        Fail(path);
    }
    ::close(fd);
    return true;
}

TLinkResult HardLink(const std::string& existing, const std::string& newPath)
{
    if (::link(existing.c_str(), newPath.c_str()) == 0)
        return TLinkResult::Linked;
    switch (errno) {
    case EEXIST: return TLinkResult::NameTaken;
    case EPERM:  // FAT and the like; also Linux's protected_hardlinks for another's file
    case ENOTSUP:
#if defined(EOPNOTSUPP) && EOPNOTSUPP != ENOTSUP
    case EOPNOTSUPP:
#endif
    case EMLINK:
    case ENOSYS:
    case EXDEV: return TLinkResult::NotSupported;
    default: Fail(newPath);
    }
}

void RenameReplacing(const std::string& from, const std::string& to)
{
    if (::rename(from.c_str(), to.c_str()) != 0)
        Fail(to);
}

bool RemoveFile(const std::string& path) noexcept
{
    return ::unlink(path.c_str()) == 0;
}

void CopyPermissions(const std::string& from, const std::string& to)
{
    struct stat source;
    if (::stat(from.c_str(), &source) != 0)
        Fail(from);
    struct stat target;
    if (::stat(to.c_str(), &target) != 0)
        Fail(to);
    // Only a privileged process may give a file away; for others the owner stays theirs.
    // The owner goes first because changing it clears the set-id bits.
    if (source.st_uid != target.st_uid || source.st_gid != target.st_gid)
        (void)::chown(to.c_str(), source.st_uid, source.st_gid);
    if (::chmod(to.c_str(), source.st_mode & 07777) != 0)
        Fail(to);
}

void SyncDirectory(const std::string& directory)
{
    int fd;
    do {
        fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        Fail(directory);
    int result = ::fsync(fd);
    int error = errno;
    ::close(fd);
    if (result != 0 && error != EINVAL && error != ENOTSUP && error != EROFS)
        throw EInOutError(CodeFromErrno(error), directory);
}

#endif

bool IsSymbolicLink(const std::string& path) noexcept
{
    std::error_code error;
    return std::filesystem::is_symlink(std::filesystem::path(path), error);
}

std::string ResolveLinks(const std::string& path)
{
    if (!IsSymbolicLink(path))
        return path;
    std::error_code error;
    std::filesystem::path target = std::filesystem::canonical(std::filesystem::path(path), error);
    if (error)
        throw EInOutError(ioFileNotFound, path);
    return target.string();
}

}  // namespace quiver::platform
