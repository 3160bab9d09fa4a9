#pragma once

#include <QObject>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class QFileSystemWatcher;
class QTimer;

namespace quiver {

// An entry opened in the desktop's program from the private directory, and what is
// needed to put the copy back where it came from.
struct TEditedCopy {
    QString Copy;               // the copy on disk
    std::string ContainerPath;  // the container it came from, as the core names it
    std::size_t Position = 0;   // the entry's place in that container when it was opened
    std::string EntryName;      // the entry's full name, bytes as stored
    // The container file as it was when the copy was made: a different one means the
    // position may name another entry now.
    std::int64_t ContainerSize = -1;
    std::int64_t ContainerTime = 0;
    // The copy as last put back or made, and as last seen while a save went on.
    std::int64_t Size = -1;
    std::int64_t Time = 0;
    std::int64_t SeenSize = -1;
    std::int64_t SeenTime = 0;
};

// Watches the copies opened in other programs and reports each saved one once its
// writer has finished: the copy no longer changes between two looks a moment apart.
class TEditedCopies final : public QObject {
    Q_OBJECT
public:
    explicit TEditedCopies(QObject* parent = nullptr);

    // How long a saved copy must stay as it is before it is reported.
    void SetSettleTime(int milliseconds);
    // A copy that has just been written; a copy of the same path is replaced.
    void Watch(const QString& copy, const std::string& containerPath, std::size_t position,
               const std::string& entryName);
    // The copy as it is now is what the container holds (put back, or declined).
    void Accept(const QString& copy);
    // The container file as it is now is the one the copies of it came from: after this
    // program's own put back, which keeps every entry's place.
    void ContainerRewritten(const std::string& containerPath);
    // Whether the container file differs from the one the copy came from.
    bool ContainerChangedSince(const TEditedCopy& copy) const;
    // The copies saved since they were last reported or put back, at once, without waiting
    // for their writers to settle: when the window closes there is no later.
    std::vector<TEditedCopy> TakeUnreported();
    void Clear();

signals:
    void Saved(const quiver::TEditedCopy& copy);

private:
    void Look();
    TEditedCopy* Find(const QString& copy);

    QFileSystemWatcher* FWatcher;
    QTimer* FSettle;
    std::vector<TEditedCopy> FCopies;
};

}  // namespace quiver
