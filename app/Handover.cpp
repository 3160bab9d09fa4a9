/*
 * Holds at most one set of entries given out of the window and, apart from it, a list of copied
 * files that the clipboard still offers after their set has gone. Give builds the set, Drag and
 * Copy do nothing without one, and ContainerClosing moves the offered copies to the list before it
 * destroys the set. Clipboard changes then prune that list, and the destructor deletes what is
 * left. The drop half, LocalPaths and TDropTarget, shares no state with this.
 */
#include "Handover.h"

#include "CommandRunner.h"
#include "ListView.h"

#include <QClipboard>
#include <QDropEvent>
#include <QFile>
#include <QGuiApplication>
#include <QSignalBlocker>
#include <QUrl>
#include <QWidget>

#include <algorithm>

namespace quiver {

THandover::THandover(TCommandRunner& runner, QObject* parent) : QObject(parent), FRunner(runner)
{
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, &THandover::DropStaleClipboardCopies);
}

THandover::~THandover()
{
    FGiveFiles.reset();
    if (FClipboardCopies.isEmpty())
        return;
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Clearing the clipboard can emit dataChanged, which would run DropStaleClipboardCopies on the
    // same list in the middle of this destructor.
    QSignalBlocker blocker(clipboard);
    const QStringList listed = FileListPaths(clipboard->mimeData());
    // One kept copy on the clipboard is enough to empty it, as its list would name a file deleted
    // below.
    if (std::any_of(FClipboardCopies.begin(), FClipboardCopies.end(),
                    [&](const QString& copy) { return listed.contains(copy); }))
        clipboard->clear();
    for (const QString& copy : std::as_const(FClipboardCopies))
        QFile::remove(copy);
}

void THandover::Give(TContainerFile& container, const TListView& list)
{
    // The previous set removes its copies before the new one makes its own.
    FGiveFiles.reset();
    // The set holds a pointer to the container, so ContainerClosing must run before the container
    // is destroyed.
    FGiveFiles = std::make_unique<TGiveFiles>(&container);
    for (std::size_t row : list.SelectedRows())
        FGiveFiles->AddFile(std::string(list.Model()->Item(row).ShownName()), list.Model()->Item(row).Info);
    // Large copies are made as Extract makes its files, unless a job runs already: then
    // only a moment's work is started (the window waits with the rest).
    FGiveFiles->SetJobRunner([this](TJob& job, const std::function<void()>& work) {
        if (FRunner.JobRunning())
            work();
        else
            FRunner.RunJob(job, TCommandRunner::jaReads, work);
    });
}

void THandover::Drag(QObject* source, QWidget* window)
{
    if (!FGiveFiles)
        return;
    window->setAcceptDrops(false);
    FGiveFiles->DragIt(source);
    window->setAcceptDrops(true);
}

void THandover::Copy(const QImage& image)
{
    if (FGiveFiles)
        FGiveFiles->CopyIt(image);
}

void THandover::ContainerClosing()
{
    // Must come before the reset: only copies taken from the set outlive it.
    KeepClipboardCopies();
    FGiveFiles.reset();
}

void THandover::KeepClipboardCopies()
{
    if (!FGiveFiles)
        return;
    for (const QString& copy : FGiveFiles->TakeCopiesOnClipboard())
        if (!FClipboardCopies.contains(copy))
            FClipboardCopies << copy;
}

void THandover::DropStaleClipboardCopies()
{
    if (FClipboardCopies.isEmpty())
        return;
    const QStringList listed = FileListPaths(QGuiApplication::clipboard()->mimeData());
    // A later copy of the same name belongs to the set that made it.
    const QList<QUrl> current = FGiveFiles ? FGiveFiles->Urls() : QList<QUrl>();
    // With a, b and c kept, a still listed and b named by the current set: a stays in the list, b
    // leaves it but its file remains, c is deleted.
    QStringList kept;
    for (const QString& copy : std::as_const(FClipboardCopies)) {
        if (listed.contains(copy))
            kept << copy;
        else if (!current.contains(QUrl::fromLocalFile(copy)))
            QFile::remove(copy);
    }
    FClipboardCopies = kept;
}

QStringList LocalPaths(const QMimeData* data)
{
    QStringList paths;
    if (data == nullptr || !data->hasUrls())
        return paths;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile())
            paths << url.toLocalFile();
    return paths;
}

// The target is also the parent, so the filter is deleted with its widget.
TDropTarget::TDropTarget(QWidget* target, std::function<bool(QDropEvent*)> accepts,
                         std::function<void(QDropEvent*)> drop)
    : QObject(target), FAccepts(std::move(accepts)), FDrop(std::move(drop))
{
    target->setAcceptDrops(true);
    target->installEventFilter(this);
}

bool TDropTarget::eventFilter(QObject*, QEvent* event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop: {
        // Drag enter and drag move events derive from QDropEvent, so one cast serves all three.
        auto* drop = static_cast<QDropEvent*>(event);
        if (!(drop->possibleActions() & Qt::CopyAction) || !FAccepts(drop)) {
            drop->ignore();
            return true;
        }
        // Set before accept, so the source is told of a copy even when it proposed a move.
        drop->setDropAction(Qt::CopyAction);
        drop->accept();
        if (event->type() == QEvent::Drop)
            FDrop(drop);
        return true;
    }
    default: return false;
    }
}

}  // namespace quiver
