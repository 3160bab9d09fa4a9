#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace quiver {

// The about box: the product and version, two lines of credits and what the program
// is for. Its labels never change.
class TAboutQuiver final : public QDialog {
    Q_OBJECT
public:
    explicit TAboutQuiver(QWidget* parent = nullptr);
    ~TAboutQuiver() override;

    QLabel* Label4;
    QLabel* Label5;
    QLabel* Label1;
    QLabel* Label2;
    QPushButton* BNOK;
};

// The instance the Help menu shows: the first one created, while it lives.
extern TAboutQuiver* AboutQuiver;

}  // namespace quiver
