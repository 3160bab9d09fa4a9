#pragma once

// Entries leave the program as ordinary files: dragged out of the list or copied to
// the clipboard. Both copy the entries into the program's private temporary directory
// and offer the copies as a file list.

#include <QImage>
#include <QMimeData>
#include <QPoint>
#include <QPointer>
#include <QStringList>
#include <QUrl>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QDrag;
class QObject;

namespace quiver {

class TContainerFile;
class TJob;
class TExtractLayout;
class TFileInfo;

// The formats of a file list that GNOME, Xfce and KDE file managers paste.
extern const char* const UriListFormat;
extern const char* const GnomeCopiedFilesFormat;
extern const char* const KdeCutSelectionFormat;

// A file list on the clipboard or in a drag. The copies are made by the extract
// hook when a receiver first asks for the list; the object keeps its own list, so it
// stays sound after the file set that made it has gone.
class TMyDataObject final : public QMimeData {
    Q_OBJECT
public:
    // extract: true when the copies exist; empty when they already do.
    TMyDataObject(QList<QUrl> files, std::function<bool()> extract);

    QStringList formats() const override;
    bool hasFormat(const QString& mimeType) const override;
    // After this no copies are made: the set that would make them is gone.
    void Detach();
    // Offers a picture besides the files, as PNG, for pasting into an image editor.
    void SetImage(QImage image);

protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override;

private:
    bool Extracted() const;

    QList<QUrl> FFiles;
    mutable std::function<bool()> FExtract;
    QImage FImage;
};

// The paths of a file list as the clipboard or a drop holds it: the URLs, or else the
// lines of "x-special/gnome-copied-files" after its "copy" or "cut". Local files only.
QStringList FileListPaths(const QMimeData* data);
// Whether data holds a file list in any of the forms above.
bool HoldsFileList(const QMimeData* data);

// The raw DROPFILES block: a 20-byte header (offset of the list 20, point 0,0, fNC 1,
// ANSI names), then tempDir + name and a zero byte per name, and one more zero byte.
// tempDir ends in its separator. The block keeps one spare byte at its end.
std::string BuildDropFiles(const std::string& tempDir, const std::vector<std::string>& names);

// The file set of one drag or one copy.
class TGiveFiles {
public:
    // Copies of more bytes than this are made as a job the user can follow and cancel;
    // fewer are a moment's work.
    static constexpr std::int64_t JobBytes = 8 * 1024 * 1024;
    // Runs the making of the copies as a job, as an extraction runs.
    using TJobRunner = std::function<void(TJob& job, const std::function<void()>& work)>;

    explicit TGiveFiles(TContainerFile* container);
    ~TGiveFiles();
    TGiveFiles(const TGiveFiles&) = delete;
    TGiveFiles& operator=(const TGiveFiles&) = delete;

    struct TGivenFile {
        std::string Name;  // the list caption: a name in the current directory
        TFileInfo* Info;
    };

    void AddFile(const std::string& name, TFileInfo* info);
    // Without a runner every copy is made at once, however large.
    void SetJobRunner(TJobRunner runner) { FJobRunner = std::move(runner); }
    // The bytes of the entries still in the container.
    std::int64_t Bytes() const;
    const std::vector<TGivenFile>& Files() const { return FFiles; }

    // Copies every entry into the set's directory, once. A failure removes what this
    // call wrote and passes on.
    void ExtractFiles();
    // Extracts and puts the file list on the clipboard.
    // Puts the files on the clipboard, with image as a picture when it is not null.
    void CopyIt(const QImage& image = {});
    // Runs a drag of the set from source; the copies are made when a receiver asks.
    // Nothing is reported: a failure cancels the drag.
    void DragIt(QObject* source);
    // Deletes the copies and empties the clipboard if its file list names them.
    void Clear();
    // The copies the clipboard's file list names, no longer the set's to delete: they
    // outlive the container they came from for as long as the clipboard offers them.
    QStringList TakeCopiesOnClipboard();

    // Where the copies go: a directory of its own inside the private temporary directory,
    // so they never meet the copies the Open command hands out.
    static QString Directory();
    // The copies as the file list names them.
    QList<QUrl> Urls() const;
    // Whether data is the file list of this set's drag, so a drop inside the window can
    // take the entries themselves rather than asking for copies.
    bool Gives(const QMimeData* data) const { return data != nullptr && data == FDataObject.data(); }

    // Runs a drag and gives its result; tests replace it, since no desktop answers them.
    using TDragRunner = std::function<Qt::DropAction(QDrag&)>;
    static TDragRunner SetDragRunner(TDragRunner runner);

private:
    void DeleteCopies();
    // The names the copies get, worked out once for the set.
    const TExtractLayout& Layout() const;

    TContainerFile* FContainer;
    std::vector<TGivenFile> FFiles;
    mutable std::unique_ptr<TExtractLayout> FLayout;
    bool FExtracted = false;
    QStringList FCopies;
    QPointer<TMyDataObject> FDataObject;
    TJobRunner FJobRunner;
};

}  // namespace quiver

class QAbstractItemView;
class QWidget;

namespace quiver {

// Watches a list view for the start of a drag: the left button pressed on a selected
// item and moved past the desktop's drag distance. The view's own drag never starts.
class TDragStartFilter final : public QObject {
    Q_OBJECT
public:
    TDragStartFilter(QAbstractItemView* view, std::function<void()> start);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAbstractItemView* FView;
    // Kept apart from FView: the viewport still sends events while the view is being
    // destroyed, when FView no longer is a view to ask for it.
    QPointer<QWidget> FViewport;
    std::function<void()> FStart;
    QPoint FPressed;
    bool FArmed = false;
};

}  // namespace quiver
