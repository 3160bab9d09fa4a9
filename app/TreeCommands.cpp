// The directory tree's own commands: its pop-up menu (extract a directory with
// everything below it, add files or a folder into it) and drops on its nodes, files
// from outside added there and entries from the list moved there. Add Folder beside Add.

#include "Dialogs.h"
#include "DiskNames.h"
#include "FindBar.h"
#include "GiveFiles.h"
#include "NameCodec.h"
#include "Quiver.h"
#include "Settings.h"
#include "containers/Container.h"
#include "containers/ContainerKinds.h"
#include "containers/EditLists.h"
#include "containers/Paths.h"

#include <QAction>
#include <QCheckBox>
#include <QDropEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QTimer>
#include <QTreeWidget>

namespace quiver {

namespace {

// Hands the drag and drop events of a widget to the window.
class TDropFilter final : public QObject {
public:
    TDropFilter(QWidget* target, std::function<bool(QDropEvent*)> accepts, std::function<void(QDropEvent*)> drop)
        : QObject(target), FAccepts(std::move(accepts)), FDrop(std::move(drop))
    {
        target->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* drag = static_cast<QDropEvent*>(event);
            if (FAccepts(drag)) {
                drag->setDropAction(Qt::CopyAction);
                drag->accept();
            } else {
                drag->ignore();
            }
            return true;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            if (!FAccepts(drop)) {
                drop->ignore();
                return true;
            }
            drop->setDropAction(Qt::CopyAction);
            drop->accept();
            FDrop(drop);
            return true;
        }
        default: return false;
        }
    }

private:
    std::function<bool(QDropEvent*)> FAccepts;
    std::function<void(QDropEvent*)> FDrop;
};

}  // namespace

bool TQuiverForm::Writable() const
{
    if (!Container)
        return false;
    const TContainerKindInfo* kind = FindContainerKind(Container->Kind());
    return kind != nullptr && kind->Creator != nullptr;
}

void TQuiverForm::CreateTreeCommands()
{
    AddFolder1 = new QAction(QStringLiteral("Add &Folder..."), this);
    AddFolder1->setObjectName(QStringLiteral("AddFolder1"));
    File1->insertAction(Extractfiles, AddFolder1);
    AddFolder2 = new QAction(QStringLiteral("Add Folder..."), this);
    AddFolder2->setObjectName(QStringLiteral("AddFolder2"));
    PopupMenu1->insertAction(ExtractFiles1, AddFolder2);
    for (QAction* action : {AddFolder1, AddFolder2})
        connect(action, &QAction::triggered, this, [this] { RunCommand([this] { AddFolderClick(); }); });

    OffsetColumn1 = new QAction(QStringLiteral("&Offset Column"), this);
    OffsetColumn1->setObjectName(QStringLiteral("OffsetColumn1"));
    OffsetColumn1->setCheckable(true);
    // Beside the other part of the window that View shows or hides.
    const QList<QAction*> viewEntries = T1->actions();
    T1->insertAction(viewEntries.value(viewEntries.indexOf(PreviewPane1) + 1), OffsetColumn1);
    connect(OffsetColumn1, &QAction::toggled, this, [this](bool shown) { LVDir->SetFieldShown(lfOffset, shown); });

    TVDirsPopup = new QMenu(this);
    TVDirsPopup->setObjectName(QStringLiteral("TVDirsPopup"));
    auto entry = [this](const char* name, const QString& caption, void (TQuiverForm::*handler)()) {
        QAction* action = TVDirsPopup->addAction(caption);
        action->setObjectName(QString::fromLatin1(name));
        connect(action, &QAction::triggered, this,
                [this, handler] { RunCommand([this, handler] { (this->*handler)(); }); });
        return action;
    };
    ExtractDir1 = entry("ExtractDir1", QStringLiteral("&Extract Directory..."), &TQuiverForm::ExtractDir1Click);
    TVDirsPopup->addSeparator();
    AddFilesHere1 = entry("AddFilesHere1", QStringLiteral("Add &Files Here..."), &TQuiverForm::AddFilesHere1Click);
    AddFolderHere1 = entry("AddFolderHere1", QStringLiteral("Add F&older Here..."), &TQuiverForm::AddFolderHere1Click);
    TVDirs->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(TVDirs, &QWidget::customContextMenuRequested, this, &TQuiverForm::TVDirsContextMenu);

    // A drag is delivered to the innermost widget that takes drops: the viewport.
    TVDirs->setAcceptDrops(true);
    TVDirs->viewport()->setAcceptDrops(true);
    new TDropFilter(
        TVDirs->viewport(), [this](QDropEvent* event) { return TreeDropAccepted(event); },
        [this](QDropEvent* event) { TreeDrop(event); });
    UpdateCommandStates();
}

void TQuiverForm::UpdateCommandStates()
{
    const bool writable = Writable();
    // A kind that cannot be written offers no change at all; without a container the
    // commands stay as the last open left them.
    const bool opened = OpenFiles->isEnabled();
    for (QAction* action : {AddFiles, AddFiles1, DeleteFiles, DeleteFiles1})
        action->setEnabled(opened && (!Container || writable));
    if (Container && !writable)
        LVDir->SetReadOnly(true);
    EmptyHint->setVisible(!Container);
    // Without directories every entry is listed at the root already.
    FindBar->AllDirectories->setEnabled(Container && Container->HasDirs());
    KindPanel->clear();
    if (Container)
        if (const TContainerKindInfo* kind = FindContainerKind(Container->Kind()))
            KindPanel->setText(QString::fromLatin1(kind->Name) +
                               (writable ? QString() : QStringLiteral(", read only")));
    UpdateSelectionStatus();
    AddFolder1->setEnabled(writable);
    AddFolder2->setEnabled(writable);
    AddFilesHere1->setEnabled(writable);
    AddFolderHere1->setEnabled(writable);
    ExtractDir1->setEnabled(Container != nullptr);
    UpdateHistoryCommands();
}

void TQuiverForm::UpdateSelectionStatus()
{
    const std::vector<std::size_t> rows = Container ? LVDir->SelectedRows() : std::vector<std::size_t>();
    if (rows.empty()) {
        SelectionPanel->clear();
        return;
    }
    std::int64_t size = 0;
    for (std::size_t row : rows)
        size += LVDir->Model()->Item(row).Info->Size;
    SelectionPanel->setText(QStringLiteral("%1 selected, %2").arg(rows.size()).arg(ReadableSize(size)));
}

void TQuiverForm::TVDirsContextMenu(const QPoint& position)
{
    QTreeWidgetItem* node = TVDirs->itemAt(position);
    if (node == nullptr || !Container || FInCommand)
        return;
    FTreeMenuDir = NodePath(node);
    TVDirsPopup->popup(TVDirs->viewport()->mapToGlobal(position));
}

void TQuiverForm::ExtractDir1Click()
{
    if (Container)
        ExtractDirectory(FTreeMenuDir);
}

void TQuiverForm::AddFilesHere1Click()
{
    TFileDialogRequest request;
    request.Mode = TFileDialogRequest::fmOpenMany;
    request.Title = QStringLiteral("Add Files to Container");
    request.Filter = QStringLiteral("All Files(*.*)|*.*");
    QStringList chosen = RunFileDialogIn(request, Settings.AddFolder);
    if (!chosen.isEmpty())
        AddFileListInto(chosen, FTreeMenuDir);
}

void TQuiverForm::AddFolderHere1Click()
{
    TFileDialogRequest request;
    request.Mode = TFileDialogRequest::fmDirectory;
    request.Title = QStringLiteral("Add Folder to Container");
    QStringList chosen = RunFileDialogIn(request, Settings.AddFolder);
    if (!chosen.isEmpty())
        AddFileListInto(chosen, FTreeMenuDir);
}

void TQuiverForm::AddFolderClick()
{
    TFileDialogRequest request;
    request.Mode = TFileDialogRequest::fmDirectory;
    request.Title = QStringLiteral("Add Folder to Container");
    QStringList chosen = RunFileDialogIn(request, Settings.AddFolder);
    // A folder is added as a dropped one is, under its own name.
    if (!chosen.isEmpty())
        AddFileList(chosen);
}

void TQuiverForm::AddFileListInto(const QStringList& paths, const std::string& dir)
{
    if (!Container)
        return;
    std::vector<std::string> diskPaths;
    diskPaths.reserve(static_cast<std::size_t>(paths.size()));
    for (const QString& path : paths)
        diskPaths.push_back(DiskPath(path));
    RebuildAndReopen([&] { return MakeAddRebuildList(*Container, ExpandAddListInto(diskPaths, dir)); }, AddedWords);
}

bool TQuiverForm::TreeDropAccepted(QDropEvent* event)
{
    if (!Container || !Container->HasDirs() || !(event->possibleActions() & Qt::CopyAction) ||
        TVDirs->itemAt(event->position().toPoint()) == nullptr)
        return false;
    // Entries dragged from the list: their own drag is the command that runs. Asking
    // their drag for its file list would copy them out, so it is not asked.
    if (GiveFiles && GiveFiles->Gives(event->mimeData()))
        return Container->CanRename();
    return !FInCommand && Writable() && !FileListPaths(event->mimeData()).isEmpty();
}

void TQuiverForm::TreeDrop(QDropEvent* event)
{
    const std::string dir = NodePath(TVDirs->itemAt(event->position().toPoint()));
    // The source waits for the drop to end; the move or the add comes after it.
    if (GiveFiles && GiveFiles->Gives(event->mimeData())) {
        QTimer::singleShot(0, this, [this, dir] { RunWhenFree([this, dir] { MoveSelected(dir); }); });
        return;
    }
    const QStringList paths = FileListPaths(event->mimeData());
    QTimer::singleShot(0, this,
                       [this, paths, dir] { RunWhenFree([this, paths, dir] { AddFileListInto(paths, dir); }); });
}

}  // namespace quiver
