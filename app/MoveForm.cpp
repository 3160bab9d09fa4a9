/*
 * Builds a small modal dialog that asks for a directory name through an editable combo box, with
 * one button to accept and one to cancel. The constructor creates and places the controls, then
 * sizes the form from their positions. ChooseSubdirectory refills the combo box for each question
 * and runs the dialog, so one instance can serve many calls. The first instance also registers
 * itself in a global pointer, which its destructor clears.
 */
#include "MoveForm.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

#include <algorithm>

namespace quiver {

TMoveForm* MoveForm = nullptr;

TMoveForm::TMoveForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::CustomizeWindowHint)
{
    setObjectName(QStringLiteral("MoveForm"));
    setWindowTitle(QStringLiteral("Move Files To"));
    setModal(true);

    // Laid out at 96 pixels per inch and scaled to the screen.
    const double scale = logicalDpiY() / 96.0;
    // Adding 0.5 before the cast rounds to the nearest pixel: at 120 dpi the scale is 1.25, so 225
    // becomes 281.25 and then 281.
    auto px = [scale](int pixels) { return static_cast<int>(pixels * scale + 0.5); };

    CBDirs = new QComboBox(this);
    CBDirs->setObjectName(QStringLiteral("CBDirs"));
    CBDirs->setEditable(true);
    // What the user types is the answer, never a new entry of the list.
    CBDirs->setInsertPolicy(QComboBox::NoInsert);
    CBDirs->setGeometry(px(16), px(24), px(225), std::max(px(21), CBDirs->sizeHint().height()));

    Label1 = new QLabel(QStringLiteral("Subdirectory"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(px(16), px(8), px(121), px(13));
    Label1->setBuddy(CBDirs);

    BNMove = new QPushButton(QStringLiteral("&Move"), this);
    BNMove->setObjectName(QStringLiteral("BNMove"));
    BNMove->setGeometry(px(24), px(56), px(75), px(25));
    BNMove->setDefault(true);
    connect(BNMove, &QPushButton::clicked, this, &QDialog::accept);

    BNCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    BNCancel->setObjectName(QStringLiteral("BNCancel"));
    BNCancel->setGeometry(px(120), px(56), px(75), px(25));
    connect(BNCancel, &QPushButton::clicked, this, &QDialog::reject);

    setTabOrder(CBDirs, BNMove);
    setTabOrder(BNMove, BNCancel);
    FormCreate();

    if (MoveForm == nullptr)
        MoveForm = this;
}

TMoveForm::~TMoveForm()
{
    // A later instance never took the pointer, so its end must not clear it.
    if (MoveForm == this)
        MoveForm = nullptr;
}

// Needs the controls already placed. At 96 dpi this gives 2 * 16 + 225 = 257 by 56 + 25 + 8 = 89.
void TMoveForm::FormCreate()
{
    // The client area fits the controls: a margin either side of the combo box, and
    // the label's top again below the buttons.
    setFixedSize(2 * CBDirs->x() + CBDirs->width(), BNMove->y() + BNMove->height() + Label1->y());
}

void TMoveForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
    CBDirs->setFocus();
    CBDirs->lineEdit()->selectAll();
}

bool TMoveForm::ChooseSubdirectory(const QStringList& dirs, QString& directory)
{
    CBDirs->clear();
    CBDirs->addItems(dirs);
    // Must follow addItems, because filling an empty combo box selects its first item and would
    // overwrite the starting text.
    CBDirs->setEditText(directory);
    if (exec() != QDialog::Accepted)
        return false;
    directory = CBDirs->currentText();
    return true;
}

}  // namespace quiver
