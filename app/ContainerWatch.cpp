/*
 * Runs both of the watcher's signals into one single-shot timer, so a burst of writes ends in a
 * single Changed. Watch picks the file and drops the one before.
 */
#include "ContainerWatch.h"

#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QTimer>

namespace quiver {

TContainerWatch::TContainerWatch(QObject* parent)
    : QObject(parent), FWatcher(new QFileSystemWatcher(this)), FSettle(new QTimer(this))
{
    // Lets a writer finish before the file is read again.
    FSettle->setSingleShot(true);
    FSettle->setInterval(500);
    // Starting a running timer restarts it, so Changed comes 500 ms after the last notification,
    // not the first.
    connect(FWatcher, &QFileSystemWatcher::fileChanged, FSettle, qOverload<>(&QTimer::start));
    connect(FWatcher, &QFileSystemWatcher::directoryChanged, FSettle, qOverload<>(&QTimer::start));
    connect(FSettle, &QTimer::timeout, this, &TContainerWatch::Changed);
}

void TContainerWatch::Watch(const QString& file)
{
    const QStringList watched = FWatcher->files() + FWatcher->directories();
    if (!watched.isEmpty())
        FWatcher->removePaths(watched);
    FFile = file;
    if (file.isEmpty())
        return;
    FWatcher->addPath(QFileInfo(file).absolutePath());
    FWatcher->addPath(file);
}

void TContainerWatch::Renew()
{
    // Qt stops watching a file once it is removed or renamed away.
    if (!FFile.isEmpty() && !FWatcher->files().contains(FFile) && QFileInfo::exists(FFile))
        FWatcher->addPath(FFile);
}

}  // namespace quiver
