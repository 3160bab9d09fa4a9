/*
 * Keeps a directory tree and an entry list in step with one container. SetContainer empties and
 * refills both; after that, picking a directory, going up or rebuilding the tree ends in
 * ListEntries, which fills the list for FCurDir and sorts it again. FCurDir is a path with
 * backslashes, empty at the root. Filter and comparison marks live in the list's model and narrow
 * what is shown without refilling it. Where the code itself changes the tree it blocks the tree's
 * signals, so that its own steps do not pass for the user's picks.
 */
#include "DirBrowser.h"

#include "DiskNames.h"
#include "FindBar.h"
#include "NameCodec.h"
#include "Settings.h"
#include "containers/Container.h"
#include "containers/ContainerKinds.h"
#include "containers/Paths.h"
#include "containers/Wildcard.h"

#include <QCheckBox>
#include <QLocale>
#include <QSignalBlocker>
#include <QTreeWidget>

#include <unordered_set>

namespace quiver {

namespace {

// The bytes of a tree node's directory name, kept so a path is built from what the
// container stores rather than from the decoded text.
constexpr int NodeNameRole = Qt::UserRole + 1;

// Whether the container's order is part of what it holds (WAD, LFD).
bool OrderIsMeaning(const TContainerFile* container)
{
    const TContainerKindInfo* kind = container ? FindContainerKind(container->Kind()) : nullptr;
    return kind != nullptr && kind->OrderCompared;
}

}  // namespace

TDirBrowser::TDirBrowser(QTreeWidget* tree, TListView* list, TFindBar* find)
    : FTree(tree), FList(list), FFind(find), FControl(list)
{
    // The saved number is checked before the cast; one outside the known keys leaves the members
    // at their defaults.
    if (Settings.SortKey > skNone && Settings.SortKey <= skDirectory) {
        FSortKey = static_cast<TSortKey>(Settings.SortKey);
        FSortDescending = Settings.SortDescending != 0;
    }
}

void TDirBrowser::SetContainer(TContainerFile* container)
{
    // The list is emptied while the old container is still the current one, since its items point
    // at that container's entries through Info.
    FList->Clear();
    {
        QSignalBlocker blocker(FTree);
        FTree->clear();
    }
    FContainer = container;
    FCurDir.clear();
    // The marks stand for the entries of the container they were made for.
    EndComparison();
    FControl.SetDir(container);
    if (container == nullptr)
        return;
    BuildTree();
    // Must precede ListEntries, which sorts by the key chosen here.
    ApplyKindOrder();
    ListEntries();
}

// Switches the sort key on the way into and out of ordered containers. A list sorted by another
// key turns to skOrder for a WAD, and the next unordered container gets the saved key back.
// Between two unordered containers the current key stays.
void TDirBrowser::ApplyKindOrder()
{
    // Where order is meaning the list shows it, with each entry's place.
    const bool ordered = OrderIsMeaning(FContainer);
    FList->SetFieldShown(lfOrder, ordered);
    if (ordered) {
        FSortKey = skOrder;
        FSortDescending = false;
    } else if (FSortKey == skOrder) {
        // The saved key is still the user's own choice here, because SortList does not store
        // skOrder.
        FSortKey = Settings.SortKey > skNone && Settings.SortKey <= skDirectory
                       ? static_cast<TSortKey>(Settings.SortKey)
                       : skNone;
        FSortDescending = Settings.SortDescending != 0;
    }
}

// Needs a container and an already cleared tree, as it adds a new root without removing an old
// one.
void TDirBrowser::BuildTree()
{
    // Built detached and added at once, so the view takes the whole tree in one go. The
    // directory list holds every ancestor before its children.
    auto* root = new QTreeWidgetItem(QStringList(FileSystemName(PathName(FContainer->GetFullName()))));
    const TDirList& dirs = FContainer->Dirs();
    // Runs parallel to the directory list. An entry that stays null has no node, and the
    // directories below it are then passed over as well.
    std::vector<QTreeWidgetItem*> nodes(dirs.Count(), nullptr);
    for (std::size_t d = 0; d < dirs.Count(); ++d) {
        const std::string& dir = dirs[d];
        const std::size_t last = dir.rfind('\\');
        // The parent as the list spells it, which may differ in case from this spelling.
        const std::size_t parent = last == std::string::npos ? TDirList::npos : dirs.IndexOf(dir.substr(0, last));
        // Testing against d also covers a parent that was not found: npos is the largest value, so
        // it fails the comparison and nodes is not read out of range.
        QTreeWidgetItem* parentNode = last == std::string::npos ? root : (parent < d ? nodes[parent] : nullptr);
        if (parentNode == nullptr)
            continue;
        const std::string name = last == std::string::npos ? dir : dir.substr(last + 1);
        nodes[d] = new QTreeWidgetItem(parentNode, QStringList(DecodeName(name)));
        nodes[d]->setData(0, NodeNameRole, QByteArray::fromStdString(name));
    }
    QSignalBlocker blocker(FTree);
    FTree->addTopLevelItem(root);
    FTree->expandAll();
}

bool TDirBrowser::ListsAllDirectories() const
{
    // Without directories every entry is at the root already.
    return FFind->AllDirectoriesChecked() && FContainer != nullptr && FContainer->HasDirs();
}

// With all directories listed an item's name is already the full path; otherwise it is relative to
// FCurDir. The answer is right only while the box and FCurDir are as they were when the list was
// filled.
std::string TDirBrowser::ListedEntryName(const TListItem& item) const
{
    return ListsAllDirectories() ? item.Name : PathJoin(FCurDir, item.Name);
}

// Climbs from the node and puts each ancestor's name in front, stopping short of the root, whose
// text is the container's file name and no part of a path. The root itself gives an empty path.
std::string TDirBrowser::NodePath(const QTreeWidgetItem* node)
{
    if (node->parent() == nullptr)
        return {};
    std::string path = node->data(0, NodeNameRole).toByteArray().toStdString();
    for (const QTreeWidgetItem* ancestor = node->parent(); ancestor->parent() != nullptr; ancestor = ancestor->parent())
        path = ancestor->data(0, NodeNameRole).toByteArray().toStdString() + "\\" + path;
    return path;
}

void TDirBrowser::ShowNode(const QTreeWidgetItem* node)
{
    if (FContainer == nullptr)
        return;
    FCurDir = NodePath(node);
    // A directory picked in the tree is what the list is to show.
    if (FFind->AllDirectoriesChecked()) {
        // Has to be off before ListEntries, which reads the box to decide what to list. The signal
        // is held back because this is not the user's click.
        QSignalBlocker blocker(FFind->AllDirectories);
        FFind->AllDirectories->setChecked(false);
    }
    ListEntries();
}

// Returns false and changes nothing when the container has no such directory. An empty path means
// the root and is accepted whenever a container is shown.
bool TDirBrowser::ShowDir(const std::string& dir)
{
    if (FContainer == nullptr || (!dir.empty() && FContainer->Dirs().IndexOf(dir) == TDirList::npos))
        return false;
    QTreeWidgetItem* node = FTree->topLevelItem(0);
    std::size_t start = 0;
    // Goes down one name at a time. For "maps\e1" it looks for "maps" from 0 to 4, then "e1" from
    // 5, and ends with start at 8, past the end.
    while (node != nullptr && start < dir.size()) {
        std::size_t end = dir.find('\\', start);
        if (end == std::string::npos)
            end = dir.size();
        const QByteArray name = QByteArray::fromStdString(dir.substr(start, end - start));
        QTreeWidgetItem* child = nullptr;
        // Compares stored bytes exactly. If no child matches, node becomes null and the tree's
        // current item stays where it was, while the list is still filled for dir.
        for (int i = 0; i < node->childCount() && child == nullptr; ++i)
            if (node->child(i)->data(0, NodeNameRole).toByteArray() == name)
                child = node->child(i);
        node = child;
        start = end + 1;
    }
    if (node != nullptr) {
        QSignalBlocker blocker(FTree);
        FTree->setCurrentItem(node);
    }
    FCurDir = dir;
    ListEntries();
    return true;
}

// From "maps\e1" this goes to "maps", and from "maps" to the root, where a further call does
// nothing.
void TDirBrowser::ShowParentDir()
{
    if (FContainer == nullptr || FCurDir.empty())
        return;
    const std::size_t last = FCurDir.rfind('\\');
    ShowDir(last == std::string::npos ? std::string() : FCurDir.substr(0, last));
}

// Returns to the directory shown before, or to the root if that directory is gone.
void TDirBrowser::RebuildTree()
{
    const std::string dir = FCurDir;
    {
        QSignalBlocker blocker(FTree);
        FTree->clear();
    }
    BuildTree();
    if (!ShowDir(dir))
        ShowDir(std::string());
}

void TDirBrowser::Relist()
{
    // Leaves the list empty only for a moment: RebuildTree ends in ShowDir, which lists the
    // entries again.
    FList->Clear();
    FControl.Reclassify();
    // A rename may have made a directory, or emptied one.
    RebuildTree();
}

void TDirBrowser::ListEntries()
{
    if (FContainer == nullptr)
        return;
    const bool all = ListsAllDirectories();
    FList->SetFieldShown(lfDirectory, all);
    FList->SetFieldShown(lfOffset, FOffsetShown);
    if (all)
        FControl.ListAll();
    else
        FControl.SetMask("*", FCurDir);
    // The chosen order holds in every directory.
    if (FSortKey != skNone)
        FList->Sort(FSortKey, FSortDescending);
    // Sized for what this directory holds, not for the first one shown.
    FList->FitColumns();
}

void TDirBrowser::SetOffsetShown(bool shown)
{
    // Remembered because ListEntries sets the column anew on every listing.
    FOffsetShown = shown;
    FList->SetFieldShown(lfOffset, shown);
}

// Combines the typed masks with the "only differences" choice. The text is kept as typed, so the
// other methods can apply it again when the comparison changes.
void TDirBrowser::SetFilter(const QString& typed)
{
    FTyped = typed;
    const std::string text = typed.trimmed().toStdString();
    const bool differences = FOnlyDifferences && Comparing();
    // With nothing to filter by, an empty function takes the filter away, which also brings
    // CountsText back to its plain wording.
    if (text.empty() && !differences) {
        FList->Model()->SetFilter({});
        return;
    }
    TWildCardMask mask;
    mask.SetMasks(FindMasks(text.empty() ? std::string("*") : text));
    const TDirListModel* model = FList->Model();
    // The model keeps this function after the method returns, so mask and differences are captured
    // by value. They are frozen at this point, which is why a change of marks or of
    // FOnlyDifferences has to call SetFilter again.
    FList->Model()->SetFilter([mask, model, differences](const TListItem& item) {
        return (!differences || model->MarkOf(item) != cmSame) && mask.Matches(item.ShownName());
    });
}

void TDirBrowser::ShowComparison(std::vector<TCompareMark> marks)
{
    // The marks go in first, as Comparing asks the model and both the column and the filter depend
    // on its answer.
    FList->Model()->SetCompareMarks(std::move(marks));
    FList->SetFieldShown(lfCompared, Comparing());
    SetFilter(FTyped);
    FList->FitColumns();
}

void TDirBrowser::EndComparison()
{
    // Read before the marks are cleared, since afterwards it would be false. The filter is only
    // rebuilt if there was a comparison for it to depend on.
    const bool was = Comparing();
    FList->Model()->SetCompareMarks({});
    FList->SetFieldShown(lfCompared, false);
    if (was)
        SetFilter(FTyped);
}

bool TDirBrowser::Comparing() const
{
    return FList->Model()->Comparing();
}

// Without a comparison the choice has no effect on the list, but it is kept and applies once marks
// are shown.
void TDirBrowser::SetOnlyDifferences(bool only)
{
    FOnlyDifferences = only;
    SetFilter(FTyped);
}

void TDirBrowser::SortList(TSortKey key, bool descending)
{
    FSortKey = key;
    FSortDescending = descending;
    // Directory order belongs to the container shown; the next one starts in its own.
    if (key != skOrder) {
        Settings.SortKey = static_cast<int>(key);
        Settings.SortDescending = descending ? 1 : 0;
    }
    FList->Sort(key, descending);
}

void TDirBrowser::ColumnClick(int column)
{
    const TSortKey key = FList->SortKeyOfColumn(column);
    // A click on the column already sorted upwards turns it downwards, and the next click turns it
    // back. Another column starts upwards, and one without a sort key does nothing.
    if (key != skNone)
        SortList(key, key == FSortKey && !FSortDescending);
}

// Expects names as ListedEntryName gives them, with their directory. If none is listed, the
// present selection is left alone.
void TDirBrowser::SelectNames(const std::vector<std::string>& names)
{
    if (names.empty())
        return;
    const std::unordered_set<std::string> wanted(names.begin(), names.end());
    QItemSelection selection;
    int first = -1;
    for (int row = 0; row < FList->Count(); ++row)
        if (wanted.count(ListedEntryName(FList->Model()->Item(static_cast<std::size_t>(row)))) != 0) {
            const QModelIndex index = FList->Model()->index(row, 0);
            selection.select(index, index);
            if (first < 0)
                first = row;
        }
    if (first < 0)
        return;
    FList->Selection()->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // NoUpdate moves the current row without touching the selection just made.
    FList->Selection()->setCurrentIndex(FList->Model()->index(first, 0), QItemSelectionModel::NoUpdate);
}

// Finds the rows of container positions. The current row goes by the order of the list, not of
// positions: with the wanted entries at rows 2 and 7 it is 2, or 7 with lastCurrent.
void TDirBrowser::SelectPositions(const std::vector<std::size_t>& positions, bool lastCurrent)
{
    const std::unordered_set<std::size_t> wanted(positions.begin(), positions.end());
    QItemSelection selection;
    int current = -1;
    // Without a container the loop does not start, and the selection stays as it is.
    for (int row = 0; FContainer != nullptr && row < FList->Count(); ++row) {
        const std::size_t position =
            FContainer->Files().IndexOfInfo(FList->Model()->Item(static_cast<std::size_t>(row)).Info);
        if (wanted.count(position) == 0)
            continue;
        const QModelIndex index = FList->Model()->index(row, 0);
        selection.select(index, index);
        if (current < 0 || lastCurrent)
            current = row;
    }
    if (current < 0)
        return;
    FList->Selection()->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    FList->Selection()->setCurrentIndex(FList->Model()->index(current, 0), QItemSelectionModel::NoUpdate);
}

QString TDirBrowser::SelectionText() const
{
    const std::vector<std::size_t> rows = FContainer ? FList->SelectedRows() : std::vector<std::size_t>();
    if (rows.empty())
        return {};
    // Summed in 64 bits, so a large selection does not overflow an int.
    std::int64_t size = 0;
    for (std::size_t row : rows)
        size += FList->Model()->Item(row).Info->Size;
    return QStringLiteral("%1 selected, %2").arg(rows.size()).arg(ReadableSize(size));
}

// A filtered list reads like "3 of 40 shown in directory (200 in file)", where 40 is the model's
// count before filtering. With all directories listed, or the tree hidden, the text stops after
// "shown".
QString TDirBrowser::CountsText() const
{
    const qint64 inFile = FContainer ? static_cast<qint64>(FContainer->Files().Count()) : 0;
    const bool treeShown = !FTree->isHidden();
    // A filter counts what it lets through against what it was given.
    if (FList->Model()->Filtered()) {
        const QLocale locale;
        QString text = locale.toString(static_cast<qint64>(FList->Count())) + QStringLiteral(" of ") +
                       locale.toString(static_cast<qint64>(FList->Model()->AllCount())) + QStringLiteral(" shown");
        if (treeShown && !ListsAllDirectories())
            text += QStringLiteral(" in directory (") + locale.toString(inFile) + QStringLiteral(" in file)");
        return text;
    }
    if (treeShown)
        return QStringLiteral("%1 File(s) in directory (%2 in file)").arg(FList->Count()).arg(inFile);
    return QStringLiteral("%1 File(s)").arg(inFile);
}

}  // namespace quiver
