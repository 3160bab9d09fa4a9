#pragma once

#include "CommandRunner.h"
#include "ContainerCommands.h"
#include "ListView.h"
#include "containers/Container.h"
#include "containers/History.h"

#include <QMainWindow>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QAction;
class QActionGroup;
class QLabel;
class QMenu;
class QTreeWidget;
class QTreeWidgetItem;
class QTimer;

namespace quiver {

class TContainerWatch;
class TDirBrowser;
class TEditedCopies;
class TFindBar;
class THandover;
class TPreviewPane;
class TPutBack;
class TRecentMenu;
struct TChangeWords;
struct TEditedCopy;
struct TRebuildItem;

// PNResizeTVDirs: the 4-pixel bar between the tree and the list that resizes the tree.
class TSizeBar final : public QWidget {
    Q_OBJECT
public:
    explicit TSizeBar(QWidget* parent = nullptr);

signals:
    void MouseMove(Qt::MouseButtons buttons, int x, int y);

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
};

// The main window: one container at a time, its directory tree, the list of the
// directory shown and the status bar. The form builds the widgets and routes what the
// user does to the units that do it: the command runner (what runs now, jobs), the
// browser (what is shown), the edits, extractions, put-back and hand-over.
class TQuiverForm final : public QMainWindow, private TCommandSite {
    Q_OBJECT
public:
    // arguments: the command line without the program; the first names a container, or
    // is "--extract-to" before one: the container is extracted to a folder the user
    // chooses, and the window closes after (the file managers' Extract To...).
    explicit TQuiverForm(QStringList arguments = {}, QWidget* parent = nullptr);
    ~TQuiverForm() override;

    // The container shown, if any.
    const TContainerFile* OpenedContainer() const { return FContainer.get(); }
    // The directory the list shows ("" is the root).
    const std::string& CurrentDir() const;

    QStringList TempFiles;
    // The opened copies, watched for saves that could go back into their container.
    TEditedCopies* EditedCopies = nullptr;

    QMenu* PopupMenu1;
    QLabel* StatusPanel;
    // After the counts, while the container open was read only in part: its damage.
    QLabel* DamagePanel;
    // Beside the counts: the selected entries and their size; the kind, and whether it
    // can be changed.
    QLabel* SelectionPanel;
    QLabel* KindPanel;
    // While the list shows a comparison: its counts, and the names only the other holds.
    QLabel* ComparePanel;
    // Above the empty list while no container is open: how to get one.
    QLabel* EmptyHint;
    QTreeWidget* TVDirs;
    TSizeBar* PNResizeTVDirs;
    TFindBar* FindBar;
    TListView* LVDir;
    TSizeBar* PNResizePreview;
    TPreviewPane* Preview;

    QMenu* File1;
    QMenu* NewContainer1;
    // Another window with a container of its own.
    QAction* NewWindow1;
    QAction* Openanothercontainer1;
    QMenu* ReopenContainer;
    QAction *OpenFiles, *MoveFiles, *AddFiles, *Extractfiles, *ExtractAll1, *DeleteFiles;
    // For kinds whose order is meaning (WAD): the selected entries one place up or down.
    QAction *MoveUp1, *MoveDown1;
    // The versions of the open container: to restore one, or to clear them.
    QAction* History1;
    // Compare the container with another container or a folder: marks and colours in
    // the list until Stop Comparing or another container.
    QAction *CompareWith1, *CompareWithFolder1, *StopComparing1;
    QAction* Close1;
    QMenu* Edit1;
    // Captioned with the change each would take back.
    QAction *Undo1, *Redo1;
    QAction *Copy1, *Paste1, *SelectAll1, *InvertSelection1, *Filter1;
    QMenu* T1;
    QAction *LargeIcons, *SmallIcons, *List, *Details;
    QAction* PreviewPane1;
    QActionGroup* ViewStyles;
    QMenu* ArrageIcons1;
    QAction *ByName1, *ByType1, *BySize1;
    // The container's own order, with each entry's place in the "#" column.
    QAction* DirectoryOrder1;
    QAction* Refresh1;
    QMenu* Help1;
    QAction *AssociatecontainerswithQuiver1, *HelpTopics1, *AboutQuiver1;
    QAction *OpenFiles1, *MoveFiles1, *AddFiles1, *ExtractFiles1, *DeleteFiles1;
    // Pictures and sounds into the games' formats and out of them, in the list's pop-up.
    QAction *ImportAs1, *ReplaceFromFile1, *ExportFiles1;
    // Edit > Dropped Pictures: whether PNG files dropped or pasted are converted.
    QMenu* DroppedPictures1;
    QAction *AskToConvert1, *AlwaysConvert1, *NeverConvert1;
    // Add Folder beside Add, in the File menu and the list's pop-up.
    QAction *AddFolder1, *AddFolder2;
    // View > Offset Column: where each entry's data starts, hidden at first.
    QAction* OffsetColumn1;
    // The tree's pop-up menu, for the directory of the node it was opened on.
    QMenu* TVDirsPopup;
    QAction *ExtractDir1, *AddFilesHere1, *AddFolderHere1;

    // The one way to open or re-open a container into the window. A failure is shown
    // and leaves the window without a container.
    void OpenContainer(const QString& path) override;

    void FormShow();
    void ExtractToAndClose(const QString& path);
    // Puts path first in the recent list every window shares.
    void AddToRecent(const QString& path);
    void RebuildReopenMenu();
    std::string NodePath(const QTreeWidgetItem* node) const;
    void TVDirsChange(QTreeWidgetItem* node);
    void UpdateStatusBar();
    void ShowDamage();
    void UpdateSelectionStatus();

    void NewWindow1Click();
    void Openanothercontainer1Click();
    void ReopencontainerClick(QAction* sender);
    void Close1Click();
    void IconArrage(QAction* sender);
    void ByName1Click();
    void ByType1Click();
    void BySize1Click();
    void DirectoryOrder1Click();
    void LVDirColumnClick(int column);
    // Sorts the list; an order of names, sizes or types is kept for the next container.
    void SortList(TSortKey key, bool descending);
    void Refresh1Click();
    void SelectAll1Click();
    void InvertSelection1Click();
    void PNResizeTVDirsMouseMove(Qt::MouseButtons buttons, int x, int y);

    // Extract and open.
    void ExtractfilesClick();
    // Copies the selected entries into the directory dir, asking before it replaces a file.
    void ExtractSelected(const QString& dir);
    // The whole container, or one directory of it with everything below, into a chosen
    // directory, with the directories recreated there.
    void ExtractAll1Click();
    void ExtractDirectory(const std::string& dir);
    void LVDirDblClick();
    // The selected pictures and sounds as PNG and WAV files, into a chosen directory.
    void ExportFiles1Click();

    // Add, delete and new container.
    void AddFilesClick();
    // Files and directories dropped onto the window (or pasted): one container is
    // offered to be opened instead.
    void AddDroppedFiles(const QStringList& paths);
    void AddFileList(const QStringList& paths);
    void DeleteFilesClick();
    // Files made into a chosen picture or sound kind and added; the one selected entry
    // given the data of a chosen file.
    void ImportAs1Click();
    void ReplaceFromFile1Click();
    void NewContainerClick(QAction* sender);

    // The container's history: the last change taken back, the last undo taken back,
    // any version put back; each a change of its own that can be taken back in turn.
    void Undo1Click();
    void Redo1Click();
    void History1Click();

    // The tree's commands and drops on its nodes; Add Folder.
    void TVDirsContextMenu(const QPoint& position);
    void ExtractDir1Click();
    void AddFilesHere1Click();
    void AddFolderHere1Click();
    void AddFolderClick();
    // Adds files and folders into dir, whatever the kind's rule for added files says.
    void AddFileListInto(const QStringList& paths, const std::string& dir);
    bool TreeDropAccepted(QDropEvent* event);
    void TreeDrop(QDropEvent* event);
    // Whether the container's kind can be written.
    bool Writable() const;
    // Enables every command from the container and its kind's row, the selection, the
    // job that runs and the history; called wherever one of them changes, and as the
    // Edit menu opens, since quiver-cli and earlier runs change the history on disk too.
    // Undo and Redo are named after what they would take back.
    void UpdateActions();

    // Move and rename.
    void MoveFilesClick();
    void MoveUp1Click();
    void MoveDown1Click();
    // Moves the selected entries into directory ("" is the root).
    void MoveSelected(const std::string& directory);
    // The end of a label edit in LVDir: the rename runs once the view has closed its
    // editor, and the list is rebuilt from the container. Gives false: the label
    // shows the stored name only after the rebuild.
    bool LVDirEdited(std::size_t row, const QString& text);

    // Drag-and-drop and clipboard.
    // A drag from a selected item of LVDir: the selected entries leave as files.
    void LVDirMouseMove();
    void Copy1Click();
    void Paste1Click();

    // Compare.
    void CompareWith1Click();
    void CompareWithFolder1Click();
    // Compares the container shown with the container or folder other, as a job.
    void CompareWith(const QString& other);
    void StopComparing1Click();
    void OnlyDifferencesClick();

    // Shell integration and help.
    void AssociatecontainerswithQuiver1Click();
    void HelpTopics1Click();
    void AboutQuiver1Click();

    // What runs now: see TCommandRunner.
    void RunCommand(const std::function<void()>& handler) { FRunner->RunCommand(handler); }
    void RunWhenFree(std::function<void()> handler) { FRunner->RunWhenFree(std::move(handler)); }
    void RunBrowse(const std::function<void()>& handler) { FRunner->RunBrowse(handler); }
    void BrowseWhenFree(std::function<void()> handler) { FRunner->BrowseWhenFree(std::move(handler)); }
    bool InCommand() const { return FRunner->InCommand(); }
    bool JobRunning() const { return FRunner->JobRunning(); }

    int TreeWidth() const;
    void SetTreeWidth(int width);
    bool TreeShown() const;

    // The preview pane: shown or hidden from the View menu, resized by its bar.
    void PreviewPane1Click();
    int PreviewWidth() const;
    void SetPreviewWidth(int width);
    void PNResizePreviewMouseMove(Qt::MouseButtons buttons, int x, int y);
    // Shows the selected entry in the pane, once the selection has settled.
    void SelectionChanged();
    // The open container changed on disk by another program: read again, in the same
    // directory with the same entries selected where they are still there; after the
    // command that runs, if one does.
    void ContainerChangedOnDisk();
    // A copy opened in another program was saved: asks, then puts it back in its
    // entry's place, or as a new entry when the container changed meanwhile.
    void PutBack(const TEditedCopy& copy);

    // Find: the filter box narrows the list to the names its masks match; with "All
    // directories" the list holds the entries of every directory.
    void Filter1Click();
    void FilterChanged();
    void AllDirectoriesClick();
    // Return or Down in the filter box: the list's first row, focused and selected.
    void FindBarEnterList();
    bool ListsAllDirectories() const;
    // The container's name of the entry an item of the list stands for.
    std::string ListedEntryName(const TListItem& item) const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // What the container commands see of the window.
    TContainerFile* ShownContainer() override { return FContainer.get(); }
    TListView& ShownList() override { return *LVDir; }
    TDirBrowser& ShownBrowser() override { return *FBrowser; }
    QStatusBar* StatusLine() override { return statusBar(); }
    void ListRefilled() override { UpdateStatusBar(); }
    void ContainerReread() override { RebuildList(); }
    // Lists the directory shown afresh from the container.
    void RebuildList();
    // Lists dir, marking its node in the tree without running the tree's command.
    void ShowDir(const std::string& dir);
    // The tree shown for a container with directories, as wide as its names until the
    // user sets a width.
    void ShowTree();
    // The full names of the selected entries.
    std::vector<std::string> SelectedNames() const;
    void CreateComponents();
    void CreateListView(QWidget* parent);
    void CreateStatusBar();
    void CreateMenus();
    // The entries whose handlers take an argument or run in their own way.
    void ConnectOwnEntries();
    void CreateTreeCommands();
    void FormCreate();
    void FormHide();
    void FormDestroy();
    // A job starts or ends: the container is held for it, the preview pauses.
    void JobStarted(TCommandRunner::TJobAccess access);
    void JobEnded(TCommandRunner::TJobAccess access);
    std::int64_t SelectedBytes() const;
    // Watches the open container's file, and its folder, whose entry a replacing save
    // swaps; nothing when no container is open.
    void WatchContainer();

    std::unique_ptr<TContainerFile> FContainer;
    TCommandRunner* FRunner = nullptr;
    std::unique_ptr<TContainerCommands> FCommands;
    std::unique_ptr<TDirBrowser> FBrowser;
    std::unique_ptr<THandover> FHandover;
    std::unique_ptr<TPutBack> FPutBack;
    // While a job reads the container, the window's listings do not re-read it.
    std::optional<TContainerFile::TRefreshHold> FJobHold;
    QStringList FArguments;
    QTimer* FPreviewTimer = nullptr;
    TContainerWatch* FWatch = nullptr;
    TRecentMenu* FRecent = nullptr;
    std::string FTreeMenuDir;
    // A width of the tree stored or dragged; until then it fits the names.
    bool FTreeWidthChosen = false;
    bool FShownOnce = false;
};

}  // namespace quiver
