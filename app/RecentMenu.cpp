#include "RecentMenu.h"

#include "Settings.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QWidget>

namespace quiver {

TRecentMenu::TRecentMenu(QMenu* menu, std::function<void(QAction*)> reopen)
    : QObject(menu), FMenu(menu), FReopen(std::move(reopen))
{
}

void TRecentMenu::Add(const QString& path)
{
    QStringList& recent = Settings.RecentList;
    for (qsizetype i = 0; i < recent.size(); ++i)
        if (recent[i].compare(path, Qt::CaseInsensitive) == 0) {
            recent.removeAt(i);
            break;
        }
    recent.prepend(path);
    if (recent.size() > MaxRecent)
        recent.removeAt(MaxRecent);
    // Every window offers the same list.
    for (QWidget* window : QApplication::topLevelWidgets())
        for (TRecentMenu* menu : window->findChildren<TRecentMenu*>())
            menu->Rebuild();
}

void TRecentMenu::Rebuild()
{
    // The entry that asked for a re-open may be the sender still on the stack, so old
    // entries are deleted later, not now.
    for (QAction* old : FMenu->actions()) {
        FMenu->removeAction(old);
        old->deleteLater();
    }
    for (const QString& path : Settings.RecentList) {
        if (path.isEmpty())
            continue;
        // The path is the command's argument; in the caption "&" would be a mnemonic.
        QAction* action = FMenu->addAction(QString(path).replace(QLatin1Char('&'), QStringLiteral("&&")));
        action->setData(path);
        connect(action, &QAction::triggered, this, [this, action] { FReopen(action); });
    }
    FMenu->menuAction()->setEnabled(!Empty());
}

bool TRecentMenu::Empty() const
{
    return FMenu->actions().isEmpty();
}

}  // namespace quiver
