/*
 * Lets the user pick a version from a container's history, or ask for the history to be cleared.
 * HistoryRows turns the entries into display text, and ChooseVersion lists such rows, runs the
 * dialog and returns the choice. The buttons and the list all go through Choose, which records the
 * choice in FChoice and closes the dialog. Nothing is restored or cleared here; that is left to
 * the caller.
 */
#include "HistoryForm.h"

#include "ListView.h"
#include "NameCodec.h"
#include "containers/History.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace quiver {

namespace {

// Holds the version number as a number beside its text in column 0, so Choose need not parse what
// is displayed.
constexpr int NumberRole = Qt::UserRole;

}  // namespace

// Walks the entries backwards: versions 1, 2, 3 give rows 3, 2, 1. No entries give no rows, which
// ChooseVersion handles with a text of its own.
std::vector<THistoryRow> HistoryRows(const std::vector<THistoryEntry>& entries)
{
    std::vector<THistoryRow> rows;
    rows.reserve(entries.size());
    for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry)
        rows.push_back(
            {entry->Number,
             QLocale().toString(QDateTime::fromSecsSinceEpoch(entry->Time).toLocalTime(), QLocale::ShortFormat),
             DecodeName(entry->Summary), ReadableSize(entry->Size)});
    return rows;
}

THistoryForm::THistoryForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("HistoryForm"));
    setWindowTitle(QStringLiteral("History"));
    setModal(true);

    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setWordWrap(true);
    // The label includes the container's name, and a name that looks like markup must appear as it
    // is.
    Label1->setTextFormat(Qt::PlainText);

    LVVersions = new QTreeWidget(this);
    LVVersions->setObjectName(QStringLiteral("LVVersions"));
    LVVersions->setHeaderLabels(
        {QStringLiteral("Version"), QStringLiteral("Time"), QStringLiteral("Change"), QStringLiteral("Size")});
    LVVersions->setRootIsDecorated(false);
    LVVersions->setUniformRowHeights(true);
    LVVersions->setSelectionMode(QAbstractItemView::SingleSelection);
    LVVersions->setSelectionBehavior(QAbstractItemView::SelectRows);
    // The spare width goes to column 2, the change, instead of the last column.
    LVVersions->header()->setStretchLastSection(false);
    LVVersions->header()->setSectionResizeMode(2, QHeaderView::Stretch);
    connect(LVVersions, &QTreeWidget::itemSelectionChanged, this, &THistoryForm::SelectionChanged);
    // Activating a row takes the same path as the Restore button.
    connect(LVVersions, &QTreeWidget::itemActivated, this, [this] { Choose(THistoryChoice::hcRestore); });

    BNRestore = new QPushButton(QStringLiteral("&Restore"), this);
    BNRestore->setObjectName(QStringLiteral("BNRestore"));
    connect(BNRestore, &QPushButton::clicked, this, [this] { Choose(THistoryChoice::hcRestore); });
    BNClear = new QPushButton(QStringLiteral("C&lear History"), this);
    BNClear->setObjectName(QStringLiteral("BNClear"));
    connect(BNClear, &QPushButton::clicked, this, [this] { Choose(THistoryChoice::hcClear); });
    BNClose = new QPushButton(QStringLiteral("&Close"), this);
    BNClose->setObjectName(QStringLiteral("BNClose"));
    connect(BNClose, &QPushButton::clicked, this, &QDialog::reject);
    // Return in the list restores only the version the user picked, never by default.
    for (QPushButton* button : {BNRestore, BNClear, BNClose})
        button->setAutoDefault(false);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BNRestore);
    buttons->addWidget(BNClear);
    buttons->addStretch(1);
    buttons->addWidget(BNClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(LVVersions, 1);
    layout->addLayout(buttons);
    resize(560, 360);
}

THistoryChoice THistoryForm::ChooseVersion(const QString& container, const std::vector<THistoryRow>& rows)
{
    // The form can be used again, so the last choice is wiped first. Closing the dialog without
    // choosing then returns this default, not an earlier answer.
    FChoice = {};
    LVVersions->clear();
    QList<QTreeWidgetItem*> items;
    for (const THistoryRow& row : rows) {
        auto* item = new QTreeWidgetItem(QStringList{QString::number(row.Number), row.Time, row.Summary, row.Size});
        item->setData(0, NumberRole, QVariant::fromValue<qulonglong>(row.Number));
        item->setTextAlignment(0, Qt::AlignRight | Qt::AlignVCenter);
        item->setTextAlignment(3, Qt::AlignRight | Qt::AlignVCenter);
        items << item;
    }
    LVVersions->addTopLevelItems(items);
    // Column 2 is left out because it stretches to the width that remains.
    for (int column : {0, 1, 3})
        LVVersions->resizeColumnToContents(column);
    Label1->setText(rows.empty() ? QStringLiteral("No versions of %1 are kept yet: its history begins with the next "
                                                  "change Quiver or quiver-cli makes to it.")
                                       .arg(container)
                                 : QStringLiteral("Versions of %1, newest first. Each is the container as it was "
                                                  "before the change beside it. Restore puts the chosen one back, "
                                                  "as a change that can be undone in turn.")
                                       .arg(container));
    BNClear->setEnabled(!rows.empty());
    // Called directly, since filling the list need not signal a selection change; Restore stays
    // disabled until a row is selected.
    SelectionChanged();
    LVVersions->setFocus();
    // Blocks until Choose accepts or the user closes the dialog, so FChoice is final when it is
    // returned.
    exec();
    return FChoice;
}

// A restore with no row selected returns early, leaving the dialog open and FChoice untouched.
// Clearing needs no row, so Number then keeps its default and only Action tells the caller what to
// do.
void THistoryForm::Choose(THistoryChoice::TAction action)
{
    const QList<QTreeWidgetItem*> selected = LVVersions->selectedItems();
    if (action == THistoryChoice::hcRestore) {
        if (selected.isEmpty())
            return;
        FChoice.Number = selected.first()->data(0, NumberRole).toULongLong();
    }
    FChoice.Action = action;
    accept();
}

void THistoryForm::SelectionChanged()
{
    BNRestore->setEnabled(!LVVersions->selectedItems().isEmpty());
}

}  // namespace quiver
