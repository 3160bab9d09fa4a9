#pragma once

// Every program that changes a container takes its edit lock first, so two edits of one
// container never overlap: the second waits briefly, then gives up and changes nothing.
// The files an edit makes beside a container carry the container's name, so that the
// next edit finds and removes what a killed one left.

#include "containers/Platform.h"

#include <chrono>
#include <string>
#include <string_view>

namespace quiver {

// The backup name of a container: the extension gets "~" after its dot and is cut to
// four characters (DARK.GOB -> DARK.~GO, noext -> noext~).
std::string BackupName(const std::string& path);

// NAME.quiver-lock beside the container file NAME (a long name is cut).
std::string EditLockName(const std::string& target);
// A fresh NAME.quiver-<12 hex digits>.tmp beside the container file NAME.
std::string EditTemporaryName(const std::string& target);
// A fresh NAME.quiver-<12 hex digits>.prev beside the container file NAME: the name the
// previous file holds, whole, from before the swap until it becomes the backup.
std::string EditPreviousName(const std::string& target);
// Whether fileName, a name in the container's directory, is one EditTemporaryName or
// EditPreviousName gives.
bool IsEditTemporaryName(const std::string& target, std::string_view fileName);

// The lock of one container file, held from construction to destruction. It is the
// system's advisory lock on the lock file, so a holder that dies, however it dies, lets
// go at once; the lock file is removed when the lock is let go. Where no file can be
// made beside the container, the container file itself is locked.
class TEditLock {
public:
    static constexpr std::chrono::milliseconds DefaultWait{3000};

    // A lock that holds nothing, for containers that are no file of their own.
    TEditLock() = default;
    // Locks the container file at target (links already followed), waiting up to wait
    // while another holds it; then fails with "SHOWN is being changed by another
    // program; try again", shown being the path as the user gave it.
    TEditLock(const std::string& target, const std::string& shown, std::chrono::milliseconds wait = DefaultWait);
    ~TEditLock();
    TEditLock(TEditLock&& other) noexcept;
    TEditLock& operator=(TEditLock&& other) noexcept;
    TEditLock(const TEditLock&) = delete;
    TEditLock& operator=(const TEditLock&) = delete;

    bool Held() const { return FHeld; }
    // Removes the temporary files of earlier edits of the container: while the lock is
    // held, no living edit owns one, so each was left by an edit that was killed. A
    // previous file that is no longer the container's, neither by identity nor by its
    // bytes, was left by an edit killed after its swap: it becomes the backup, as that
    // edit would have made it. True when one of them was a second name of the container
    // file itself.
    bool RemoveLeftovers() const;

private:
    void Release() noexcept;

    std::string FTarget;
    std::string FLockPath;  // empty when the container file itself is locked
    platform::THandle FHandle{};
    bool FHeld = false;
    int FSignalTicket = -1;
};

}  // namespace quiver
