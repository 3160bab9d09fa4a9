#pragma once

#include <QDialog>
#include <QStringList>

class QComboBox;
class QLabel;
class QPushButton;

namespace quiver {

// The small dialog of the move command: pick a directory of the container or type a
// new one.
class TMoveForm final : public QDialog {
    Q_OBJECT
public:
    explicit TMoveForm(QWidget* parent = nullptr);
    ~TMoveForm() override;

    // Offers dirs, starts from directory, and on OK hands back the combo box's text
    // exactly, picked or typed. False when cancelled; directory is then unchanged.
    bool ChooseSubdirectory(const QStringList& dirs, QString& directory);

    QComboBox* CBDirs;
    QLabel* Label1;
    QPushButton* BNMove;
    QPushButton* BNCancel;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormCreate();
};

// The instance the window's move command reuses: the first one created, while it lives.
extern TMoveForm* MoveForm;

}  // namespace quiver
