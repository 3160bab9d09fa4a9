#pragma once

// Entries handed out of the window as files: dragged from the list or copied to the
// clipboard. One set at a time; copies the clipboard still offers outlive the set, and
// the container they came from, until the clipboard lets them go.

#include "GiveFiles.h"

#include <QObject>
#include <QStringList>

#include <memory>
#include <string>
#include <vector>

class QDropEvent;
class QImage;
class QMimeData;

namespace quiver {

class TCommandRunner;
class TContainerFile;
class TFileInfo;
class TListView;

class THandover final : public QObject {
    Q_OBJECT
public:
    explicit THandover(TCommandRunner& runner, QObject* parent = nullptr);
    ~THandover() override;

    // A new set of the entries (the list's caption and record of each), replacing any
    // earlier one, whose copies go first.
    void Give(TContainerFile& container, const TListView& list);
    // Drags the set from source; window takes no drop meanwhile, its own above all.
    void Drag(QObject* source, QWidget* window);
    // Puts the set on the clipboard, with image as a picture when it is not null.
    void Copy(const QImage& image);
    // The container goes: its set goes with it, what the clipboard offers stays.
    void ContainerClosing();
    // Whether data is the file list of the set's own drag.
    bool Gives(const QMimeData* data) const { return FGiveFiles && FGiveFiles->Gives(data); }

private:
    // Hands the copies the clipboard offers from the set to FClipboardCopies.
    void KeepClipboardCopies();
    // Deletes the kept copies the clipboard no longer offers.
    void DropStaleClipboardCopies();

    TCommandRunner& FRunner;
    std::unique_ptr<TGiveFiles> FGiveFiles;
    QStringList FClipboardCopies;
};

// The local files of a drag, in the order given.
QStringList LocalPaths(const QMimeData* data);

// Takes the drops on a widget: accepts decides each step of a drag (always as a copy, so
// a source offering a move does not delete what it gave), drop takes the drop itself.
class TDropTarget final : public QObject {
public:
    TDropTarget(QWidget* target, std::function<bool(QDropEvent*)> accepts, std::function<void(QDropEvent*)> drop);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<bool(QDropEvent*)> FAccepts;
    std::function<void(QDropEvent*)> FDrop;
};

}  // namespace quiver
