#include "containers/EditLock.h"

#include "containers/Errors.h"
#include "containers/Paths.h"

#include <filesystem>
#include <random>
#include <thread>

namespace quiver {

namespace {

// Room for the suffixes within the 255 bytes most file systems allow a name.
constexpr std::size_t MostStemBytes = 200;
constexpr std::string_view TemporaryTag = ".quiver-";
constexpr std::string_view TemporaryEnd = ".tmp";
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

std::string EditLockName(const std::string& target)
{
    return DirectoryPrefix(target) + Stem(target) + std::string(TemporaryTag) + "lock";
}

std::string EditTemporaryName(const std::string& target)
{
    // One per thread: temporary names are made by jobs and the window at once.
    static thread_local std::mt19937_64 generator{std::random_device{}()};
    static const char digits[] = "0123456789abcdef";
    std::uint64_t value = generator();
    std::string name = DirectoryPrefix(target) + Stem(target) + std::string(TemporaryTag);
    for (std::size_t i = 0; i < TemporaryDigits; ++i, value >>= 4)
        name += digits[value & 15];
    return name + std::string(TemporaryEnd);
}

bool IsEditTemporaryName(const std::string& target, std::string_view fileName)
{
    std::string lead = Stem(target) + std::string(TemporaryTag);
    if (fileName.size() != lead.size() + TemporaryDigits + TemporaryEnd.size() ||
        fileName.substr(0, lead.size()) != lead || fileName.substr(lead.size() + TemporaryDigits) != TemporaryEnd)
        return false;
    for (char c : fileName.substr(lead.size(), TemporaryDigits))
        if (!IsHexDigit(c))
            return false;
    return true;
}

TEditLock::TEditLock(const std::string& target, const std::string& shown, std::chrono::milliseconds wait)
    : FTarget(target), FLockPath(EditLockName(target))
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point giveUp = Clock::now() + wait;
    for (;;) {
        bool locked;
        try {
            locked = platform::TryLockFile(FLockPath.empty() ? FTarget : FLockPath, !FLockPath.empty(), FHandle);
        } catch (const EInOutError& error) {
            // A directory that takes no new file still lets the file in it be patched.
            if (FLockPath.empty() || error.ErrorCode != ioAccessDenied)
                throw;
            FLockPath.clear();
            continue;
        }
        if (locked) {
            // The holder before removed the lock file while this one waited on it: the
            // lock that counts is on the file now at that name.
            if (FLockPath.empty() || platform::IsFileAt(FHandle, FLockPath))
                break;
            platform::Close(FHandle);
            continue;
        }
        if (Clock::now() >= giveUp)
            throw EQuiverError(shown + " is being changed by another program; try again");
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    FHeld = true;
    if (!FLockPath.empty())
        FSignalTicket = platform::RemoveOnSignal(FLockPath);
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
        platform::TFileStamp leftover = platform::StatFile(prefix + name);
        if (platform::RemoveFile(prefix + name) && container.Found && leftover.Found &&
            leftover.Device == container.Device && leftover.Identity == container.Identity)
            secondName = true;
    }
    return secondName;
}

}  // namespace quiver
