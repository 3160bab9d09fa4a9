#include "EditedCopies.h"

#include "DiskNames.h"

#include <QDateTime>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QTimer>

namespace quiver {

namespace {

// Size and last-write time in milliseconds; size -1 for a file that is not there.
void Stamp(const QString& path, std::int64_t& size, std::int64_t& time)
{
    QFileInfo info(path);
    if (!info.exists() || !info.isFile()) {
        size = -1;
        time = 0;
        return;
    }
    size = info.size();
    time = info.lastModified().toMSecsSinceEpoch();
}

void ContainerStamp(TEditedCopy& copy)
{
    Stamp(FileSystemName(copy.ContainerPath), copy.ContainerSize, copy.ContainerTime);
}

// Whether the copy was saved since it was last reported or put back, with its stamp now;
// not when it is gone (deleted, or between a save's delete and its rename) or unchanged.
bool SavedSince(const TEditedCopy& copy, std::int64_t& size, std::int64_t& time)
{
    Stamp(copy.Copy, size, time);
    return size >= 0 && (size != copy.Size || time != copy.Time);
}

// The copy as it is now is known: only a later save is news.
void MarkReported(TEditedCopy& copy, std::int64_t size, std::int64_t time)
{
    copy.Size = size;
    copy.Time = time;
    copy.SeenSize = -1;
}

}  // namespace

TEditedCopies::TEditedCopies(QObject* parent)
    : QObject(parent), FWatcher(new QFileSystemWatcher(this)), FSettle(new QTimer(this))
{
    FSettle->setSingleShot(true);
    FSettle->setInterval(1000);
    connect(FSettle, &QTimer::timeout, this, &TEditedCopies::Look);
    // A program that saves by writing a new file and renaming it over the old one ends
    // the watch of the file; its directory's watch sees that.
    connect(FWatcher, &QFileSystemWatcher::fileChanged, FSettle, qOverload<>(&QTimer::start));
    connect(FWatcher, &QFileSystemWatcher::directoryChanged, FSettle, qOverload<>(&QTimer::start));
}

void TEditedCopies::SetSettleTime(int milliseconds)
{
    FSettle->setInterval(milliseconds);
}

TEditedCopy* TEditedCopies::Find(const QString& copy)
{
    for (TEditedCopy& watched : FCopies)
        if (watched.Copy == copy)
            return &watched;
    return nullptr;
}

void TEditedCopies::Watch(const QString& copy, const std::string& containerPath, std::size_t position,
                          const std::string& entryName)
{
    TEditedCopy* watched = Find(copy);
    if (watched == nullptr) {
        FCopies.emplace_back();
        watched = &FCopies.back();
    }
    *watched = TEditedCopy{};
    watched->Copy = copy;
    watched->ContainerPath = containerPath;
    watched->Position = position;
    watched->EntryName = entryName;
    ContainerStamp(*watched);
    Stamp(copy, watched->Size, watched->Time);
    FWatcher->addPath(copy);
    FWatcher->addPath(QFileInfo(copy).absolutePath());
}

void TEditedCopies::Accept(const QString& copy)
{
    if (TEditedCopy* watched = Find(copy)) {
        std::int64_t size = 0;
        std::int64_t time = 0;
        Stamp(copy, size, time);
        MarkReported(*watched, size, time);
    }
}

void TEditedCopies::ContainerRewritten(const std::string& containerPath)
{
    for (TEditedCopy& watched : FCopies)
        if (watched.ContainerPath == containerPath)
            ContainerStamp(watched);
}

bool TEditedCopies::ContainerChangedSince(const TEditedCopy& copy) const
{
    TEditedCopy now = copy;
    ContainerStamp(now);
    return now.ContainerSize != copy.ContainerSize || now.ContainerTime != copy.ContainerTime;
}

std::vector<TEditedCopy> TEditedCopies::TakeUnreported()
{
    std::vector<TEditedCopy> unreported;
    for (TEditedCopy& watched : FCopies) {
        std::int64_t size = 0;
        std::int64_t time = 0;
        if (!SavedSince(watched, size, time))
            continue;
        MarkReported(watched, size, time);
        unreported.push_back(watched);
    }
    return unreported;
}

void TEditedCopies::Clear()
{
    const QStringList watched = FWatcher->files() + FWatcher->directories();
    if (!watched.isEmpty())
        FWatcher->removePaths(watched);
    FCopies.clear();
}

void TEditedCopies::Look()
{
    bool settling = false;
    std::vector<TEditedCopy> saved;
    for (TEditedCopy& watched : FCopies) {
        std::int64_t size = 0;
        std::int64_t time = 0;
        if (!SavedSince(watched, size, time))
            continue;
        if (!FWatcher->files().contains(watched.Copy))
            FWatcher->addPath(watched.Copy);
        if (size != watched.SeenSize || time != watched.SeenTime) {
            watched.SeenSize = size;
            watched.SeenTime = time;
            settling = true;
            continue;
        }
        MarkReported(watched, size, time);
        saved.push_back(watched);
    }
    if (settling)
        FSettle->start();
    for (const TEditedCopy& copy : saved)
        emit Saved(copy);
}

}  // namespace quiver
