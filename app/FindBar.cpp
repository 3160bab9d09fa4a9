/*
 * Lays out the filter box and two switches in a row and passes their changes on as signals; the
 * filtering itself is left to whoever listens. No state is kept beside the widgets, so Text and
 * AllDirectoriesChecked give what is shown at that moment. The bar is also the event filter of the
 * box, where it takes a few keys before the line edit sees them.
 */
#include "FindBar.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>

namespace quiver {

TFindBar::TFindBar(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FindBar"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    Filter = new QLineEdit(this);
    Filter->setObjectName(QStringLiteral("Filter"));
    Filter->setPlaceholderText(QStringLiteral("Filter (*.bm;*.pal or a part of a name)"));
    Filter->setClearButtonEnabled(true);
    Filter->installEventFilter(this);
    AllDirectories = new QCheckBox(QStringLiteral("All directories"), this);
    AllDirectories->setObjectName(QStringLiteral("AllDirectories"));
    // The list keeps the focus when the switch is clicked.
    AllDirectories->setFocusPolicy(Qt::TabFocus);
    OnlyDifferences = new QCheckBox(QStringLiteral("Only differences"), this);
    OnlyDifferences->setObjectName(QStringLiteral("OnlyDifferences"));
    OnlyDifferences->setFocusPolicy(Qt::TabFocus);
    OnlyDifferences->hide();
    layout->addWidget(Filter, 1);
    layout->addWidget(AllDirectories);
    layout->addWidget(OnlyDifferences);
    connect(Filter, &QLineEdit::textChanged, this, &TFindBar::TextChanged);
    connect(AllDirectories, &QCheckBox::toggled, this, &TFindBar::AllDirectoriesToggled);
    connect(OnlyDifferences, &QCheckBox::toggled, this, &TFindBar::OnlyDifferencesToggled);
}

QString TFindBar::Text() const
{
    return Filter->text();
}

bool TFindBar::AllDirectoriesChecked() const
{
    return AllDirectories->isChecked();
}

void TFindBar::Focus()
{
    Filter->setFocus(Qt::ShortcutFocusReason);
    Filter->selectAll();
}

bool TFindBar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != Filter || event->type() != QEvent::KeyPress)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    // Enter on the numeric keypad arrives with KeypadModifier and must count as plain;
    // combinations such as Shift+Down stay with the box.
    if (key->modifiers() != Qt::NoModifier && key->modifiers() != Qt::KeypadModifier)
        return false;
    switch (key->key()) {
    // Clearing a box that held text emits textChanged, so TextChanged follows without being
    // emitted here.
    case Qt::Key_Escape: Filter->clear(); return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Down: emit EnterList(); return true;
    default: return false;
    }
}

}  // namespace quiver
