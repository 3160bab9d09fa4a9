#pragma once

// Watches the shown container's file, and its folder, whose entry a replacing save
// swaps; a change is told once the writer has had a moment to finish.

#include <QObject>
#include <QString>

class QFileSystemWatcher;
class QTimer;

namespace quiver {

class TContainerWatch final : public QObject {
    Q_OBJECT
public:
    explicit TContainerWatch(QObject* parent = nullptr);

    // The file to watch; "" watches nothing.
    void Watch(const QString& file);
    // After a save that replaced the file, the watch is on a file that is gone: taken up
    // again on the new one.
    void Renew();

signals:
    void Changed();

private:
    QFileSystemWatcher* FWatcher;
    QTimer* FSettle;
    QString FFile;
};

}  // namespace quiver
