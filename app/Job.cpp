#include "Job.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <QThread>
#include <QTimer>

#include <exception>
#include <thread>

namespace quiver {

namespace {

// About a frame: repaints that wait longer would show.
constexpr int PostedEventsMs = 15;

}  // namespace

void TJob::SetCurrent(std::string_view name)
{
    std::lock_guard<std::mutex> lock(FCurrentLock);
    FCurrent.assign(name);
}

std::string TJob::Current() const
{
    std::lock_guard<std::mutex> lock(FCurrentLock);
    return FCurrent;
}

void RunJob(TJob& job, const std::function<void()>& work)
{
    QEventLoop loop;
    // Lives on this thread, so the worker's word that it is done is handled here.
    QObject receiver;
    bool finished = false;
    std::exception_ptr failure;
    std::thread worker([&] {
        {
            TWorkScope scope(job.Control);
            if (!job.Cancellable)
                PassPointOfNoReturn();
            try {
                work();
            } catch (...) {
                failure = std::current_exception();
            }
        }
        QMetaObject::invokeMethod(
            &receiver,
            [&] {
                finished = true;
                loop.quit();
            },
            Qt::QueuedConnection);
    });
    // Run from an event that was posted (a command begun on a zero timer), this loop is
    // not given the events posted before it began, the window's repaints among them;
    // they are fetched here.
    QTimer postedEvents;
    QObject::connect(&postedEvents, &QTimer::timeout, [] { QCoreApplication::sendPostedEvents(); });
    postedEvents.start(PostedEventsMs);
    // A dialog opened meanwhile runs a loop of its own, which may take the word first;
    // quit then ends this loop once the dialog's has returned.
    while (!finished)
        loop.exec();
    worker.join();
    if (failure)
        std::rethrow_exception(failure);
}

bool IsWindowThread()
{
    return QThread::currentThread() == QCoreApplication::instance()->thread();
}

void OnWindowThread(const std::function<void()>& call)
{
    if (IsWindowThread()) {
        call();
        return;
    }
    std::exception_ptr failure;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [&] {
            try {
                call();
            } catch (...) {
                failure = std::current_exception();
            }
        },
        Qt::BlockingQueuedConnection);
    if (failure)
        std::rethrow_exception(failure);
}

}  // namespace quiver
