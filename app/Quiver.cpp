#include "Quiver.h"

#include "AboutQuiver.h"
#include "Association.h"
#include "CommandStates.h"
#include "Comparison.h"
#include "ContainerEdits.h"
#include "ContainerWatch.h"
#include "Dialogs.h"
#include "DirBrowser.h"
#include "DiskNames.h"
#include "EditedCopies.h"
#include "FileChoices.h"
#include "FindBar.h"
#include "Handover.h"
#include "HelpForm.h"
#include "NameCodec.h"
#include "Placement.h"
#include "PreviewPane.h"
#include "ProgressDialog.h"
#include "PutBack.h"
#include "RecentMenu.h"
#include "Settings.h"
#include "containers/ContainerKinds.h"
#include "containers/Errors.h"
#include "containers/Opener.h"
#include "containers/Paths.h"
#include "convert/ImportFiles.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHideEvent>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QShowEvent>
#include <QStatusBar>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>

namespace quiver {

const std::string& TQuiverForm::CurrentDir() const
{
    return FBrowser->CurDir();
}

void TQuiverForm::FormHide()
{
    FHandover->ContainerClosing();
    SavePlacement(*this);
    Settings.SizeBarPos = TreeWidth();
    Settings.PreviewShown = PreviewPane1->isChecked() ? 1 : 0;
    Settings.PreviewWidth = PreviewWidth();
}

void TQuiverForm::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (FShownOnce)
        return;
    FShownOnce = true;
    // After the window is on screen, so an error box has a window to stand on, and the
    // frame the window system gave it is known.
    QTimer::singleShot(0, this, [this] {
        KeepFrameOnScreen(*this);
        RunCommand([this] { FormShow(); });
    });
}

void TQuiverForm::hideEvent(QHideEvent* event)
{
    QMainWindow::hideEvent(event);
    // Minimising hides the window too, but only a real hide ends its life.
    if (!event->spontaneous())
        FormHide();
}

void TQuiverForm::closeEvent(QCloseEvent* event)
{
    // Closing stops a job; the window goes once it has ended.
    if (FRunner->StopForClose()) {
        event->ignore();
        return;
    }
    // A copy saved just now would otherwise be asked about after the window is gone.
    for (const TEditedCopy& copy : EditedCopies->TakeUnreported())
        RunWhenFree([this, copy] { PutBack(copy); });
    QMainWindow::closeEvent(event);
}

void TQuiverForm::JobStarted(TCommandRunner::TJobAccess access)
{
    if (FContainer && access != TCommandRunner::jaInPlace)
        FJobHold.emplace(*FContainer);
    // The preview reads the container: alongside a rebuild it could meet the swap.
    if (access != TCommandRunner::jaReads)
        Preview->ShowEntry(nullptr, TFileList::npos);
    // A rename in place re-reads the records the list's items point to.
    if (access == TCommandRunner::jaInPlace)
        LVDir->Clear();
    UpdateActions();
}

void TQuiverForm::JobEnded(TCommandRunner::TJobAccess access)
{
    FJobHold.reset();
    UpdateActions();
    // The preview paused for the job comes back once the command has shown what the
    // container holds now.
    if (access != TCommandRunner::jaReads)
        QTimer::singleShot(0, this, [this] { SelectionChanged(); });
}

bool TQuiverForm::Writable() const
{
    return FContainer && KindWritable(FindContainerKind(FContainer->Kind()));
}

void TQuiverForm::OpenContainer(const QString& path)
{
    // The copies of the last drag or copy came from the container that goes now; what
    // the clipboard offers stays there to be pasted into the next one.
    FHandover->ContainerClosing();
    // The list's items and the preview point into the old container, so they go before
    // it does.
    FBrowser->SetContainer(nullptr);
    Preview->ContainerChanged();
    FContainer.reset();
    // The title names what the window shows, and a failed open shows nothing.
    setWindowTitle(QStringLiteral("Quiver"));
    // The counts went with the list they counted.
    StatusPanel->clear();
    ShowDamage();
    statusBar()->clearMessage();
    PNResizeTVDirs->hide();
    TVDirs->hide();
    try {
        // The opener knows files only, and would call a directory missing.
        if (DirectoryExists(DiskPath(path)))
            throw EQuiverError(DiskPath(path) + " is a directory, not a container");
        FContainer = CreateContainer(DiskPath(path));
        setWindowTitle(QStringLiteral("Quiver - ") + path);
        FBrowser->SetContainer(FContainer.get());
        ShowTree();
        UpdateStatusBar();
        // As typed, a relative path would name another file from any other folder.
        AddToRecent(QFileInfo(path).absoluteFilePath());
    } catch (const std::exception& error) {
        ShowMessage(DecodeName(DescribeError(error)));
    }
    UpdateActions();
    UpdateSelectionStatus();
    WatchContainer();
}

void TQuiverForm::ShowTree()
{
    const bool shown = FContainer && FContainer->HasDirs();
    PNResizeTVDirs->setVisible(shown);
    TVDirs->setVisible(shown);
    // Until the user sets a width, the tree is as wide as its names, within a third of the window.
    if (!FTreeWidthChosen && shown) {
        TVDirs->resizeColumnToContents(0);
        const int wanted = TVDirs->columnWidth(0) + 2 * TVDirs->frameWidth() + 4;
        SetTreeWidth(std::clamp(wanted, 105, std::max(105, width() / 3)));
    }
}

void TQuiverForm::PutBack(const TEditedCopy& copy)
{
    const std::uint64_t before = NewestVersion(copy.ContainerPath);
    if (!FPutBack->Run(copy))
        return;
    // The window shows what the container holds now, where it was.
    if (FContainer && FContainer->Path() == copy.ContainerPath) {
        FCommands->ReopenAt(FileSystemName(copy.ContainerPath), CurrentDir(), SelectedNames());
        // Undo takes back a change of the container shown, so only that one is told.
        if (FContainer && FContainer->Path() == copy.ContainerPath)
            FCommands->SayChange(copy.ContainerPath, before);
    }
}

void TQuiverForm::WatchContainer()
{
    FWatch->Watch(FContainer ? FileSystemName(FContainer->GetFullName()) : QString());
}

void TQuiverForm::ContainerChangedOnDisk()
{
    if (!FContainer)
        return;
    FWatch->Renew();
    // This program's own edits read the file again themselves; so does a refresh.
    if (!FContainer->FileChanged())
        return;
    RunWhenFree([this] {
        if (!FContainer || !FContainer->FileChanged())
            return;
        const QString path = FileSystemName(FContainer->GetFullName());
        const QString name = QFileInfo(path).fileName();
        if (!QFileInfo::exists(path)) {
            statusBar()->showMessage(name + QStringLiteral(" is no longer on disk"));
            return;
        }
        FCommands->ReopenAt(path, CurrentDir(), SelectedNames());
        if (FContainer)
            statusBar()->showMessage(name + QStringLiteral(" was changed by another program and has been read again"),
                                     10000);
    });
}

void TQuiverForm::NewWindow1Click()
{
    // Its own container and commands; the settings and the recent list are the user's.
    auto* window = new TQuiverForm();
    window->setAttribute(Qt::WA_DeleteOnClose);
    // Its work shows its own progress, over it.
    new TProgress(window);
    window->show();
}

void TQuiverForm::Openanothercontainer1Click()
{
    const QString chosen = ChooseContainerToOpen();
    if (!chosen.isEmpty())
        OpenContainer(chosen);
}

void TQuiverForm::AddToRecent(const QString& path)
{
    FRecent->Add(path);
}

void TQuiverForm::RebuildReopenMenu()
{
    FRecent->Rebuild();
    ReopenContainer->menuAction()->setEnabled(!FRecent->Empty() && !JobRunning());
}

void TQuiverForm::ReopencontainerClick(QAction* sender)
{
    OpenContainer(sender->data().toString());
}

std::string TQuiverForm::NodePath(const QTreeWidgetItem* node) const
{
    return TDirBrowser::NodePath(node);
}

void TQuiverForm::TVDirsChange(QTreeWidgetItem* node)
{
    FBrowser->ShowNode(node);
    UpdateStatusBar();
}

bool TQuiverForm::TreeShown() const
{
    return !TVDirs->isHidden();
}

void TQuiverForm::ShowDamage()
{
    const QString damage = FContainer && !FContainer->Damage().empty()
                               ? FileSystemName(DamagedText(FContainer->GetShortName(), FContainer->Damage()))
                               : QString();
    // Only a change touches the panel: the status bar hides it under a message, and
    // shows it again after.
    if (damage == DamagePanel->text())
        return;
    DamagePanel->setText(damage);
    DamagePanel->setToolTip(damage);
    DamagePanel->setVisible(!damage.isEmpty());
}

void TQuiverForm::UpdateStatusBar()
{
    // A listing may have read the container again: its damage goes with the counts.
    ShowDamage();
    StatusPanel->setText(FBrowser->CountsText());
}

void TQuiverForm::UpdateSelectionStatus()
{
    SelectionPanel->setText(FBrowser->SelectionText());
}

void TQuiverForm::IconArrage(QAction* sender)
{
    const std::pair<QAction*, TListView::TViewStyle> styles[] = {
        {LargeIcons, TListView::vsIcon}, {SmallIcons, TListView::vsSmallIcon}, {List, TListView::vsList}};
    TListView::TViewStyle style = TListView::vsReport;
    for (const auto& [action, shown] : styles)
        if (sender == action)
            style = shown;
    LVDir->SetViewStyle(style);
    sender->setChecked(true);
}

void TQuiverForm::ByName1Click()
{
    SortList(skName, false);
}

void TQuiverForm::ByType1Click()
{
    SortList(skExtension, false);
}

void TQuiverForm::BySize1Click()
{
    SortList(skSize, false);
}

void TQuiverForm::DirectoryOrder1Click()
{
    SortList(skOrder, false);
}

void TQuiverForm::LVDirColumnClick(int column)
{
    FBrowser->ColumnClick(column);
}

void TQuiverForm::SortList(TSortKey key, bool descending)
{
    FBrowser->SortList(key, descending);
}

void TQuiverForm::Refresh1Click()
{
    if (FContainer)
        OpenContainer(FileSystemName(FContainer->GetFullName()));
}

void TQuiverForm::SelectAll1Click()
{
    LVDir->SelectAll();
}

void TQuiverForm::InvertSelection1Click()
{
    LVDir->InvertSelection();
}

void TQuiverForm::Close1Click()
{
    close();
}

int TQuiverForm::TreeWidth() const
{
    return TVDirs->width();
}

void TQuiverForm::SetTreeWidth(int width)
{
    TVDirs->setFixedWidth(width);
}

void TQuiverForm::PreviewPane1Click()
{
    const bool shown = PreviewPane1->isChecked();
    Preview->setVisible(shown);
    PNResizePreview->setVisible(shown);
    if (shown)
        SelectionChanged();
    else
        Preview->ShowEntry(nullptr, TFileList::npos);
}

int TQuiverForm::PreviewWidth() const
{
    return Preview->width();
}

void TQuiverForm::SetPreviewWidth(int width)
{
    Preview->setFixedWidth(width);
}

void TQuiverForm::PNResizePreviewMouseMove(Qt::MouseButtons buttons, int x, int y)
{
    if (!(buttons & Qt::LeftButton))
        return;
    const int barX = PNResizePreview->mapTo(this, QPoint(x, y)).x();
    const int newWidth = width() - barX - PNResizePreview->width() / 2;
    if (newWidth != PreviewWidth() && newWidth > 40 && barX > TreeWidth() + 80)
        SetPreviewWidth(newWidth);
}

void TQuiverForm::PNResizeTVDirsMouseMove(Qt::MouseButtons buttons, int x, int y)
{
    if (!(buttons & Qt::LeftButton))
        return;
    int newWidth = PNResizeTVDirs->mapTo(this, QPoint(x, y)).x() - PNResizeTVDirs->width() / 2;
    if (newWidth == TreeWidth())
        return;
    if (newWidth < width() - 40 && newWidth > 40) {
        SetTreeWidth(newWidth);
        FTreeWidthChosen = true;
    }
}

void TQuiverForm::SelectionChanged()
{
    if (Preview->isHidden())
        return;
    if (JobRunning() && FRunner->JobAccess() != TCommandRunner::jaReads)
        return;
    const std::vector<std::size_t> rows = LVDir->SelectedRows();
    if (!FContainer || rows.size() != 1) {
        Preview->ShowEntry(nullptr, TFileList::npos);
        return;
    }
    Preview->ShowEntry(FContainer.get(), FContainer->Files().IndexOfInfo(LVDir->Model()->Item(rows.front()).Info));
}

bool TQuiverForm::ListsAllDirectories() const
{
    return FBrowser->ListsAllDirectories();
}

std::string TQuiverForm::ListedEntryName(const TListItem& item) const
{
    return FBrowser->ListedEntryName(item);
}

void TQuiverForm::Filter1Click()
{
    FindBar->Focus();
}

void TQuiverForm::FilterChanged()
{
    FBrowser->SetFilter(FindBar->Text());
    UpdateStatusBar();
    // A model reset drops the selection without a word; the pane and the status follow.
    FPreviewTimer->start();
}

void TQuiverForm::AllDirectoriesClick()
{
    FBrowser->ListEntries();
    UpdateStatusBar();
    FPreviewTimer->start();
}

void TQuiverForm::FindBarEnterList()
{
    LVDir->setFocus(Qt::OtherFocusReason);
    if (LVDir->Count() == 0)
        return;
    const QModelIndex first = LVDir->Model()->index(0, 0);
    LVDir->Selection()->setCurrentIndex(first, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void TQuiverForm::ShowDir(const std::string& dir)
{
    FBrowser->ShowDir(dir);
    UpdateStatusBar();
}

void TQuiverForm::RebuildList()
{
    // The marks stand for the entries as they were compared.
    FBrowser->EndComparison();
    Preview->ContainerChanged();
    FBrowser->Relist();
    UpdateStatusBar();
    // The list was made afresh without a word to the selection's followers.
    FPreviewTimer->start();
}

std::vector<std::string> TQuiverForm::SelectedNames() const
{
    std::vector<std::string> names;
    for (std::size_t row : LVDir->SelectedRows())
        names.push_back(ListedEntryName(LVDir->Model()->Item(row)));
    return names;
}

std::int64_t TQuiverForm::SelectedBytes() const
{
    std::int64_t bytes = 0;
    for (std::size_t row : LVDir->SelectedRows())
        bytes += LVDir->Model()->Item(row).Info->Size;
    return bytes;
}

void TQuiverForm::ExtractfilesClick()
{
    const std::vector<std::size_t> rows = LVDir->SelectedRows();
    if (rows.empty()) {
        SayNoSelection();
        return;
    }
    const QString dir = ChooseExtractTarget(DecodeName(LVDir->Model()->Item(rows.front()).ShownName()));
    if (!dir.isEmpty())
        ExtractSelected(dir);
}

void TQuiverForm::ExtractSelected(const QString& dir)
{
    FCommands->ExtractSelected(dir);
}

void TQuiverForm::ExtractAll1Click()
{
    if (FContainer)
        ExtractDirectory(std::string());
}

void TQuiverForm::ExtractDirectory(const std::string& dir)
{
    const QString chosen = ChooseExtractDirectory(dir);
    if (!chosen.isEmpty())
        FCommands->ExtractDirectory(dir, chosen);
}

void TQuiverForm::LVDirDblClick()
{
    FCommands->OpenSelected(TempFiles, *EditedCopies);
}

void TQuiverForm::ExportFiles1Click()
{
    if (LVDir->SelectedRows().empty()) {
        SayNoSelection();
        return;
    }
    const QString dir = ChooseExportFolder();
    if (!dir.isEmpty())
        FCommands->ExportSelected(dir);
}

void TQuiverForm::AddFilesClick()
{
    const QStringList chosen = ChooseFilesToAdd();
    if (!chosen.isEmpty())
        AddFileList(chosen);
}

void TQuiverForm::AddDroppedFiles(const QStringList& paths)
{
    FCommands->AddOrOpen(paths);
}

void TQuiverForm::AddFileList(const QStringList& paths)
{
    FCommands->AddFiles(paths);
}

void TQuiverForm::DeleteFilesClick()
{
    if (LVDir->SelectedRows().empty()) {
        SayNoSelection();
        return;
    }
    FCommands->DeleteSelected();
}

void TQuiverForm::ImportAs1Click()
{
    const TImportChoice chosen = FContainer ? ChooseImport(OfferedImportKind(*FContainer)) : TImportChoice();
    if (!chosen.Files.isEmpty())
        FCommands->ImportFiles(chosen.Files, *chosen.Kind);
}

void TQuiverForm::ReplaceFromFile1Click()
{
    const std::vector<std::size_t> rows = LVDir->SelectedRows();
    if (!FContainer || rows.size() != 1)
        return SayNoSelection(1);
    const QString chosen = ChooseReplacement(LVDir->Model()->Item(rows.front()));
    if (!chosen.isEmpty())
        FCommands->ReplaceSelected(chosen);
}

void TQuiverForm::NewContainerClick(QAction* sender)
{
    const TContainerKindInfo* kind = NewContainerKind(sender->objectName());
    if (kind == nullptr)
        return;
    const QString chosen = ChooseNewContainer(*kind);
    if (!chosen.isEmpty())
        FCommands->NewContainer(*kind, chosen);
}

void TQuiverForm::Undo1Click()
{
    FCommands->Restore(TRestoreRequest::Undo, 0);
}

void TQuiverForm::Redo1Click()
{
    FCommands->Restore(TRestoreRequest::Redo, 0);
}

void TQuiverForm::History1Click()
{
    FCommands->ShowHistory();
}

void TQuiverForm::MoveFilesClick()
{
    FCommands->ChooseDirectoryAndMove();
}

void TQuiverForm::MoveUp1Click()
{
    FCommands->MoveByOne(true);
}

void TQuiverForm::MoveDown1Click()
{
    FCommands->MoveByOne(false);
}

void TQuiverForm::MoveSelected(const std::string& directory)
{
    FCommands->MoveSelected(directory);
}

bool TQuiverForm::LVDirEdited(std::size_t row, const QString& text)
{
    FCommands->LabelEdited(row, text);
    return false;
}

void TQuiverForm::TVDirsContextMenu(const QPoint& position)
{
    QTreeWidgetItem* node = TVDirs->itemAt(position);
    if (node == nullptr || !FContainer || InCommand())
        return;
    FTreeMenuDir = NodePath(node);
    TVDirsPopup->popup(TVDirs->viewport()->mapToGlobal(position));
}

void TQuiverForm::ExtractDir1Click()
{
    if (FContainer)
        ExtractDirectory(FTreeMenuDir);
}

void TQuiverForm::AddFilesHere1Click()
{
    const QStringList chosen = ChooseFilesToAdd();
    if (!chosen.isEmpty())
        AddFileListInto(chosen, FTreeMenuDir);
}

void TQuiverForm::AddFolderHere1Click()
{
    const QStringList chosen = ChooseFolderToAdd();
    if (!chosen.isEmpty())
        AddFileListInto(chosen, FTreeMenuDir);
}

void TQuiverForm::AddFolderClick()
{
    // A folder is added as a dropped one is, under its own name.
    const QStringList chosen = ChooseFolderToAdd();
    if (!chosen.isEmpty())
        AddFileList(chosen);
}

void TQuiverForm::AddFileListInto(const QStringList& paths, const std::string& dir)
{
    FCommands->AddFilesInto(paths, dir);
}

bool TQuiverForm::TreeDropAccepted(QDropEvent* event)
{
    if (!FContainer || !FContainer->HasDirs() || TVDirs->itemAt(event->position().toPoint()) == nullptr)
        return false;
    // Entries dragged from the list: their own drag is the command that runs. Asking
    // their drag for its file list would copy them out, so it is not asked.
    if (FHandover->Gives(event->mimeData()))
        return FContainer->CanRename();
    return !InCommand() && Writable() && !FileListPaths(event->mimeData()).isEmpty();
}

void TQuiverForm::TreeDrop(QDropEvent* event)
{
    const std::string dir = NodePath(TVDirs->itemAt(event->position().toPoint()));
    // The source waits for the drop to end; the move or the add comes after it.
    if (FHandover->Gives(event->mimeData())) {
        QTimer::singleShot(0, this, [this, dir] { RunWhenFree([this, dir] { MoveSelected(dir); }); });
        return;
    }
    const QStringList paths = FileListPaths(event->mimeData());
    QTimer::singleShot(
        0, this, [this, paths, dir] { RunWhenFree([this, paths, dir] { FCommands->AddDroppedInto(paths, dir); }); });
}

void TQuiverForm::LVDirMouseMove()
{
    if (!FContainer)
        return;
    FHandover->Give(*FContainer, *LVDir);
    FHandover->Drag(LVDir, this);
}

void TQuiverForm::Copy1Click()
{
    if (!FContainer)
        return;
    FHandover->Give(*FContainer, *LVDir);
    // One picture shown in the pane goes along as an image, as it appears there.
    QImage image;
    const std::vector<std::size_t> rows = LVDir->SelectedRows();
    if (rows.size() == 1 &&
        Preview->ShownPosition() == FContainer->Files().IndexOfInfo(LVDir->Model()->Item(rows.front()).Info) &&
        (Preview->ShownKind() == pvPicture || Preview->ShownKind() == pvForeignPicture))
        image = Preview->ShownImage();
    FHandover->Copy(image);
}

void TQuiverForm::Paste1Click()
{
    const QStringList paths = FileListPaths(QGuiApplication::clipboard()->mimeData());
    if (!paths.isEmpty())
        AddDroppedFiles(paths);
}

void TQuiverForm::CompareWith1Click()
{
    const QString chosen = ChooseContainerToCompare();
    if (!chosen.isEmpty())
        CompareWith(chosen);
}

void TQuiverForm::CompareWithFolder1Click()
{
    const QString chosen = ChooseFolderToCompare();
    if (!chosen.isEmpty())
        CompareWith(chosen);
}

void TQuiverForm::CompareWith(const QString& other)
{
    if (!FContainer)
        return;
    TWindowComparison comparison = CompareShownWith(*FRunner, *FContainer, other);
    ComparePanel->setText(comparison.SummaryText());
    ComparePanel->setToolTip(comparison.RemovedText());
    FBrowser->ShowComparison(std::move(comparison.Marks));
    UpdateStatusBar();
    FPreviewTimer->start();
}

void TQuiverForm::StopComparing1Click()
{
    FBrowser->EndComparison();
    UpdateStatusBar();
    UpdateActions();
    FPreviewTimer->start();
}

void TQuiverForm::OnlyDifferencesClick()
{
    FBrowser->SetOnlyDifferences(FindBar->OnlyDifferences->isChecked());
    UpdateStatusBar();
    FPreviewTimer->start();
}

void TQuiverForm::AssociatecontainerswithQuiver1Click()
{
    AssociateContainersAndSay(QCoreApplication::applicationFilePath());
}

void TQuiverForm::HelpTopics1Click()
{
    ShowHelp(this, QStringLiteral("Hlp_Quiver"));
}

void TQuiverForm::AboutQuiver1Click()
{
    if (AboutQuiver)
        AboutQuiver->exec();
}

}  // namespace quiver
