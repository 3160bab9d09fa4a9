#pragma once

// LVDir: the list of a container's entries in the four styles of a file browser.
// One model over the listing feeds a QTreeView (report) and a QListView (icons, small
// icons, list); both share one selection, so switching styles keeps it.

#include "decoders/EntryTypes.h"

#include <QAbstractTableModel>
#include <QIcon>
#include <QMap>
#include <QWidget>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class QAbstractItemView;
class QItemSelectionModel;
class QListView;
class QMenu;
class QStackedLayout;
class QTreeView;

namespace quiver {

class TFileInfo;

struct TListItem {
    std::string Name;  // relative to the listed directory, as the container stores it
    TFileInfo* Info;   // owned by the container; stale after it re-reads its directory
    // Where the name the list shows starts: past the directory when the list holds the
    // entries of every directory and Name is the full name.
    std::size_t NameStart = 0;
    TEntryType Type = etUnknown;
    // The entry's place in the container's directory, counted from 0.
    std::size_t Position = 0;

    std::string_view ShownName() const { return std::string_view(Name).substr(NameStart); }
    std::string_view Directory() const
    {
        return NameStart == 0 ? std::string_view() : std::string_view(Name).substr(0, NameStart - 1);
    }
};

// What a column of the list shows of each item.
// lfOrder is the "#" column: the entry's place in the container, counted from 1.
// lfCompared: what a comparison with another container found of the entry.
enum TListField { lfNone, lfName, lfSize, lfType, lfOffset, lfDirectory, lfOrder, lfCompared };

// What a comparison with another container or folder found of an entry of the one
// shown: cmNone while none is shown; cmAdded is only in the shown container.
enum TCompareMark : std::uint8_t { cmNone, cmSame, cmChanged, cmMoved, cmAdded };

// The orders of the list. skExtension is Arrange Icons > By Type; skType orders by
// what the Type column says; skOrder is the container's own order (Directory order).
enum TSortKey { skNone, skName, skSize, skExtension, skType, skOffset, skDirectory, skOrder };

struct TListColumn {
    QString Caption;
    int Width;  // pixels
    TListField Field = lfNone;
};

// The comparisons of the custom sorts: negative, 0 or positive.
int CompareByType(const TListItem& a, const TListItem& b);
int CompareBySize(const TListItem& a, const TListItem& b);
// The upper-cased extension the type sort compares: from the last "." that no "\" or
// ":" follows, dot included, or "".
std::string TypeKey(std::string_view name);
// "Added", "Changed", "Moved", "Same"; "" for cmNone.
QString CompareMarkText(TCompareMark mark);
// A size as people read it: "512 bytes", "1.4 MB".
QString ReadableSize(std::int64_t bytes);

class TDirListModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    // The rows shown: the items the filter keeps, in the items' order.
    std::size_t Count() const { return FFilter ? FShown.size() : FItems.size(); }
    const TListItem& Item(std::size_t row) const { return FFilter ? FItems[FShown[row]] : FItems[row]; }
    // Every item, also those the filter hides.
    std::size_t AllCount() const { return FItems.size(); }
    const TListItem& AllItem(std::size_t index) const { return FItems[index]; }

    // Shows only the items keep is true for, now and after every fill; an empty
    // function shows them all. The items stay; only the rows change.
    using TItemFilter = std::function<bool(const TListItem&)>;
    void SetFilter(TItemFilter keep);
    bool Filtered() const { return static_cast<bool>(FFilter); }
    // The column showing field, or -1.
    int ColumnOf(TListField field) const;

    void SetColumns(std::vector<TListColumn> columns);
    const std::vector<TListColumn>& Columns() const { return FColumns; }
    void Clear();

    // Items are gathered aside and published at once by EndFill, so the views never
    // see a half-filled list.
    void BeginFill(std::size_t expected);
    void Append(std::string name, TFileInfo* info, std::size_t nameStart = 0, TEntryType type = etUnknown,
                std::size_t position = 0);
    void EndFill();

    // Puts all items in the given order (a permutation of 0..AllCount()-1), keeping
    // the selection on the same items.
    void Reorder(const std::vector<std::size_t>& order);

    // The marks of a comparison, by the entries' places in the container; none ends it.
    // Each row finds its mark by its item's Position, so the list stays as fast.
    void SetCompareMarks(std::vector<TCompareMark> marks);
    TCompareMark MarkOf(const TListItem& item) const
    {
        return item.Position < FMarks.size() ? FMarks[item.Position] : cmNone;
    }
    bool Comparing() const { return !FMarks.empty(); }

    void SetEditable(bool editable) { FEditable = editable; }
    bool Editable() const { return FEditable; }
    void SetIcon(const QIcon& icon) { FIcon = icon; }
    // An icon for each TEntryCategory; without them every item shows the one icon.
    void SetCategoryIcons(std::vector<QIcon> icons) { FCategoryIcons = std::move(icons); }

    // Receives a label the user edited; true when the new name was taken. Without a
    // handler nothing is renamed and the old label stays.
    std::function<bool(std::size_t row, const QString& text)> OnEdited;

private:
    void ApplyFilter();

    std::vector<TListItem> FItems;
    // Positions in FItems of the rows, while a filter is set.
    std::vector<std::size_t> FShown;
    TItemFilter FFilter;
    std::vector<TListItem> FPending;
    std::vector<TListColumn> FColumns;
    std::vector<TCompareMark> FMarks;
    bool FEditable = false;
    QIcon FIcon;
    std::vector<QIcon> FCategoryIcons;
};

class TListView final : public QWidget {
    Q_OBJECT
public:
    enum TViewStyle { vsIcon, vsSmallIcon, vsList, vsReport };

    explicit TListView(QWidget* parent = nullptr);

    TDirListModel* Model() const { return FModel; }
    QItemSelectionModel* Selection() const;
    QTreeView* ReportView() const { return FReport; }
    QListView* IconView() const { return FIcons; }

    TViewStyle ViewStyle() const { return FViewStyle; }
    void SetViewStyle(TViewStyle style);
    bool ReadOnly() const { return !FModel->Editable(); }
    void SetReadOnly(bool readOnly);
    void SetPopupMenu(QMenu* menu) { FPopupMenu = menu; }

    // Replaces the columns; the items stay.
    void SetColumns(std::vector<TListColumn> columns);
    int ColumnWidth(int column) const;
    // Shows or hides the report style's column of field.
    void SetFieldShown(TListField field, bool shown);

    int Count() const { return static_cast<int>(FModel->Count()); }
    // Suspends and resumes redrawing; brackets nest.
    void BeginUpdate();
    void EndUpdate();
    void Clear();

    void SelectAll();
    void InvertSelection();
    std::vector<std::size_t> SelectedRows() const;
    bool IsSelected(std::size_t row) const;

    // Each sort rearranges the present items once; equal keys keep their order.
    void AlphaSort(bool descending = false);
    void CustomSort(int (*compare)(const TListItem&, const TListItem&), bool descending = false);
    // Sorts by key and shows it on the column header; skNone only hides the indicator.
    void Sort(TSortKey key, bool descending);
    // The sort a click on the header of column asks for first.
    TSortKey SortKeyOfColumn(int column) const;
    // Fits the shown columns of the report style to their captions and the rows in view.
    void FitColumns();

signals:
    // A double click, or Enter on the selection.
    void DblClick();
    void ColumnClick(int column);
    // Backspace or Alt+Up: the directory above the listed one.
    void ParentDir();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::vector<bool> SelectedRowMap() const;
    // A slow click renames only the one entry selected; with more, a click on one of
    // them narrows the selection to it instead.
    void PressedOnItem(QAbstractItemView* view, const QPoint& position);
    void SetEditTriggers(bool slowClick);
    void ShowPopup(const QPoint& position);

    TDirListModel* FModel;
    QStackedLayout* FStack;
    QTreeView* FReport;
    QListView* FIcons;
    QMenu* FPopupMenu = nullptr;
    TViewStyle FViewStyle = vsReport;
    int FUpdateDepth = 0;
    // Widths the user dragged, by column caption: kept in every directory and container.
    QMap<QString, int> FUserWidths;
    // While the list itself sizes the columns, their resizes are not the user's.
    bool FSizing = false;
};

}  // namespace quiver
