/*
 * Keeps container entries in one table model and shows them through a report tree and an icon list
 * that share a selection model. Entries arrive through BeginFill, Append and EndFill, pass an
 * optional filter, and are turned into text, icons and colours only when a view asks for a cell.
 * Each sort works out an order of item positions first and hands it to Reorder, which moves the
 * items once and carries the selection along. Double clicks, header clicks and navigation keys
 * leave the widget as signals, while an edited name goes out through the OnEdited handler.
 * Whatever replaces rows or columns runs between beginResetModel and endResetModel, so the views
 * drop their old indexes.
 */
#include "ListView.h"

#include "NameCodec.h"
#include "NameOrder.h"
#include "containers/Container.h"
#include "containers/NameCompare.h"
#include "containers/Paths.h"

#include <QApplication>
#include <QBrush>
#include <QColor>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QScopedValueRollback>
#include <QStackedLayout>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <map>
#include <numeric>

namespace quiver {

namespace {

// A label edit starts with the base name selected, so typing keeps the extension.
class TNameDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The line edit is also the context of the timer below, so if the editor is destroyed
        // before the event loop runs again, the call is dropped and no dangling pointer is used.
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        // The view selects all of the text once the editor is set up; this comes after.
        if (auto* line = qobject_cast<QLineEdit*>(editor))
            QTimer::singleShot(0, line, [line] {
                const QString text = line->text();
                const qsizetype dot = text.lastIndexOf(QLatin1Char('.'));
                // The dot must have text before it within the last path part. "a.b.txt" selects
                // "a.b"; "dir\.cfg" has its dot at 4, which is not above 3 + 1, so the view's
                // selection of the whole text stays.
                if (dot > 0 && dot > text.lastIndexOf(QLatin1Char('\\')) + 1)
                    line->setSelection(0, static_cast<int>(dot));
            });
        return editor;
    }
};

// Every item of the icon and list styles takes one cell of the grid; measuring each
// name would cost a text layout per entry.
class TCellDelegate final : public TNameDelegate {
public:
    using TNameDelegate::TNameDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // A default QSize is invalid, so items are measured in the ordinary way until SetViewStyle
        // has stored a cell.
        return FCell.isValid() ? FCell : TNameDelegate::sizeHint(option, index);
    }

    QSize FCell;
};

// Pale tints, so the text keeps its contrast in the selection and in a light theme.
QVariant MarkBackground(TCompareMark mark)
{
    // An unchanged entry gets no tint here; data() greys its text instead. The empty QVariant
    // leaves the background to the view.
    switch (mark) {
    case cmAdded: return QBrush(QColor(214, 245, 214));
    case cmChanged: return QBrush(QColor(255, 236, 196));
    case cmMoved: return QBrush(QColor(220, 230, 250));
    default: return {};
    }
}

}  // namespace

QString CompareMarkText(TCompareMark mark)
{
    switch (mark) {
    case cmSame: return QStringLiteral("Same");
    case cmChanged: return QStringLiteral("Changed");
    case cmMoved: return QStringLiteral("Moved");
    case cmAdded: return QStringLiteral("Added");
    default: return {};
    }
}

QString ReadableSize(std::int64_t bytes)
{
    // The traditional format counts in steps of 1024 but writes the short unit names, so 1536
    // bytes reads as 1.5 kB, with the decimal sign of the locale.
    return QLocale().formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat);
}

std::string TypeKey(std::string_view name)
{
    return UpperCaseAscii(std::string(EntryExtension(name)));
}

int CompareByType(const TListItem& a, const TListItem& b)
{
    // std::string compares its bytes as unsigned, a shorter prefix first.
    int order = TypeKey(a.Name).compare(TypeKey(b.Name));
    // Reduced to -1, 0 or 1, because compare promises only the sign of its result.
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

int CompareBySize(const TListItem& a, const TListItem& b)
{
    // The sizes are compared, not subtracted, so a difference too large for an int cannot turn the
    // sign round.
    if (a.Info->Size > b.Info->Size)
        return 1;
    return a.Info->Size == b.Info->Size ? 0 : -1;
}

int TDirListModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent is a cell, and cells have no children. Answering with the full count there
    // would make the tree view see a nested list under each row.
    return parent.isValid() ? 0 : static_cast<int>(Count());
}

int TDirListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(FColumns.size());
}

QVariant TDirListModel::data(const QModelIndex& index, int role) const
{
    // Item() and FColumns are indexed without checks below, so an index past the present rows or
    // columns has to be turned away here.
    if (!index.isValid() || static_cast<std::size_t>(index.row()) >= Count() ||
        static_cast<std::size_t>(index.column()) >= FColumns.size())
        return {};
    const TListItem& item = Item(static_cast<std::size_t>(index.row()));
    const TListField field = FColumns[static_cast<std::size_t>(index.column())].Field;
    switch (role) {
    case Qt::DisplayRole:
    // Editing starts from the same text as the display. For the name that is ShownName, without
    // the directory part, so the handler receives a name in that form too.
    case Qt::EditRole:
        switch (field) {
        case lfName: return DecodeName(item.ShownName());
        case lfSize: return ReadableSize(item.Info->Size);
        case lfType: return QString::fromStdString(EntryTypeText(item.Name, item.Type));
        case lfOffset: return QString::number(item.Info->Offset);
        case lfDirectory: return DecodeName(item.Directory());
        // Position counts from 0 and the column from 1: the first entry shows "1".
        case lfOrder: return QString::number(item.Position + 1);
        case lfCompared: return CompareMarkText(MarkOf(item));
        default: return QString();
        }
    case Qt::BackgroundRole: return MarkBackground(MarkOf(item));
    case Qt::ForegroundRole:
        // What did not change steps back, so the differences stand out.
        if (MarkOf(item) == cmSame)
            return QBrush(QColor(128, 128, 128));
        return {};
    case Qt::DecorationRole:
        if (field != lfName)
            return {};
        // The category serves as an index into the icon list. When the list is empty or too short
        // for it, the single FIcon is used.
        if (const auto category = static_cast<std::size_t>(EntryCategory(item.Type)); category < FCategoryIcons.size())
            return FCategoryIcons[category];
        return FIcon;
    case Qt::ToolTipRole:
        // The icon styles elide long names; a readable size hides the exact one.
        if (field == lfName)
            return DecodeName(item.ShownName());
        if (field == lfSize)
            return QLocale().toString(static_cast<qlonglong>(item.Info->Size)) + QStringLiteral(" bytes");
        // Only the digits are upper-cased, as the prefix is joined afterwards: 255 gives "0xFF".
        if (field == lfOffset)
            return QStringLiteral("0x") + QString::number(item.Info->Offset, 16).toUpper();
        return {};
    case Qt::TextAlignmentRole:
        if (field == lfSize || field == lfOffset || field == lfOrder)
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    default: return {};
    }
}

QVariant TDirListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // The caption returned here is also the key under which TListView keeps dragged widths, so two
    // columns with the same caption share one width.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        static_cast<std::size_t>(section) >= FColumns.size())
        return {};
    return FColumns[static_cast<std::size_t>(section)].Caption;
}

Qt::ItemFlags TDirListModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    // Only the name cell can be edited. ColumnOf gives -1 when no name column is set, which
    // matches no valid index.
    if (FEditable && index.column() == ColumnOf(lfName))
        flags |= Qt::ItemIsEditable;
    return flags;
}

bool TDirListModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // The model writes nothing into the item itself. The handler carries out the rename and
    // answers whether it was accepted; dataChanged then makes the views read the cell again.
    if (role != Qt::EditRole || index.column() != ColumnOf(lfName) || !OnEdited)
        return false;
    if (!OnEdited(static_cast<std::size_t>(index.row()), value.toString()))
        return false;
    emit dataChanged(index, index);
    return true;
}

void TDirListModel::SetCompareMarks(std::vector<TCompareMark> marks)
{
    // The filter is run again after the marks are stored, so a filter that asks MarkOf sees the
    // new ones. The rows may change with it, hence a full reset and not just a repaint.
    beginResetModel();
    FMarks = std::move(marks);
    ApplyFilter();
    endResetModel();
}

void TDirListModel::SetColumns(std::vector<TListColumn> columns)
{
    beginResetModel();
    FColumns = std::move(columns);
    endResetModel();
}

int TDirListModel::ColumnOf(TListField field) const
{
    // The first column with the field wins. Callers must check for -1 before using the result as a
    // section number.
    for (std::size_t i = 0; i < FColumns.size(); ++i)
        if (FColumns[i].Field == field)
            return static_cast<int>(i);
    return -1;
}

void TDirListModel::Clear()
{
    // The filter, the columns and the compare marks survive this; only the items and the row list
    // go.
    beginResetModel();
    FItems.clear();
    FItems.shrink_to_fit();
    FShown.clear();
    FShown.shrink_to_fit();
    endResetModel();
}

void TDirListModel::BeginFill(std::size_t expected)
{
    // Leftovers of a fill that never reached EndFill are dropped here. The expected count only
    // reserves room, so a wrong guess costs time but loses no entries.
    FPending.clear();
    FPending.reserve(expected);
}

void TDirListModel::Append(std::string name, TFileInfo* info, std::size_t nameStart, TEntryType type,
                           std::size_t position)
{
    FPending.push_back({std::move(name), info, nameStart, type, position});
}

void TDirListModel::EndFill()
{
    beginResetModel();
    // A fill adds to what is already listed: 3 items and 2 pending ones make 5. To replace the
    // list, call Clear first. An empty list takes over the gathered vector whole, without moving
    // the items one by one.
    if (FItems.empty()) {
        FItems.swap(FPending);
    } else {
        FItems.reserve(FItems.size() + FPending.size());
        std::move(FPending.begin(), FPending.end(), std::back_inserter(FItems));
    }
    FPending = {};
    // FShown still describes the items from before the fill, so it must be rebuilt before
    // endResetModel lets the views ask for rows.
    ApplyFilter();
    endResetModel();
}

void TDirListModel::SetFilter(TItemFilter keep)
{
    beginResetModel();
    FFilter = std::move(keep);
    ApplyFilter();
    endResetModel();
}

void TDirListModel::ApplyFilter()
{
    // Callers hold the model in a reset while this runs. With a filter, FShown lists the kept
    // positions in ascending order: keeping the first and third of three items gives 0, 2. Without
    // one it stays empty, because Count and Item then read FItems directly.
    FShown.clear();
    if (!FFilter) {
        FShown.shrink_to_fit();
        return;
    }
    for (std::size_t i = 0; i < FItems.size(); ++i)
        if (FFilter(FItems[i]))
            FShown.push_back(i);
}

void TDirListModel::Reorder(const std::vector<std::size_t>& order)
{
    // Must come before any change: on this signal the selection model saves its ranges as
    // persistent indexes, which are remapped at the end.
    emit layoutAboutToBeChanged();
    // The row each item had, and the row it gets: the filter keeps the same items.
    constexpr int hidden = -1;
    // Here order[i] is the old position of the item that ends up at i. With items A, B, C, a
    // filter showing A and C, and order 2, 0, 1, this table holds 0, -1, 1.
    std::vector<int> oldRowOf(FItems.size(), hidden);
    for (std::size_t row = 0; row < Count(); ++row)
        oldRowOf[FFilter ? FShown[row] : row] = static_cast<int>(row);
    std::vector<int> newRowOfOldRow(Count());
    // Cleared only now, since the table above was read from FShown and Count() takes the number of
    // rows from it while a filter is set.
    if (FFilter)
        FShown.clear();
    int nextRow = 0;
    for (std::size_t i = 0; i < order.size(); ++i) {
        // Walking the new positions in ascending order hands out the new rows in order as well. In
        // the example C gets row 0 and A row 1, B is skipped, and FShown becomes 0, 1 without
        // calling the filter again.
        const int oldRow = oldRowOf[order[i]];
        if (oldRow != hidden) {
            newRowOfOldRow[static_cast<std::size_t>(oldRow)] = nextRow++;
            if (FFilter)
                FShown.push_back(i);
        }
    }
    // The items move along the cycles of the order, in place: a second array of a
    // million items would be the largest thing the window holds.
    std::vector<bool> placed(order.size());
    // Order 2, 0, 1 on A, B, C: A is lifted out, C moves to 0, B moves to 2, and A lands in 1,
    // giving C, A, B. The inner loop ends only because order is a permutation; with 1, 1 it would
    // never come back to its start.
    for (std::size_t start = 0; start < order.size(); ++start) {
        if (placed[start])
            continue;
        TListItem first = std::move(FItems[start]);
        std::size_t at = start;
        while (order[at] != start) {
            FItems[at] = std::move(FItems[order[at]]);
            placed[at] = true;
            at = order[at];
        }
        FItems[at] = std::move(first);
        placed[at] = true;
    }
    // Selected, current and other remembered indexes still carry old rows. Each is pointed at the
    // new row of its item, with its column unchanged, before layoutChanged tells the views to use
    // them.
    QModelIndexList from = persistentIndexList();
    QModelIndexList to;
    to.reserve(from.size());
    for (const QModelIndex& index : from)
        to << this->index(newRowOfOldRow[static_cast<std::size_t>(index.row())], index.column());
    changePersistentIndexList(from, to);
    emit layoutChanged();
}

TListView::TListView(QWidget* parent) : QWidget(parent), FModel(new TDirListModel(this))
{
    FStack = new QStackedLayout(this);
    FStack->setContentsMargins(0, 0, 0, 0);

    FReport = new QTreeView(this);
    FReport->setObjectName(QStringLiteral("LVDirReport"));
    FReport->setRootIsDecorated(false);
    FReport->setItemsExpandable(false);
    FReport->setUniformRowHeights(true);
    FReport->setAllColumnsShowFocus(true);
    // The view must not sort by itself: a header click only goes out as ColumnClick, and Sort sets
    // the indicator to match.
    FReport->setSortingEnabled(false);
    FReport->setModel(FModel);
    FReport->setItemDelegate(new TNameDelegate(FReport));
    FReport->header()->setSectionsClickable(true);
    FReport->header()->setSortIndicatorShown(false);
    FReport->header()->setStretchLastSection(false);
    FReport->header()->setSectionsMovable(false);
    FReport->header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    connect(FReport->header(), &QHeaderView::sectionClicked, this, &TListView::ColumnClick);
    // Remembers widths by caption, so a column finds its width again when the set or order of
    // columns changes. Resizes made while FSizing is set come from this class and are ignored.
    connect(FReport->header(), &QHeaderView::sectionResized, this, [this](int column, int, int width) {
        // Hiding a column resizes it to nothing; that is no width to keep.
        if (!FSizing && width > 0 && column < FModel->columnCount())
            FUserWidths[FModel->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString()] = width;
    });

    FIcons = new QListView(this);
    FIcons->setObjectName(QStringLiteral("LVDirIcons"));
    FIcons->setModel(FModel);
    // Has to follow setModel on both views, because setModel gives a view a new selection model.
    // Setting a model again on either view would break the sharing.
    FIcons->setSelectionModel(FReport->selectionModel());
    FIcons->setUniformItemSizes(true);
    FIcons->setMovement(QListView::Static);
    FIcons->setResizeMode(QListView::Adjust);
    // Items are laid out in batches of 2000 with the event loop running in between, so a long list
    // does not block the window.
    FIcons->setLayoutMode(QListView::Batched);
    FIcons->setBatchSize(2000);
    FIcons->setTextElideMode(Qt::ElideRight);
    FIcons->setItemDelegate(new TCellDelegate(FIcons));

    for (QAbstractItemView* view :
         {static_cast<QAbstractItemView*>(FReport), static_cast<QAbstractItemView*>(FIcons)}) {
        view->setSelectionMode(QAbstractItemView::ExtendedSelection);
        view->setSelectionBehavior(QAbstractItemView::SelectRows);
        view->setEditTriggers(QAbstractItemView::NoEditTriggers);
        view->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(view, &QAbstractItemView::doubleClicked, this, [this] { emit DblClick(); });
        connect(view, &QWidget::customContextMenuRequested, this,
                [this, view](const QPoint& position) { ShowPopup(view->viewport()->mapToGlobal(position)); });
        // The filter sits on both objects because mouse presses arrive at the viewport, while keys
        // arrive at the view itself.
        view->viewport()->installEventFilter(this);
        view->installEventFilter(this);
        FStack->addWidget(view);
    }
    setFocusProxy(FReport);
    SetViewStyle(vsReport);
}

QItemSelectionModel* TListView::Selection() const
{
    return FReport->selectionModel();
}

void TListView::SetViewStyle(TViewStyle style)
{
    FViewStyle = style;
    if (style == vsReport) {
        FReport->setIconSize(QSize(16, 16));
        FStack->setCurrentWidget(FReport);
        setFocusProxy(FReport);
        return;
    }
    const QFontMetrics metrics = FIcons->fontMetrics();
    QSize grid;
    // With an average character width of 7 and a line spacing of 16, the icon cell is max(76, 117)
    // by 32 + 32 + 10, or 117 by 74: room for the icon and two lines of text.
    if (style == vsIcon) {
        FIcons->setViewMode(QListView::IconMode);
        FIcons->setIconSize(QSize(32, 32));
        FIcons->setWordWrap(true);
        grid = QSize(std::max(76, metrics.averageCharWidth() * 15 + 12), 32 + 2 * metrics.lineSpacing() + 10);
    } else {
        FIcons->setViewMode(QListView::ListMode);
        FIcons->setIconSize(QSize(16, 16));
        FIcons->setWordWrap(false);
        // Small icons fill rows from left to right, the list style fills columns from top to
        // bottom; wrapping starts the next row or column at the edge of the view.
        FIcons->setFlow(style == vsSmallIcon ? QListView::LeftToRight : QListView::TopToBottom);
        FIcons->setWrapping(true);
        grid = QSize(16 + 8 + metrics.averageCharWidth() * 22, std::max(18, metrics.height() + 2));
    }
    // Uniform cells keep a million items cheap to lay out; longer names are elided.
    FIcons->setGridSize(grid);
    // The cell is a little smaller than the grid: a grid of 178 by 18 gives 174 by 16. The cast
    // relies on the constructor having installed a TCellDelegate, so another delegate there needs
    // a change here.
    static_cast<TCellDelegate*>(FIcons->itemDelegate())->FCell = grid - QSize(4, 2);
    FStack->setCurrentWidget(FIcons);
    setFocusProxy(FIcons);
}

void TListView::SetReadOnly(bool readOnly)
{
    // The model comes first, as SetEditTriggers reads Editable() from it.
    FModel->SetEditable(!readOnly);
    SetEditTriggers(true);
}

void TListView::SetEditTriggers(bool slowClick)
{
    QAbstractItemView::EditTriggers triggers = QAbstractItemView::NoEditTriggers;
    if (FModel->Editable()) {
        // The edit key works whenever the list is editable. Only the slow click on a selected item
        // is switched on and off, at each mouse press.
        triggers = QAbstractItemView::EditKeyPressed;
        if (slowClick)
            triggers |= QAbstractItemView::SelectedClicked;
    }
    FReport->setEditTriggers(triggers);
    FIcons->setEditTriggers(triggers);
}

bool TListView::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && (watched == FReport || watched == FIcons)) {
        auto* view = static_cast<QAbstractItemView*>(watched);
        auto* key = static_cast<QKeyEvent*>(event);
        // Keys the label editor leaves come up through the view; they are the editor's.
        if (QWidget* focus = QApplication::focusWidget();
            focus != nullptr && focus != view && view->isAncestorOf(focus))
            return false;
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && key->modifiers() == Qt::NoModifier) {
            // As the double click: the selected entries.
            if (Selection()->hasSelection())
                emit DblClick();
            // Enter is consumed even with nothing selected, so the view does not act on it as
            // well.
            return true;
        }
        if ((key->key() == Qt::Key_Backspace && key->modifiers() == Qt::NoModifier) ||
            (key->key() == Qt::Key_Up && key->modifiers() == Qt::AltModifier)) {
            emit ParentDir();
            return true;
        }
        return false;
    }
    if (event->type() != QEvent::MouseButtonPress)
        return false;
    // A press is only observed: the filter runs before the view handles it, adjusts the edit
    // triggers, and then lets the event through.
    for (QAbstractItemView* view : {static_cast<QAbstractItemView*>(FReport), static_cast<QAbstractItemView*>(FIcons)})
        if (watched == view->viewport())
            PressedOnItem(view, static_cast<QMouseEvent*>(event)->position().toPoint());
    return false;
}

void TListView::PressedOnItem(QAbstractItemView* view, const QPoint& position)
{
    // The view decides at the release whether the click renames; the selection it
    // looks at then is already the one the release made.
    const QModelIndex index = view->indexAt(position);
    // This is still the selection from before the press. With rows 2 to 4 selected, a press on row
    // 3 finds a range wider than one row, so the slow click is off; with row 3 alone it is on.
    const QItemSelection selection = Selection()->selection();
    const bool onlySelected = index.isValid() && selection.size() == 1 && selection.first().top() == index.row() &&
                              selection.first().bottom() == index.row();
    SetEditTriggers(onlySelected);
}

void TListView::SetColumns(std::vector<TListColumn> columns)
{
    const QScopedValueRollback<bool> sizing(FSizing, true);
    // The model gets a copy, because the loop below still reads the columns. Its reset creates the
    // header sections, which must exist before they can be given widths.
    FModel->SetColumns(columns);
    for (std::size_t i = 0; i < columns.size(); ++i)
        FReport->header()->resizeSection(static_cast<int>(i), FUserWidths.value(columns[i].Caption, columns[i].Width));
}

void TListView::SetFieldShown(TListField field, bool shown)
{
    const QScopedValueRollback<bool> sizing(FSizing, true);
    // Hiding affects the report's header only. The model keeps the column, so column numbers do
    // not shift, and a field without a column is ignored.
    if (const int column = FModel->ColumnOf(field); column >= 0)
        FReport->setColumnHidden(column, !shown);
}

int TListView::ColumnWidth(int column) const
{
    return FReport->header()->sectionSize(column);
}

void TListView::BeginUpdate()
{
    // Only the outermost bracket touches the views: after two calls the first EndUpdate brings the
    // depth to 1 and drawing stays off. An EndUpdate without a partner is ignored, so the depth
    // cannot go below 0.
    if (FUpdateDepth++ == 0) {
        FReport->setUpdatesEnabled(false);
        FIcons->setUpdatesEnabled(false);
    }
}

void TListView::EndUpdate()
{
    if (FUpdateDepth > 0 && --FUpdateDepth == 0) {
        FReport->setUpdatesEnabled(true);
        FIcons->setUpdatesEnabled(true);
    }
}

void TListView::Clear()
{
    BeginUpdate();
    FModel->Clear();
    EndUpdate();
}

void TListView::SelectAll()
{
    // With no rows or columns there is no corner cell to build a range from.
    if (FModel->Count() == 0 || FModel->columnCount() == 0)
        return;
    BeginUpdate();
    // One range covers all rows, which is far cheaper than selecting them singly. It spans hidden
    // columns too, so whole rows count as selected.
    Selection()->select(QItemSelection(FModel->index(0, 0), FModel->index(Count() - 1, FModel->columnCount() - 1)),
                        QItemSelectionModel::Select);
    EndUpdate();
}

std::vector<bool> TListView::SelectedRowMap() const
{
    // One flag for each shown row, so ranges in any order, or overlapping ones, still count a row
    // once.
    std::vector<bool> selected(FModel->Count(), false);
    for (const QItemSelectionRange& range : Selection()->selection())
        for (int row = range.top(); row <= range.bottom(); ++row)
            selected[static_cast<std::size_t>(row)] = true;
    return selected;
}

void TListView::InvertSelection()
{
    if (FModel->Count() == 0 || FModel->columnCount() == 0)
        return;
    // Runs of unselected rows become one range each: of 6 rows with 1 and 2 selected, the result
    // is 0 to 0 and 3 to 5. If all rows were selected the result is empty, and ClearAndSelect then
    // leaves nothing selected.
    std::vector<bool> selected = SelectedRowMap();
    QItemSelection inverted;
    const int lastColumn = FModel->columnCount() - 1;
    const int count = Count();
    for (int row = 0; row < count;) {
        if (selected[static_cast<std::size_t>(row)]) {
            ++row;
            continue;
        }
        int first = row;
        while (row < count && !selected[static_cast<std::size_t>(row)])
            ++row;
        inverted.append(QItemSelectionRange(FModel->index(first, 0), FModel->index(row - 1, lastColumn)));
    }
    BeginUpdate();
    Selection()->select(inverted, QItemSelectionModel::ClearAndSelect);
    EndUpdate();
}

std::vector<std::size_t> TListView::SelectedRows() const
{
    // Going through the flags gives the rows in ascending order, whatever order they were selected
    // in.
    std::vector<bool> selected = SelectedRowMap();
    std::vector<std::size_t> rows;
    for (std::size_t row = 0; row < selected.size(); ++row)
        if (selected[row])
            rows.push_back(row);
    return rows;
}

bool TListView::IsSelected(std::size_t row) const
{
    // The views select whole rows, so the first column answers for all of them.
    return Selection()->isSelected(FModel->index(static_cast<int>(row), 0));
}

void TListView::AlphaSort(bool descending)
{
    // The locale's order, letter case significant, as file browsers sort names.
    const TDirListModel& model = *FModel;
    // Sorts all items, also those the filter hides, since Reorder expects a position for each item
    // and not just for each row.
    FModel->Reorder(CollatedOrder(
        model.AllCount(), [&](std::size_t i) { return model.AllItem(i).ShownName(); }, descending));
}

void TListView::CustomSort(int (*compare)(const TListItem&, const TListItem&), bool descending)
{
    // Positions are sorted while the items stay where they are, so a comparison can read them by
    // index; Reorder then moves them once.
    std::vector<std::size_t> order(FModel->AllCount());
    std::iota(order.begin(), order.end(), std::size_t(0));
    // Descending swaps the operands, so equal keys still keep their order.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return descending ? compare(FModel->AllItem(b), FModel->AllItem(a)) < 0
                          : compare(FModel->AllItem(a), FModel->AllItem(b)) < 0;
    });
    FModel->Reorder(order);
}

namespace {

// The order of the items by one key each, worked out once: comparing through the items
// would reach into a million scattered records, or build a text, at every comparison.
// Each key sorts beside its position, so a comparison reads one place in memory.
template <class TKey>
std::vector<std::size_t> OrderByKeys(std::vector<TKey> keys, bool descending)
{
    // Keys 5, 9, 5 give the order 0, 2, 1 ascending and 1, 0, 2 descending: the two equal keys
    // stay in sequence either way, although std::sort itself does not promise that.
    std::vector<std::pair<TKey, std::size_t>> rows;
    rows.reserve(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i)
        rows.emplace_back(std::move(keys[i]), i);
    keys = {};
    // The position breaks ties, so equal keys keep their order both ways.
    std::sort(rows.begin(), rows.end(), [&](const auto& a, const auto& b) {
        if (a.first < b.first)
            return !descending;
        if (b.first < a.first)
            return descending;
        return a.second < b.second;
    });
    std::vector<std::size_t> order(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i)
        order[i] = rows[i].second;
    return order;
}

template <class TKeyOf>
auto KeysOf(const TDirListModel& model, TKeyOf keyOf)
{
    // The call inside decltype is never run, so an empty model is fine here. The keys stand in
    // item order, which is what lets OrderByKeys use their index as the item position.
    std::vector<decltype(keyOf(model.AllItem(0)))> keys;
    keys.reserve(model.AllCount());
    for (std::size_t i = 0; i < model.AllCount(); ++i)
        keys.push_back(keyOf(model.AllItem(i)));
    return keys;
}

}  // namespace

void TListView::Sort(TSortKey key, bool descending)
{
    // Stays lfNone for skNone: the items keep their order and only the indicator at the end is
    // affected.
    TListField field = lfNone;
    const TDirListModel& model = *FModel;
    switch (key) {
    case skNone: break;
    case skName:
        AlphaSort(descending);
        field = lfName;
        break;
    case skSize:
        FModel->Reorder(OrderByKeys(KeysOf(model, [](const TListItem& item) { return item.Info->Size; }), descending));
        field = lfSize;
        break;
    case skExtension:
        FModel->Reorder(
            OrderByKeys(KeysOf(model, [](const TListItem& item) { return TypeKey(item.Name); }), descending));
        // Both type sorts put the indicator on the type column, though this one compares
        // extensions and not the text shown there.
        field = lfType;
        break;
    case skType: {
        // By the text, then the extension. Items of one type and extension say the same,
        // so each such pair gets its text once and a rank, and the items sort by rank.
        using TPairs = std::map<std::pair<int, std::string>, std::uint32_t>;
        // Map iterators stay valid as more pairs are added, so each item can hold on to its pair
        // now and read the rank written into it later.
        TPairs pairs;
        std::vector<TPairs::iterator> pairOf;
        pairOf.reserve(FModel->AllCount());
        for (std::size_t i = 0; i < FModel->AllCount(); ++i) {
            const TListItem& item = FModel->AllItem(i);
            pairOf.push_back(pairs.try_emplace({item.Type, TypeKey(item.Name)}, 0).first);
        }
        std::vector<std::pair<std::string, TPairs::iterator>> texts;
        for (auto pair = pairs.begin(); pair != pairs.end(); ++pair) {
            // The map keeps only the extension, so a one-letter name is built around it: ".TXT"
            // asks for the text of "x.TXT". The extension added at the end orders different
            // extensions that share a text.
            const auto& [type, extension] = pair->first;
            // "\0" sorts before any letter, so a shorter text comes first.
            texts.push_back({EntryTypeText("x" + extension, static_cast<TEntryType>(type)) + '\0' + extension, pair});
        }
        std::sort(texts.begin(), texts.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (std::size_t rank = 0; rank < texts.size(); ++rank)
            texts[rank].second->second = static_cast<std::uint32_t>(rank);
        // Items of the pairs TXT, PNG, TXT, when the PNG text sorts first, get the keys 1, 0, 1
        // and thus the order 1, 0, 2. The sort compares integers and no strings.
        std::vector<std::uint32_t> keys;
        keys.reserve(pairOf.size());
        for (const TPairs::iterator& pair : pairOf)
            keys.push_back(pair->second);
        FModel->Reorder(OrderByKeys(std::move(keys), descending));
        field = lfType;
        break;
    }
    case skOffset:
        FModel->Reorder(
            OrderByKeys(KeysOf(model, [](const TListItem& item) { return item.Info->Offset; }), descending));
        field = lfOffset;
        break;
    case skDirectory:
        // These keys are views into the items' own names. That holds because the order is complete
        // before Reorder starts to move the items.
        FModel->Reorder(OrderByKeys(KeysOf(model, [](const TListItem& item) { return item.Directory(); }), descending));
        field = lfDirectory;
        break;
    case skOrder:
        FModel->Reorder(OrderByKeys(KeysOf(model, [](const TListItem& item) { return item.Position; }), descending));
        field = lfOrder;
        break;
    }
    QHeaderView* header = FReport->header();
    const int column = FModel->ColumnOf(field);
    // A list sorted by a field without a column shows no indicator, so that none is left on the
    // column of an earlier sort.
    header->setSortIndicatorShown(column >= 0);
    if (column >= 0)
        header->setSortIndicator(column, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
}

TSortKey TListView::SortKeyOfColumn(int column) const
{
    // The type column maps to skType, the text it shows, and not to skExtension. The compare
    // column has no sort key and falls to skNone.
    if (column < 0 || static_cast<std::size_t>(column) >= FModel->Columns().size())
        return skNone;
    switch (FModel->Columns()[static_cast<std::size_t>(column)].Field) {
    case lfName: return skName;
    case lfSize: return skSize;
    case lfType: return skType;
    case lfOffset: return skOffset;
    case lfDirectory: return skDirectory;
    case lfOrder: return skOrder;
    default: return skNone;
    }
}

void TListView::FitColumns()
{
    // The view measures the rows near the top, never a million of them. A width the user
    // dragged stays.
    const QScopedValueRollback<bool> sizing(FSizing, true);
    // Without the FSizing guard the resize handler would store these fitted widths as the user's,
    // and the next call would skip the columns instead of fitting them again.
    for (int column = 0; column < FModel->columnCount(); ++column)
        if (!FReport->isColumnHidden(column) &&
            !FUserWidths.contains(FModel->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString()))
            FReport->resizeColumnToContents(column);
}

void TListView::ShowPopup(const QPoint& position)
{
    // Until SetPopupMenu has supplied a menu, a right click does nothing. The call returns at once
    // and does not wait for a choice.
    if (FPopupMenu)
        FPopupMenu->popup(position);
}

}  // namespace quiver
