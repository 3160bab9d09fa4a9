#include "containers/EditLock.h"

#include "containers/Errors.h"
#include "containers/Paths.h"

#include <algorithm>
#include <vector>

#include <filesystem>
#include <random>
#include <thread>

namespace quiver {

namespace {

// Room for the suffixes within the 255 bytes most file systems allow a name.
constexpr std::size_t MostStemBytes = 200;
constexpr std::string_view TemporaryTag = ".quiver-";
constexpr std::string_view TemporaryEnd = ".tmp";
constexpr std::string_view PreviousEnd = ".prev";
constexpr std::size_t TemporaryDigits = 12;

std::string Stem(const std::string& target)
{
    std::string name = FileNamePart(target);
    if (name.size() > MostStemBytes)
        name.resize(MostStemBytes);
    return name;
}

bool IsHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

}  // namespace

std::string BackupName(const std::string& path)
{
    std::string ext = PathExt(path);
    std::string stem = path.substr(0, path.size() - ext.size());
    std::string backupExt = ext.empty() ? std::string("~") : ext.substr(0, 1) + "~" + ext.substr(1);
    if (backupExt.size() > 4)
        backupExt.resize(4);
    return stem + backupExt;
}

std::string EditLockName(const std::string& target)
{
    return DirectoryPrefix(target) + Stem(target) + std::string(TemporaryTag) + "lock";
}

namespace {

std::string FreshName(const std::string& target, std::string_view end)
{
    // One per thread: temporary names are made by jobs and the window at once.
    static thread_local std::mt19937_64 generator{std::random_device{}()};
    static const char digits[] = "0123456789abcdef";
    std::uint64_t value = generator();
    std::string name = DirectoryPrefix(target) + Stem(target) + std::string(TemporaryTag);
    for (std::size_t i = 0; i < TemporaryDigits; ++i, value >>= 4)
        name += digits[value & 15];
    return name + std::string(end);
}

bool IsFreshName(const std::string& target, std::string_view fileName, std::string_view end)
{
    std::string lead = Stem(target) + std::string(TemporaryTag);
    if (fileName.size() != lead.size() + TemporaryDigits + end.size() || fileName.substr(0, lead.size()) != lead ||
        fileName.substr(lead.size() + TemporaryDigits) != end)
        return false;
    for (char c : fileName.substr(lead.size(), TemporaryDigits))
        if (!IsHexDigit(c))
            return false;
    return true;
}

// Whether the two files hold the same bytes; false when either cannot be read.
bool SameBytes(const std::string& a, const std::string& b) noexcept
{
    platform::THandle first{};
    platform::THandle second{};
    try {
        first = platform::OpenRead(a);
    } catch (const EQuiverError&) {
        return false;
    }
    bool same = false;
    try {
        second = platform::OpenRead(b);
        try {
            same = platform::Size(first, a) == platform::Size(second, b);
            std::vector<char> left(64 * 1024);
            std::vector<char> right(left.size());
            while (same) {
                auto want = static_cast<std::int64_t>(left.size());
                std::int64_t got = platform::Read(first, left.data(), want, a);
                if (platform::Read(second, right.data(), want, b) != got ||
                    !std::equal(left.begin(), left.begin() + got, right.begin()))
                    same = false;
                if (got < want)
                    break;
            }
        } catch (const EQuiverError&) {
            same = false;
        }
        platform::Close(second);
    } catch (const EQuiverError&) {
    }
    platform::Close(first);
    return same;
}

}  // namespace

std::string EditTemporaryName(const std::string& target)
{
    return FreshName(target, TemporaryEnd);
}

std::string EditPreviousName(const std::string& target)
{
    return FreshName(target, PreviousEnd);
}

bool IsEditTemporaryName(const std::string& target, std::string_view fileName)
{
    return IsFreshName(target, fileName, TemporaryEnd) || IsFreshName(target, fileName, PreviousEnd);
}

TEditLock::TEditLock(const std::string& target, const std::string& shown, std::chrono::milliseconds wait)
    : FTarget(target), FLockPath(EditLockName(target))
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point giveUp = Clock::now() + wait;
    for (;;) {
        // From the lock file's making to the arming of its removal no signal may end the
        // program, which would leave the file behind.
        platform::TSignalHold hold;
        bool locked;
        try {
            locked = platform::TryLockFile(FLockPath.empty() ? FTarget : FLockPath, !FLockPath.empty(), FHandle);
        } catch (const EInOutError& error) {
            // A directory that takes no new file still lets the file in it be patched. A
            // container yet to be made has no file to lock instead: its error is the one.
            if (FLockPath.empty() || error.ErrorCode != ioAccessDenied || !platform::FileExists(FTarget))
                throw;
            FLockPath.clear();
            continue;
        }
        if (locked) {
            // The holder before removed the lock file while this one waited on it: the
            // lock that counts is on the file now at that name.
            if (FLockPath.empty() || platform::IsFileAt(FHandle, FLockPath)) {
                FHeld = true;
                if (!FLockPath.empty())
                    FSignalTicket = platform::RemoveOnSignal(FLockPath);
                return;
            }
            platform::Close(FHandle);
            continue;
        }
        if (Clock::now() >= giveUp)
            throw EQuiverError(shown + " is being changed by another program; try again");
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

TEditLock::~TEditLock()
{
    Release();
}

TEditLock::TEditLock(TEditLock&& other) noexcept
    : FTarget(std::move(other.FTarget)), FLockPath(std::move(other.FLockPath)), FHandle(other.FHandle),
      FHeld(other.FHeld), FSignalTicket(other.FSignalTicket)
{
    other.FHeld = false;
    other.FSignalTicket = -1;
}

TEditLock& TEditLock::operator=(TEditLock&& other) noexcept
{
    if (this != &other) {
        Release();
        FTarget = std::move(other.FTarget);
        FLockPath = std::move(other.FLockPath);
        FHandle = other.FHandle;
        FHeld = other.FHeld;
        FSignalTicket = other.FSignalTicket;
        other.FHeld = false;
        other.FSignalTicket = -1;
    }
    return *this;
}

void TEditLock::Release() noexcept
{
    if (!FHeld)
        return;
    platform::TSignalHold hold;
    platform::KeepOnSignal(FSignalTicket);
    FSignalTicket = -1;
    // Removed while still locked, so whoever opened it meanwhile sees it is gone.
    if (!FLockPath.empty())
        platform::RemoveFile(FLockPath);
    platform::Close(FHandle);
    FHeld = false;
}

bool TEditLock::RemoveLeftovers() const
{
    if (!FHeld)
        return false;
    platform::TFileStamp container = platform::StatFile(FTarget);
    bool secondName = false;
    std::string prefix = DirectoryPrefix(FTarget);
    std::error_code error;
    std::filesystem::directory_iterator entries(
        prefix.empty() ? std::filesystem::path(".") : std::filesystem::path(prefix), error);
    // A directory that cannot be listed keeps its leftovers; that is no reason to fail.
    for (std::filesystem::directory_iterator end; !error && entries != end; entries.increment(error)) {
        std::string name = entries->path().filename().string();
        if (!IsEditTemporaryName(FTarget, name))
            continue;
        std::string path = prefix + name;
        platform::TFileStamp leftover = platform::StatFile(path);
        bool isContainer = container.Found && leftover.Found && leftover.Device == container.Device &&
                           leftover.Identity == container.Identity;
        // The previous file of an edit killed after its swap: the one version the backup
        // should hold, and nowhere else. Before the swap it is the container itself, by
        // a second name or, where there are no hard links, by its bytes.
        if (IsFreshName(FTarget, name, PreviousEnd) && !isContainer && !SameBytes(path, FTarget)) {
            try {
                platform::RenameReplacing(path, BackupName(FTarget));
                continue;
            } catch (const EQuiverError&) {
                // Kept for the next edit rather than lost; this one goes on.
                continue;
            }
        }
        if (platform::RemoveFile(path) && isContainer)
            secondName = true;
    }
    return secondName;
}

}  // namespace quiver
