#pragma once

// File > Reopen Container: the containers opened last, most recent first, one list for
// every window of the program and the next run.

#include <QObject>
#include <QString>

#include <functional>

class QAction;
class QMenu;

namespace quiver {

class TRecentMenu final : public QObject {
    Q_OBJECT
public:
    // reopen: runs when an entry is chosen; the entry's data is its path.
    TRecentMenu(QMenu* menu, std::function<void(QAction*)> reopen);

    // Puts path first; every window's menu shows the list anew.
    void Add(const QString& path);
    // The menu from the list as it is now.
    void Rebuild();
    bool Empty() const;

private:
    QMenu* FMenu;
    std::function<void(QAction*)> FReopen;
};

}  // namespace quiver
