#pragma once

#include "Dialogs.h"

#include <QDialog>

#include <vector>

class QLabel;
class QPushButton;
class QTreeWidget;

namespace quiver {

struct THistoryEntry;

// The rows of the History dialog for a container's history (oldest first, as the
// history gives it): newest first, the time in the user's zone.
std::vector<THistoryRow> HistoryRows(const std::vector<THistoryEntry>& entries);

// File > History...: the versions of the open container, to restore one or to clear
// them all.
class THistoryForm final : public QDialog {
    Q_OBJECT
public:
    explicit THistoryForm(QWidget* parent = nullptr);

    // Lists rows and waits for the user's choice.
    THistoryChoice ChooseVersion(const QString& container, const std::vector<THistoryRow>& rows);

    QLabel* Label1;
    QTreeWidget* LVVersions;
    QPushButton* BNRestore;
    QPushButton* BNClear;
    QPushButton* BNClose;

private:
    void Choose(THistoryChoice::TAction action);
    void SelectionChanged();

    THistoryChoice FChoice;
};

}  // namespace quiver
