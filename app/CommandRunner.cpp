#include "CommandRunner.h"

#include "Dialogs.h"
#include "Job.h"
#include "NameCodec.h"
#include "ProgressDialog.h"
#include "containers/Cancel.h"
#include "containers/Errors.h"

#include <QPointer>
#include <QStatusBar>
#include <QTimer>
#include <QWidget>

namespace quiver {

namespace {

void ShowError(const std::exception& error)
{
    // Messages quote entry names as the container stores them.
    ShowException(DecodeName(DescribeError(error)));
}

// While a command of this runner's window runs, the progress dialog and the questions
// show over that window, also where several windows are open.
class TWindowScope {
public:
    TWindowScope(QObject* window, TProgress* progress) : FProgress(Progress), FOwner(DialogOwner())
    {
        Progress = progress;
        if (auto* widget = qobject_cast<QWidget*>(window))
            SetDialogOwner(widget);
    }
    ~TWindowScope()
    {
        Progress = FProgress;
        SetDialogOwner(FOwner);
    }
    TWindowScope(const TWindowScope&) = delete;
    TWindowScope& operator=(const TWindowScope&) = delete;

private:
    QPointer<TProgress> FProgress;
    QPointer<QWidget> FOwner;
};

}  // namespace

TCommandRunner::TCommandRunner(QStatusBar* status, QObject* parent) : QObject(parent), FStatus(status) {}

void TCommandRunner::RunCommand(const std::function<void()>& handler)
{
    // Commands run one at a time; none starts inside another, nor while one's job runs.
    if (FInCommand)
        return;
    FInCommand = true;
    try {
        TWindowScope scope(parent(), OwnProgress());
        // Hidden before any error is shown.
        TProgressSpan span;
        handler();
    } catch (const ECancelled&) {
        // The user's own doing: no box, and what came of it where the command could say.
        if (!FStatus->currentMessage().startsWith(QStringLiteral("Cancelled")))
            FStatus->showMessage(QStringLiteral("Cancelled"));
    } catch (const std::exception& error) {
        ShowError(error);
    } catch (...) {
        ShowException(QStringLiteral("Unknown error"));
    }
    FInCommand = false;
    // The command may have changed the container, and a question it asked may have let
    // another program change it meanwhile.
    emit CommandEnded();
    if (!FWaitingWork.empty()) {
        std::function<void()> next = std::move(FWaitingWork.front());
        FWaitingWork.pop_front();
        RunCommand(next);
    }
    if (FCloseWhenFree && !FInCommand && FWaitingWork.empty()) {
        FCloseWhenFree = false;
        QTimer::singleShot(0, this, [this] { emit CloseWanted(); });
    }
}

void TCommandRunner::RunWhenFree(std::function<void()> handler)
{
    if (FInCommand)
        FWaitingWork.push_back(std::move(handler));
    else
        RunCommand(handler);
}

bool TCommandRunner::MayBrowse(TJobAccess least) const
{
    // A job that renames in place changes the listings under the window's feet.
    return FJob != nullptr && FJobAccess <= least && !FInBrowse;
}

void TCommandRunner::RunBrowse(const std::function<void()>& handler)
{
    if (!FInCommand) {
        RunCommand(handler);
        return;
    }
    if (!MayBrowse())
        return;
    FInBrowse = true;
    try {
        TWindowScope scope(parent(), OwnProgress());
        handler();
    } catch (const std::exception& error) {
        ShowError(error);
    } catch (...) {
        ShowException(QStringLiteral("Unknown error"));
    }
    FInBrowse = false;
}

void TCommandRunner::BrowseWhenFree(std::function<void()> handler)
{
    if (FInCommand && MayBrowse())
        RunBrowse(handler);
    else
        RunWhenFree(std::move(handler));
}

void TCommandRunner::RunJob(TJob& job, TJobAccess access, const std::function<void()>& work)
{
    FJob = &job;
    FJobAccess = access;
    if (Progress)
        Progress->WatchJob(&job);
    emit JobStarted(access);
    struct TJobEnd {
        TCommandRunner& Runner;
        TJobAccess Access;
        ~TJobEnd()
        {
            if (Progress)
                Progress->WatchJob(nullptr);
            Runner.FJob = nullptr;
            emit Runner.JobEnded(Access);
        }
    } end{*this, access};
    quiver::RunJob(job, work);
}

TProgress* TCommandRunner::OwnProgress() const
{
    // The window's own, where it has one; else the program's first.
    if (parent() != nullptr)
        if (auto* own = parent()->findChild<TProgress*>(QString(), Qt::FindDirectChildrenOnly))
            return own;
    return Progress;
}

bool TCommandRunner::StopForClose()
{
    // The window goes once the job has ended, and what the command does after it is done.
    if (FJob == nullptr)
        return false;
    if (TProgress* progress = OwnProgress())
        progress->CancelClick();
    else
        FJob->Control.CancelRequested = true;
    FCloseWhenFree = true;
    return true;
}

}  // namespace quiver
