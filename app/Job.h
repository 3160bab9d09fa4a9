#pragma once

#include "containers/Cancel.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

namespace quiver {

// The long part of a command, run on a worker thread while the window goes on
// repainting and taking input. The worker writes what the progress dialog shows; the
// dialog reads it on its own clock. Cancel reaches the work through Control.
class TJob {
public:
    // cancellable false: the work writes in place from its start (a rename), so a Cancel
    // could only leave it half done and is refused.
    explicit TJob(QString message, bool cancellable = true) : Message(std::move(message)), Cancellable(cancellable) {}

    // The caption's text while the job runs: "Extracting files...".
    const QString Message;
    const bool Cancellable;
    TWorkControl Control;
    // Entries in all and done; bytes in all, when known beforehand (0 when not).
    std::atomic<std::int64_t> EntriesTotal{0};
    std::atomic<std::int64_t> EntriesDone{0};
    std::atomic<std::int64_t> BytesTotal{0};

    // The entry the work is at, by its name as the container stores it.
    void SetCurrent(std::string_view name);
    std::string Current() const;

    bool CancelAsked() const { return Control.CancelRequested.load(); }
    // Whether a Cancel can still stop the work.
    bool CanStop() const { return Cancellable && !Control.PastReturn.load(); }

private:
    mutable std::mutex FCurrentLock;
    std::string FCurrent;
};

// Runs work on a worker thread with the job's control bound to it. The calling thread,
// the window's, keeps handling its events until the work is over, and the error the
// work ended with is thrown here.
void RunJob(TJob& job, const std::function<void()>& work);

// Whether the calling thread is the window's.
bool IsWindowThread();
// Runs call on the window's thread and waits for it, passing on what it throws; at once
// when already there. For the questions and hand-overs a job's work has for the user.
void OnWindowThread(const std::function<void()>& call);

}  // namespace quiver
