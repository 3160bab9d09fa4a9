#pragma once

// What runs now in a window: one command at a time, the work the user has already done
// waiting for it, and the job that runs the long part of a command on a worker thread.
// The window asks it before starting anything and hears from it when a command or a job
// ends; it knows nothing of containers or widgets.

#include <QObject>

#include <deque>
#include <functional>

class QStatusBar;

namespace quiver {

class TJob;
class TProgress;

class TCommandRunner final : public QObject {
    Q_OBJECT
public:
    // status: where a Cancel is said.
    explicit TCommandRunner(QStatusBar* status, QObject* parent = nullptr);

    // How much of the window a job leaves to the user while it runs: browsing and the
    // preview while entries are read; browsing while a new image is written; nothing
    // that reads the container while it is changed in place.
    enum TJobAccess { jaReads, jaRebuilds, jaInPlace };

    // Runs a command handler: one at a time, and an error that leaves it is shown in a
    // message box, after which the program goes on. A command asked for while another
    // runs is not started.
    void RunCommand(const std::function<void()>& handler);
    // Work the user has already done (a paste, an edited label): run now, or after the
    // command that runs, never dropped.
    void RunWhenFree(std::function<void()> handler);
    // A command that only looks (browsing, sorting, the filter, the view): as a command
    // when none runs, and also while a job that allows it runs; else not started.
    void RunBrowse(const std::function<void()>& handler);
    // The same for work the user has already done (a typed filter): run now when it may,
    // else after the command that runs.
    void BrowseWhenFree(std::function<void()> handler);
    // Runs work as a job: the window repaints and takes input meanwhile, the progress
    // dialog follows the job and offers Cancel. Inside a command only.
    void RunJob(TJob& job, TJobAccess access, const std::function<void()>& work);

    bool InCommand() const { return FInCommand; }
    bool JobRunning() const { return FJob != nullptr; }
    TJobAccess JobAccess() const { return FJobAccess; }
    // Whether a job runs that leaves the window to the user for what least allows.
    bool MayBrowse(TJobAccess least = jaRebuilds) const;
    // Closing: a job is asked to stop, and CloseWanted follows once everything is done.
    // Gives false when nothing runs and the window may close now.
    bool StopForClose();

signals:
    // A job starts or has ended; the window pauses and resumes what it must.
    void JobStarted(quiver::TCommandRunner::TJobAccess access);
    void JobEnded(quiver::TCommandRunner::TJobAccess access);
    // A command has ended, whatever its end: what it changed is to be shown.
    void CommandEnded();
    void CloseWanted();

private:
    // The progress dialog of the runner's window (a child of it), else the program's.
    TProgress* OwnProgress() const;
    QStatusBar* FStatus;
    bool FInCommand = false;
    bool FInBrowse = false;
    bool FCloseWhenFree = false;
    TJob* FJob = nullptr;
    TJobAccess FJobAccess = jaReads;
    std::deque<std::function<void()>> FWaitingWork;
};

}  // namespace quiver
