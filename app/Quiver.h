#pragma once

#include "ListView.h"
#include "MaskedDirectoryControl.h"
#include "containers/History.h"

#include <QMainWindow>
#include <QStringList>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QActionGroup;
class QFileSystemWatcher;
class QLabel;
class QMenu;
class QTreeWidget;
class QTreeWidgetItem;
class QTimer;

namespace quiver {

class TContainerFile;
class TFileInfo;
class TFindBar;
class TJob;
class TGiveFiles;
class TEditedCopies;
class TPreviewPane;
struct TEditedCopy;
struct TRebuildItem;
struct TRenameItem;

// What a change the window makes is called in the container's history: the words of a
// TChangeNote, gathered on the window's thread for the job's thread to name it by.
struct TChangeWords {
    TChangeWords(TChange change, std::size_t count = 0, std::string name = {}, std::string to = {})
        : Change(change), Count(count), Name(std::move(name)), To(std::move(to))
    {
    }

    TChange Change;
    std::size_t Count;
    std::string Name;
    std::string To;
};
// An add's words: the files of a rebuild list that go in, the one by its name.
TChangeWords AddedWords(const std::vector<TRebuildItem>& list);

// The text for a shell-execute result code of 32 or less; "" for 0.
QString ShellErrorText(unsigned int code);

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
// current directory and the status bar.
class TQuiverForm final : public QMainWindow {
    Q_OBJECT
public:
    // arguments: the command line without the program; the first names a container.
    explicit TQuiverForm(QStringList arguments = {}, QWidget* parent = nullptr);
    ~TQuiverForm() override;

    std::unique_ptr<TContainerFile> Container;
    std::unique_ptr<TMaskedDirectoryControl> DirControl;
    QStringList TempFiles;
    // The opened copies, watched for saves that could go back into their container.
    TEditedCopies* EditedCopies = nullptr;
    // The entries of the last drag or copy, until the next one or the next opening.
    std::unique_ptr<TGiveFiles> GiveFiles;
    // Copies from a container opened before, kept while the clipboard offers them.
    QStringList ClipboardCopies;

    QMenu* PopupMenu1;
    QLabel* StatusPanel;
    // After the counts, while the container open was read only in part: its damage.
    QLabel* DamagePanel;
    // Beside the counts: the selected entries and their size; the kind, and whether it
    // can be changed.
    QLabel* SelectionPanel;
    QLabel* KindPanel;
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
    QAction *LAB1, *GOB1, *GOO1, *JKGOB1, *LFD1, *PAK1, *WAD1;
    QAction* Openanothercontainer1;
    QMenu* ReopenContainer;
    QAction *OpenFiles, *MoveFiles, *AddFiles, *Extractfiles, *ExtractAll1, *DeleteFiles;
    // For kinds whose order is meaning (WAD): the selected entries one place up or down.
    QAction *MoveUp1, *MoveDown1;
    // The versions of the open container: to restore one, or to clear them.
    QAction* History1;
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
    QAction* Refresh1;
    QMenu* Help1;
    QAction *AssociatecontainerswithQuiver1, *HelpTopics1, *AboutQuiver1;
    QAction *OpenFiles1, *MoveFiles1, *AddFiles1, *ExtractFiles1, *DeleteFiles1;
    // Add Folder beside Add, in the File menu and the list's pop-up.
    QAction *AddFolder1, *AddFolder2;
    // View > Offset Column: where each entry's data starts, hidden at first.
    QAction* OffsetColumn1;
    // The tree's pop-up menu, for the directory of the node it was opened on.
    QMenu* TVDirsPopup;
    QAction *ExtractDir1, *AddFilesHere1, *AddFolderHere1;

    // The one way to open or re-open a container into the window. A failure is shown
    // and leaves the window without a container.
    void OpenContainer(const QString& path);

    void FormShow();
    void AddToRecent(const QString& path);
    void RebuildReopenMenu();
    void BuildDirTree();
    void AddDirNodes(QTreeWidgetItem* node, const std::string& path);
    std::string NodePath(const QTreeWidgetItem* node) const;
    void TVDirsChange(QTreeWidgetItem* node);
    void UpdateStatusBar();
    void ShowDamage();
    void UpdateSelectionStatus();

    void Openanothercontainer1Click();
    void ReopencontainerClick(QAction* sender);
    void Close1Click();
    void IconArrage(QAction* sender);
    void ByName1Click();
    void ByType1Click();
    void BySize1Click();
    void LVDirColumnClick(int column);
    // Sorts the list and keeps the order for every directory and the next run.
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

    // Add, delete and new container.
    void AddFilesClick();
    // Files and directories dropped onto the window (or pasted): one container is
    // offered to be opened instead.
    void AddDroppedFiles(const QStringList& paths);
    void AddFileList(const QStringList& paths);
    void DeleteFilesClick();
    void NewContainerClick(QAction* sender);

    // The container's history: the last change taken back, the last undo taken back,
    // any version put back; each a change of its own that can be taken back in turn.
    void Undo1Click();
    void Redo1Click();
    void History1Click();
    // Undo and Redo named after what they would take back, read from the history on
    // disk, where quiver-cli and earlier runs leave their changes too.
    void UpdateHistoryCommands();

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
    // Enables the commands that depend on the container and its kind.
    void UpdateCommandStates();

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
    // The selected entries, in a new hand-over that replaces any earlier one.
    void GiveSelectedFiles();

    // Shell integration and help.
    void AssociatecontainerswithQuiver1Click();
    void HelpTopics1Click();
    void AboutQuiver1Click();

    // Runs a command handler: one at a time, and an error that leaves it is shown in a
    // message box, after which the program goes on. A command asked for while another
    // runs is not started.
    void RunCommand(const std::function<void()>& handler);
    // Work the user has already done (a paste, an edited label): run now, or after the
    // command that runs, never dropped.
    void RunWhenFree(std::function<void()> handler);
    bool InCommand() const { return FInCommand; }

    // How much of the window a job leaves to the user while it runs: browsing and the
    // preview while entries are read; browsing while a new image is written; nothing
    // that reads the container while it is changed in place.
    enum TJobAccess { jaReads, jaRebuilds, jaInPlace };
    // Runs the long part of a command as a job on a worker thread (Job.h): the window
    // repaints and takes input meanwhile, the progress dialog follows the job and offers
    // Cancel, and the commands that would start other work are disabled until it ends.
    void RunJob(TJob& job, TJobAccess access, const std::function<void()>& work);
    bool JobRunning() const { return FJob != nullptr; }
    // A command that only looks (browsing, sorting, the filter, the view): as a command
    // when none runs, and also while a job that allows it runs; else not started.
    void RunBrowse(const std::function<void()>& handler);
    // The same for work the user has already done (a typed filter): run now when it may,
    // else after the command that runs.
    void BrowseWhenFree(std::function<void()> handler);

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
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // The selected entries by their position in the container's list, in list order.
    std::vector<std::size_t> SelectedPositions() const;
    void RenameEntry(TFileInfo* info, const std::string& newName);
    // Selects the row of the entry at position of the container's list, if listed.
    void SelectPosition(std::size_t position);
    // Renames (and moves) entries in place, as a job that cannot be cancelled.
    void RenameInJob(const std::vector<TRenameItem>& renames, const TChangeWords& words);
    // Lists the current directory afresh from the container.
    void RebuildList();
    // Names a rebuild's change once its list is made.
    using TRebuildWords = std::function<TChangeWords(const std::vector<TRebuildItem>&)>;
    // Rebuilds the container from list and shows it again in the same directory, with the
    // entries that came from disk selected.
    void RebuildAndReopen(std::vector<TRebuildItem> list, const TChangeWords& words);
    // The same for a list that takes long to make (files found on disk): made in the job.
    void RebuildAndReopen(const std::function<std::vector<TRebuildItem>()>& makeList, const TRebuildWords& words);
    // Rebuilds container from the list makeList gives, as a job that Cancel abandons.
    void RebuildInJob(TContainerFile& container, const std::function<std::vector<TRebuildItem>()>& makeList,
                      const TRebuildWords& words);
    // Puts a version of the open container back (Undo, Redo, Restore) as a job, asking
    // first when another program changed the container since its last change.
    void RestoreAndReopen(TRestoreRequest request, std::uint64_t number);
    // The newest version path's history holds, 0 for none or an unreadable history.
    static std::uint64_t NewestVersion(const std::string& path);
    // After a change: what it did, and how to take it back, once the history has it
    // past the version before.
    void SayChange(const std::string& path, std::uint64_t before);
    // Moves the selected entries one place in directory order; they stay selected.
    void MoveByOne(bool up);
    // Re-opens the container after an edit: in directory dir when it is still there,
    // else at the root, with the entries of the full names selected selected.
    void ReopenAt(const QString& path, const std::string& dir, const std::vector<std::string>& selected);
    // Lists dir, marking its node in the tree without running the tree's command.
    void ShowDir(const std::string& dir);
    // The tree built again from the container, the list staying in its directory.
    void RebuildTree();
    // Fills the list from the container: its current directory, or every directory.
    void ListEntries();
    void CreateComponents();
    void CreateMenus();
    void CreateTreeCommands();
    void FormCreate();
    void FormHide();
    void FormDestroy();
    // Hands the copies the clipboard offers from GiveFiles to ClipboardCopies.
    void KeepClipboardCopies();
    // Deletes the kept copies the clipboard no longer offers.
    void DropStaleClipboardCopies();
    QAction* Command(QAction* action, void (TQuiverForm::*handler)());
    QAction* Browse(QAction* action, void (TQuiverForm::*handler)());
    // Whether a job runs that leaves the container to the window for what least allows.
    bool MayBrowse(TJobAccess least = jaRebuilds) const;
    std::int64_t SelectedBytes() const;
    std::vector<QAction*> JobBlockedActions() const;
    // Watches the open container's file, and its folder, whose entry a replacing save
    // swaps; nothing when no container is open.
    void WatchContainer();

    QStringList FArguments;
    QTimer* FPreviewTimer = nullptr;
    QFileSystemWatcher* FWatcher = nullptr;
    // Lets a writer finish before the file is read again.
    QTimer* FReloadTimer = nullptr;
    std::string FTreeMenuDir;
    TSortKey FSortKey = skNone;
    // A width of the tree stored or dragged; until then it fits the names.
    bool FTreeWidthChosen = false;
    bool FSortDescending = false;
    bool FShownOnce = false;
    bool FInCommand = false;
    // The job that runs, if any, and what it leaves to the user.
    TJob* FJob = nullptr;
    TJobAccess FJobAccess = jaReads;
    bool FInBrowse = false;
    // Closing was asked for while a job ran.
    bool FCloseWhenFree = false;
    // "Always for this session" was the answer to putting a copy back.
    bool FAlwaysPutBack = false;
    std::deque<std::function<void()>> FWaitingWork;
};

// Where the window sits when no stored placement applies.
QRect DefaultWindowPlacement();
// wanted moved and shrunk as little as it takes to lie within available.
QRect FitInto(QRect wanted, const QRect& available);

}  // namespace quiver
