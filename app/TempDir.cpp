#include "TempDir.h"

#include "containers/Errors.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <memory>

#ifndef _WIN32
#include <QSocketNotifier>

#include <csignal>
#include <iterator>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace quiver {

namespace {

std::unique_ptr<QTemporaryDir>& Directory()
{
    static std::unique_ptr<QTemporaryDir> directory;
    return directory;
}

#ifndef _WIN32
// The signals after which the core removes its armed files; the directory goes with
// them. A handler can only write a byte: the directory is removed on the window's
// thread, which then lets the signal take its course.
constexpr int CleanedSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
struct sigaction previousActions[std::size(CleanedSignals)];
int signalPipe[2] = {-1, -1};

extern "C" void PassSignalOn(int number)
{
    const unsigned char byte = static_cast<unsigned char>(number);
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
}

void SignalArrived()
{
    unsigned char byte = 0;
    if (::read(signalPipe[0], &byte, 1) != 1)
        return;
    if (Directory() && Directory()->isValid())
        Directory()->remove();
    // As the process would have ended without this: by the handler before, or the default,
    // which may be the core's removing its own files.
    for (std::size_t i = 0; i < std::size(CleanedSignals); ++i)
        if (CleanedSignals[i] == byte)
            ::sigaction(byte, &previousActions[i], nullptr);
    ::raise(byte);
}

void CleanOnSignals()
{
    if (signalPipe[0] >= 0 || QCoreApplication::instance() == nullptr)
        return;
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0)
        return;
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] { SignalArrived(); });
    for (std::size_t i = 0; i < std::size(CleanedSignals); ++i) {
        struct sigaction current;
        if (::sigaction(CleanedSignals[i], nullptr, &current) != 0)
            continue;
        // An ignored signal ends nothing (nohup).
        if (!(current.sa_flags & SA_SIGINFO) && current.sa_handler == SIG_IGN)
            continue;
        struct sigaction ours {};
        ours.sa_handler = PassSignalOn;
        sigemptyset(&ours.sa_mask);
        ours.sa_flags = SA_RESTART;
        previousActions[i] = current;
        ::sigaction(CleanedSignals[i], &ours, nullptr);
    }
}
#else
void CleanOnSignals() {}
#endif

}  // namespace

QString TempDir()
{
    std::unique_ptr<QTemporaryDir>& directory = Directory();
    if (!directory || !directory->isValid()) {
        directory = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/quiver-XXXXXX"));
        if (!directory->isValid())
            throw EQuiverError("Cannot create a temporary directory in " + QDir::tempPath().toStdString() + ": " +
                               directory->errorString().toStdString());
        CleanOnSignals();
    }
    return directory->path();
}

QString OpenedDir()
{
    QString path = TempDir() + QStringLiteral("/opened");
    QDir().mkpath(path);
    return path;
}

}  // namespace quiver
