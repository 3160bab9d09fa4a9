#pragma once

// Stopping long work on request: the window's Cancel, quiver-cli's Ctrl-C. The work
// looks at the request only at safe points (before each entry, between the pieces of a
// copy) and turns it into ECancelled there, so the clean-up that any failure at that
// point already runs (a partial file removed, a temporary image abandoned) is what
// Cancel leaves behind.

#include "containers/Errors.h"

#include <atomic>
#include <cstdint>

namespace quiver {

class ECancelled : public EQuiverError {
public:
    ECancelled() : EQuiverError("Cancelled") {}
};

// What a front end sees and steers of work running on one thread. Written by that
// thread, read and set from any other (or from a signal handler: every field is a
// lock-free atomic).
struct TWorkControl {
    std::atomic<bool> CancelRequested{false};
    // The work reached a step that must run to its end once begun (a rebuilt container
    // being swapped in, names written in place): a request changes nothing any more.
    std::atomic<bool> PastReturn{false};
    // Bytes the work's copies have moved so far.
    std::atomic<std::int64_t> BytesCopied{0};
};

// Binds a control to the current thread while it lives; scopes nest.
class TWorkScope {
public:
    explicit TWorkScope(TWorkControl& control);
    ~TWorkScope();
    TWorkScope(const TWorkScope&) = delete;
    TWorkScope& operator=(const TWorkScope&) = delete;

private:
    TWorkControl* FPrevious;
};

// Throws ECancelled when the current thread's work was asked to stop and has not passed
// its point of no return. Without a scope it never throws.
void ThrowIfCancelled();
// Adds count to the copied bytes of the current thread's work, if it has a scope.
void CountCopiedBytes(std::int64_t count);
// Whether the current thread's work has a scope: long copies then go in pieces, so a
// request is seen and the count moves during them.
bool WorkWatched();

// Marks the start of the steps that must run to their end: from here on the current
// work is past its point of no return.
void PassPointOfNoReturn();

}  // namespace quiver
