#include "containers/Cancel.h"

namespace quiver {

namespace {

// Per thread, so work on a worker thread and the window's own reads never share it.
thread_local TWorkControl* CurrentWork = nullptr;

}  // namespace

TWorkScope::TWorkScope(TWorkControl& control) : FPrevious(CurrentWork)
{
    CurrentWork = &control;
}

TWorkScope::~TWorkScope()
{
    CurrentWork = FPrevious;
}

void ThrowIfCancelled()
{
    TWorkControl* work = CurrentWork;
    if (work != nullptr && work->CancelRequested.load(std::memory_order_relaxed) &&
        !work->PastReturn.load(std::memory_order_relaxed))
        throw ECancelled();
}

void CountCopiedBytes(std::int64_t count)
{
    if (TWorkControl* work = CurrentWork)
        work->BytesCopied.fetch_add(count, std::memory_order_relaxed);
}

bool WorkWatched()
{
    return CurrentWork != nullptr;
}

void PassPointOfNoReturn()
{
    if (TWorkControl* work = CurrentWork)
        work->PastReturn.store(true);
}

}  // namespace quiver
