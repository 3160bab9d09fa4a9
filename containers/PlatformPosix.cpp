#include "containers/Platform.h"

#include "containers/Errors.h"
#include "containers/SafePath.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <random>

#include <fcntl.h>
#include <pthread.h>
#include <stdio.h>  // renameat2 and RENAME_NOREPLACE, where the C library has them
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/syscall.h>
#endif

namespace quiver::platform {

namespace {

[[noreturn]] void Fail(const std::string& path)
{
    throw EInOutError(CodeFromErrno(errno), path);
}

// Makes the file with the access mode given (less the umask); false when the name is taken.
bool CreateExclusive(const std::string& path, mode_t mode)
{
    int fd;
    do {
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        if (errno == EEXIST)
            return false;
        Fail(path);
    }
    ::close(fd);
    return true;
}

}  // namespace

THandle OpenRead(const std::string& path)
{
    // Opening a FIFO would wait for a writer that may never come: the open does not
    // wait, and anything but a file is refused before it is read.
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        Fail(path);
    struct stat info;
    if (::fstat(fd, &info) == 0 && !S_ISREG(info.st_mode)) {
        ::close(fd);
        if (S_ISDIR(info.st_mode))
            throw EInOutError(ioAccessDenied, path);
        throw EQuiverError(path + " is not a regular file");
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

THandle OpenReadShared(const std::string& path)
{
    return OpenRead(path);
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

bool CreateBelow(const std::string& dir, const std::vector<std::string>& components, bool overwrite, THandle& handle)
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
    std::vector<char> buffer(static_cast<std::size_t>(std::min(count, CopyBufferBytes)));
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

std::int64_t CopyRange(THandle from, std::int64_t fromOffset, THandle to, std::int64_t toOffset, std::int64_t count,
                       const std::string& fromPath, const std::string& toPath)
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
    stamp.ChangeTimeNs = static_cast<std::int64_t>(info.st_ctim.tv_sec) * 1000000000 + info.st_ctim.tv_nsec;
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
    return CreateExclusive(path, 0666);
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
    // Owner and group are set apart: only a privileged process may give a file away, but
    // any member of the old file's group may give it that group, and a refused owner must
    // not cost the group its access. Both go before the mode, since a change of either
    // clears the set-id bits.
    if (source.st_gid != target.st_gid && ::chown(to.c_str(), static_cast<uid_t>(-1), source.st_gid) == 0)
        target.st_gid = source.st_gid;
    if (source.st_uid != target.st_uid && ::chown(to.c_str(), source.st_uid, static_cast<gid_t>(-1)) == 0)
        target.st_uid = source.st_uid;
    // A set-id bit on a file of another owner or group would lend that one's rights to
    // whoever runs it.
    mode_t mode = source.st_mode & 07777;
    if (target.st_uid != source.st_uid)
        mode &= ~static_cast<mode_t>(S_ISUID);
    if (target.st_gid != source.st_gid)
        mode &= ~static_cast<mode_t>(S_ISGID);
    if (::chmod(to.c_str(), mode) != 0)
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

// The safety of edits.

bool TryLockFile(const std::string& path, bool create, THandle& handle)
{
    int fd;
    do {
        fd = ::open(path.c_str(), create ? O_RDWR | O_CREAT | O_CLOEXEC : O_RDONLY | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    // Another user's lock file may be closed to writing; a lock needs no more than reading.
    // Where there is none, it is the directory that refused, and that is what to tell.
    if (fd < 0 && create && errno == EACCES) {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0 && errno == ENOENT)
            errno = EACCES;
    }
    if (fd < 0)
        Fail(path);
    int result;
    do {
        result = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK)
            return false;
        throw EInOutError(CodeFromErrno(error), path);
    }
    handle = fd;
    return true;
}

bool IsFileAt(THandle handle, const std::string& path) noexcept
{
    struct stat open;
    struct stat named;
    return ::fstat(handle, &open) == 0 && ::stat(path.c_str(), &named) == 0 && open.st_dev == named.st_dev &&
           open.st_ino == named.st_ino;
}

bool IsReadOnly(const std::string& path) noexcept
{
    struct stat info;
    if (::stat(path.c_str(), &info) != 0)
        return false;
    // The bits are asked first: they bind the superuser too, who may write anything.
    if ((info.st_mode & 0222) == 0)
        return true;
    return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0 && (errno == EACCES || errno == EROFS);
}

bool MayLinkBeside(const std::string& path) noexcept
{
    struct stat file;
    struct stat directory;
    std::filesystem::path parent = std::filesystem::path(path).parent_path();
    if (::stat(path.c_str(), &file) != 0 || ::stat(parent.empty() ? "." : parent.c_str(), &directory) != 0)
        return true;
    uid_t self = ::geteuid();
    return !(directory.st_mode & S_ISVTX) || self == 0 || file.st_uid == self || directory.st_uid == self;
}

bool CreatePrivateFile(const std::string& path)
{
    return CreateExclusive(path, 0600);
}

void GiveDefaultPermissions(const std::string& path)
{
    mode_t mask = ::umask(0);
    ::umask(mask);
    if (::chmod(path.c_str(), 0666 & ~mask) != 0)
        Fail(path);
}

namespace {

// The files a signal removes. A handler may only read what it finds complete, so a
// place is claimed, filled and only then armed; the handler reads armed places alone.
enum : int { slotFree, slotFilling, slotArmed };
struct TSignalSlot {
    std::atomic<int> State{slotFree};
    char Path[4096];
};
constexpr int SignalSlots = 16;
TSignalSlot signalSlots[SignalSlots];

constexpr int CaughtSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
struct sigaction previousActions[std::size(CaughtSignals)];

// The flag the first interrupt sets, once CancelOnInterrupt is called.
std::atomic<std::atomic<bool>*> interruptFlag{nullptr};

// The holds of all threads. A thread blocks the signals while it holds, but the system
// may hand one to another thread, whose handler then waits for the holds to end.
std::atomic<int> signalHolds{0};
thread_local int threadHolds = 0;
thread_local sigset_t maskBeforeHold;

extern "C" void RemoveFilesOnSignal(int number)
{
    if (number == SIGINT) {
        std::atomic<bool>* flag = interruptFlag.load();
        if (flag != nullptr && !flag->exchange(true))
            return;
    }
    while (signalHolds.load() > 0) {
        struct timespec pause = {0, 1000000};
        ::nanosleep(&pause, nullptr);
    }
    for (TSignalSlot& slot : signalSlots)
        if (slot.State.load() == slotArmed)
            ::unlink(slot.Path);
    // The signal then takes its course: the handler that was there before, or the default.
    for (std::size_t i = 0; i < std::size(CaughtSignals); ++i)
        if (CaughtSignals[i] == number)
            ::sigaction(number, &previousActions[i], nullptr);
    ::raise(number);
}

void CatchSignals() noexcept
{
    for (std::size_t i = 0; i < std::size(CaughtSignals); ++i) {
        struct sigaction current;
        if (::sigaction(CaughtSignals[i], nullptr, &current) != 0)
            continue;
        // An ignored signal ends nothing (nohup), and ours is in place already.
        if (!(current.sa_flags & SA_SIGINFO) &&
            (current.sa_handler == SIG_IGN || current.sa_handler == RemoveFilesOnSignal))
            continue;
        struct sigaction ours {};
        ours.sa_handler = RemoveFilesOnSignal;
        sigemptyset(&ours.sa_mask);
        ours.sa_flags = SA_RESTART;
        previousActions[i] = current;
        ::sigaction(CaughtSignals[i], &ours, nullptr);
    }
}

}  // namespace

int RemoveOnSignal(const std::string& path) noexcept
{
    if (path.size() >= sizeof(TSignalSlot::Path))
        return -1;
    for (int i = 0; i < SignalSlots; ++i) {
        int expected = slotFree;
        if (!signalSlots[i].State.compare_exchange_strong(expected, slotFilling))
            continue;
        std::memcpy(signalSlots[i].Path, path.c_str(), path.size() + 1);
        signalSlots[i].State.store(slotArmed);
        CatchSignals();
        return i;
    }
    return -1;
}

void KeepOnSignal(int ticket) noexcept
{
    if (ticket >= 0 && ticket < SignalSlots)
        signalSlots[ticket].State.store(slotFree);
}

void CancelOnInterrupt(std::atomic<bool>& flag) noexcept
{
    interruptFlag.store(&flag);
    CatchSignals();
}

TSignalHold::TSignalHold() noexcept
{
    if (threadHolds++ == 0) {
        sigset_t caught;
        sigemptyset(&caught);
        for (int number : CaughtSignals)
            sigaddset(&caught, number);
        ::pthread_sigmask(SIG_BLOCK, &caught, &maskBeforeHold);
    }
    signalHolds.fetch_add(1);
}

TSignalHold::~TSignalHold()
{
    signalHolds.fetch_sub(1);
    if (--threadHolds == 0)
        ::pthread_sigmask(SIG_SETMASK, &maskBeforeHold, nullptr);
}

}  // namespace quiver::platform

namespace quiver::platform {

TPlacementDirectory OpenDirectoryBelow(const std::string& dir, const std::vector<std::string>& components)
{
    TFdCloser current(OpenAt(AT_FDCWD, dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (current.Fd < 0)
        Fail(dir);
    std::vector<std::string> walked;
    bool made = false;
    for (const std::string& component : components) {
        walked.push_back(component);
        made = ::mkdirat(current.Fd, component.c_str(), 0777) == 0;
        if (!made && errno != EEXIST) {
            int error = errno;
            FailBelow(current.Fd, component, JoinBelow(dir, walked), error);
        }
        int next = OpenAt(current.Fd, component, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0) {
            int error = errno;
            FailBelow(current.Fd, component, JoinBelow(dir, walked), error);
        }
        ::close(current.Fd);
        current.Fd = next;
    }
    TPlacementDirectory directory{current.Fd, JoinBelow(dir, components), made};
    current.Fd = -1;
    return directory;
}

void CloseDirectory(TPlacementDirectory& directory) noexcept
{
    if (directory.Handle >= 0)
        ::close(directory.Handle);
    directory.Handle = -1;
}

TNameHolder NameHolderIn(const TPlacementDirectory& directory, const std::string& name)
{
    struct stat info;
    if (::fstatat(directory.Handle, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT)
            return TNameHolder::Nothing;
        Fail(JoinBelow(directory.Path, {name}));
    }
    if (S_ISREG(info.st_mode))
        return TNameHolder::File;
    if (S_ISDIR(info.st_mode))
        return TNameHolder::Directory;
    if (S_ISLNK(info.st_mode))
        return TNameHolder::Link;
    return TNameHolder::Other;
}

namespace {

// ".quiver-" and twelve random digits: a name for a file of our own that nobody holds.
std::string RandomName()
{
    // One per thread: temporary names are made by jobs and the window at once.
    static thread_local std::mt19937_64 generator{std::random_device{}()};
    static constexpr char digits[] = "0123456789abcdef";
    std::uint64_t value = generator();
    std::string name = ".quiver-";
    for (int i = 0; i < 12; ++i, value >>= 4)
        name += digits[value & 15];
    return name;
}

}  // namespace

THandle CreateTemporaryIn(const TPlacementDirectory& directory, std::string& name)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string candidate = RandomName() + ".part";
        int fd = OpenAt(directory.Handle, candidate, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0) {
            name = std::move(candidate);
            return fd;
        }
        if (errno != EEXIST)
            Fail(JoinBelow(directory.Path, {candidate}));
    }
    throw EInOutError(CodeFromErrno(EEXIST), directory.Path);
}

void RenameIn(const TPlacementDirectory& directory, const std::string& from, const std::string& to)
{
    if (::renameat(directory.Handle, from.c_str(), directory.Handle, to.c_str()) != 0)
        Fail(JoinBelow(directory.Path, {to}));
}

namespace {

// A rename that fails with EEXIST rather than replace anything; ENOSYS where there is none.
int RenameNoReplaceAt(int fd, const char* from, const char* to)
{
#if defined(RENAME_NOREPLACE)
    return ::renameat2(fd, from, fd, to, RENAME_NOREPLACE);
#elif defined(__linux__) && defined(SYS_renameat2)
    // A C library without the wrapper (glibc before 2.28, others): the kernel has the call
    // since 3.15, and 1 is its flag for refusing to replace.
    return static_cast<int>(::syscall(SYS_renameat2, fd, from, fd, to, 1u));
#else
    (void)fd;
    (void)from;
    (void)to;
    errno = ENOSYS;
    return -1;
#endif
}

}  // namespace

TExclusiveRename RenameExclusiveIn(const TPlacementDirectory& directory, const std::string& from, const std::string& to)
{
    int fd = directory.Handle;
    if (RenameNoReplaceAt(fd, from.c_str(), to.c_str()) == 0)
        return TExclusiveRename::Renamed;
    if (errno == EEXIST)
        return TExclusiveRename::NameTaken;
    // File systems that cannot refuse in the rename answer EINVAL (FUSE without its
    // second rename, exFAT among them; NFS) or that the flag is not supported.
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP && errno != EOPNOTSUPP)
        Fail(JoinBelow(directory.Path, {to}));
    // Without an exclusive rename, a second name made by a link is just as exclusive.
    if (::linkat(fd, from.c_str(), fd, to.c_str(), 0) == 0) {
        ::unlinkat(fd, from.c_str(), 0);
        return TExclusiveRename::Renamed;
    }
    if (errno == EEXIST)
        return TExclusiveRename::NameTaken;
    if (errno != EPERM && errno != ENOTSUP && errno != EOPNOTSUPP && errno != EMLINK && errno != ENOSYS)
        Fail(JoinBelow(directory.Path, {to}));
    return TExclusiveRename::Unsupported;
}

namespace {

// linkat through the handle's entry in /proc names an unnamed file without the
// privilege that AT_EMPTY_PATH asks for; without /proc no unnamed file is made.
bool HaveProcFds() noexcept
{
    static const bool have = ::access("/proc/self/fd", X_OK) == 0;
    return have;
}

int LinkHandleAt(int handle, int dirFd, const std::string& to)
{
    char source[64];
    std::snprintf(source, sizeof source, "/proc/self/fd/%d", handle);
    return ::linkat(AT_FDCWD, source, dirFd, to.c_str(), AT_SYMLINK_FOLLOW);
}

}  // namespace

bool CreateUnnamedIn(const TPlacementDirectory& directory, THandle& handle)
{
#ifdef O_TMPFILE
    if (!HaveProcFds())
        return false;
    int fd = OpenAt(directory.Handle, ".", O_RDWR | O_TMPFILE | O_CLOEXEC);
    if (fd >= 0) {
        handle = fd;
        return true;
    }
    // Kernels and file systems without unnamed files answer these; any other error is
    // one that creating a named file would meet as well.
    if (errno == EOPNOTSUPP || errno == ENOTSUP || errno == EISDIR || errno == ENOENT || errno == EINVAL ||
        errno == ENOSYS)
        return false;
    Fail(directory.Path);
#else
    (void)directory;
    (void)handle;
    return false;
#endif
}

TExclusiveRename LinkUnnamedIn(const TPlacementDirectory& directory, THandle handle, const std::string& to)
{
    if (LinkHandleAt(handle, directory.Handle, to) == 0)
        return TExclusiveRename::Renamed;
    if (errno == EEXIST)
        return TExclusiveRename::NameTaken;
    Fail(JoinBelow(directory.Path, {to}));
}

void LinkUnnamedTemporaryIn(const TPlacementDirectory& directory, THandle handle, std::string& name)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string candidate = RandomName() + ".part";
        if (LinkUnnamedIn(directory, handle, candidate) == TExclusiveRename::Renamed) {
            name = std::move(candidate);
            return;
        }
    }
    throw EInOutError(CodeFromErrno(EEXIST), directory.Path);
}

bool CreateNewIn(const TPlacementDirectory& directory, const std::string& name)
{
    int fd = OpenAt(directory.Handle, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        if (errno == EEXIST)
            return false;
        Fail(JoinBelow(directory.Path, {name}));
    }
    ::close(fd);
    return true;
}

bool RemoveIn(const TPlacementDirectory& directory, const std::string& name) noexcept
{
    return ::unlinkat(directory.Handle, name.c_str(), 0) == 0;
}

TNameCase NameCaseIn(const std::string& directory)
{
    TFdCloser dir(OpenAt(AT_FDCWD, directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.Fd < 0)
        return TNameCase::Exact;
    // An ASCII letter and "é" in UTF-8, as names are written here; FAT as Linux mounts
    // it folds the first alone, exFAT both.
    const std::string stem = RandomName() + "-";
    const std::string name = stem + "q\xC3\xA9";
    int fd = OpenAt(dir.Fd, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return TNameCase::Exact;
    ::close(fd);
    struct stat info;
    bool ascii = ::fstatat(dir.Fd, (stem + "Q\xC3\xA9").c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
    bool letters = ::fstatat(dir.Fd, (stem + "q\xC3\x89").c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
    ::unlinkat(dir.Fd, name.c_str(), 0);
    return letters ? TNameCase::FoldsLetters : ascii ? TNameCase::FoldsAscii : TNameCase::Exact;
}

bool SamePathText(const std::string& a, const std::string& b) noexcept
{
    return a == b;
}

TPathType PathType(const std::string& path) noexcept
{
    struct stat info;
    if (::stat(path.c_str(), &info) != 0)
        return TPathType::Missing;
    if (S_ISREG(info.st_mode))
        return TPathType::File;
    if (S_ISDIR(info.st_mode))
        return TPathType::Directory;
    return TPathType::Other;
}

std::string SystemErrorText(int code)
{
    // Codes from 1000 up carry an errno value (CodeFromErrno); those below are in the
    // Windows numbering, which the system here has no words for.
    return code >= 1000 ? std::strerror(code - 1000) : std::string();
}

}  // namespace quiver::platform
