#pragma once

// Browsing one container: the directory shown, the tree of its directories, the list's
// entries and their order, the filter. The state is the window's own; the container is
// asked only for what a directory holds.

#include "ListView.h"
#include "MaskedDirectoryControl.h"

#include <QString>

#include <string>
#include <vector>

class QTreeWidget;
class QTreeWidgetItem;

namespace quiver {

class TContainerFile;
class TFindBar;

class TDirBrowser {
public:
    TDirBrowser(QTreeWidget* tree, TListView* list, TFindBar* find);

    // Shows container at its root, or nothing; the list and the tree are built afresh.
    void SetContainer(TContainerFile* container);
    // The list's order for the container just set: directory order for kinds whose
    // order is meaning, else the order chosen last.
    void ApplyKindOrder();

    const std::string& CurDir() const { return FCurDir; }
    bool ListsAllDirectories() const;
    // The container's name of the entry an item of the list stands for.
    std::string ListedEntryName(const TListItem& item) const;
    static std::string NodePath(const QTreeWidgetItem* node);

    // Lists the directory of a node picked in the tree.
    void ShowNode(const QTreeWidgetItem* node);
    // Lists dir, marking its node in the tree without running the tree's command; false
    // when the container has no such directory.
    bool ShowDir(const std::string& dir);
    void ShowParentDir();
    // The tree built again from the container, the list staying in its directory.
    void RebuildTree();
    // Fills the list from the container: its directory, or every directory.
    void ListEntries();
    // After the container re-read its entries: the types, the tree and the list afresh.
    void Relist();
    void SetOffsetShown(bool shown);
    // The filter box's text; empty shows every entry.
    void SetFilter(const QString& typed);

    // A comparison's marks, by the entries' places in the container: the Compared
    // column and the colours until EndComparison, or until another container is set.
    void ShowComparison(std::vector<TCompareMark> marks);
    void EndComparison();
    bool Comparing() const;
    // Only the entries a comparison did not find the same, with the filter's masks.
    void SetOnlyDifferences(bool only);

    // Sorts the list; an order of names, sizes or types is kept for the next container
    // and run, directory order only for this container.
    void SortList(TSortKey key, bool descending);
    // A second click on the column of the sort reverses it.
    void ColumnClick(int column);
    TSortKey SortKey() const { return FSortKey; }

    // Selects the rows of the entries whose full names are given; the first is current.
    void SelectNames(const std::vector<std::string>& names);
    // Selects the rows of the entries at the given places in the container; the first
    // (or last, with lastCurrent) in the list is current.
    void SelectPositions(const std::vector<std::size_t>& positions, bool lastCurrent = false);

    // "3 File(s) in directory (12 in file)", or the filter's "1 of 3 shown".
    QString CountsText() const;
    // "2 selected, 1.4 MB", or "" with nothing selected.
    QString SelectionText() const;

private:
    void BuildTree();

    QTreeWidget* FTree;
    TListView* FList;
    TFindBar* FFind;
    TMaskedDirectoryControl FControl;
    TContainerFile* FContainer = nullptr;
    std::string FCurDir;
    TSortKey FSortKey = skNone;
    bool FSortDescending = false;
    bool FOffsetShown = false;
    QString FTyped;
    bool FOnlyDifferences = false;
};

}  // namespace quiver
