#pragma once

// LVDir: the list of a container's entries in the four styles of a file browser.
// One model over the listing feeds a QTreeView (report) and a QListView (icons, small
// icons, list); both share one selection, so switching styles keeps it.

#include <QAbstractTableModel>
#include <QIcon>
#include <QWidget>

#include <cstddef>
#include <functional>
#include <string>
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
};

struct TListColumn {
    QString Caption;
    int Width;  // pixels
};

// The comparisons of the custom sorts: negative, 0 or positive.
int CompareByType(const TListItem& a, const TListItem& b);
int CompareBySize(const TListItem& a, const TListItem& b);
// The upper-cased extension the type sort compares: from the last "." that no "\" or
// ":" follows, dot included, or "".
std::string TypeKey(std::string_view name);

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

    std::size_t Count() const { return FItems.size(); }
    const TListItem& Item(std::size_t row) const { return FItems[row]; }

    void SetColumns(std::vector<TListColumn> columns);
    const std::vector<TListColumn>& Columns() const { return FColumns; }
    void Clear();

    // Items are gathered aside and published at once by EndFill, so the views never
    // see a half-filled list.
    void BeginFill(std::size_t expected);
    void Append(std::string name, TFileInfo* info);
    void EndFill();

    // Puts the items in the order of rows (a permutation of 0..Count()-1), keeping
    // the selection on the same items.
    void Reorder(const std::vector<std::size_t>& rows);

    void SetEditable(bool editable) { FEditable = editable; }
    bool Editable() const { return FEditable; }
    void SetIcon(const QIcon& icon) { FIcon = icon; }

    // Receives a label the user edited; true when the new name was taken. Without a
    // handler nothing is renamed and the old label stays.
    std::function<bool(std::size_t row, const QString& text)> OnEdited;

private:
    std::vector<TListItem> FItems;
    std::vector<TListItem> FPending;
    std::vector<TListColumn> FColumns;
    bool FEditable = false;
    QIcon FIcon;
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
    void AlphaSort();
    void CustomSort(int (*compare)(const TListItem&, const TListItem&));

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
};

}  // namespace quiver
