/*
 * Gives entries of a container to other programs as files, over the clipboard or by a drag.
 * AddFile collects the entries, Urls tells where their copies will lie, ExtractFiles writes the
 * copies, and TMyDataObject offers the list of them. CopyIt extracts before it fills the
 * clipboard, while a drag extracts when a receiver asks for the list. Urls and ExtractFiles share
 * one layout, so the names offered are those written. The copies made are kept in FCopies for
 * deletion, and a data object that may outlive its TGiveFiles has to be detached first.
 */
#include "GiveFiles.h"

#include "DiskNames.h"
#include "Job.h"
#include "TempDir.h"
#include "containers/Container.h"
#include "containers/Errors.h"
#include "containers/Extract.h"
#include "containers/SafePath.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QDrag>
#include <QFile>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QMouseEvent>

#include <cstdint>

namespace quiver {

const char* const UriListFormat = "text/uri-list";
const char* const GnomeCopiedFilesFormat = "x-special/gnome-copied-files";
const char* const KdeCutSelectionFormat = "application/x-kde-cutselection";

namespace {

const char* const PngFormat = "image/png";
const char* const QtImageFormat = "application/x-qt-image";

}  // namespace

namespace {

// The copies' subdirectory of the private temporary directory.
const char* const GivenDirName = "given";

TGiveFiles::TDragRunner& DragRunner()
{
    // One runner shared by all TGiveFiles objects; SetDragRunner replaces it. The default offers
    // copying alone, so a receiver cannot ask for a move.
    static TGiveFiles::TDragRunner runner = [](QDrag& drag) { return drag.exec(Qt::CopyAction, Qt::CopyAction); };
    return runner;
}

void PutLE32(std::string& block, std::size_t at, std::uint32_t value)
{
    // Lowest byte first whatever the machine's own order: 20 becomes 14 00 00 00 in hex. The block
    // must already reach four bytes past at.
    for (int i = 0; i < 4; ++i)
        block[at + static_cast<std::size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

}  // namespace

TMyDataObject::TMyDataObject(QList<QUrl> files, std::function<bool()> extract)
    : FFiles(std::move(files)), FExtract(std::move(extract))
{
}

QStringList TMyDataObject::formats() const
{
    QStringList formats = {QString::fromLatin1(UriListFormat), QString::fromLatin1(GnomeCopiedFilesFormat),
                           QString::fromLatin1(KdeCutSelectionFormat)};
    // The same condition guards the image branches of retrieveData, so an image format is offered
    // just when it can be answered.
    if (!FImage.isNull())
        formats << QString::fromLatin1(PngFormat) << QString::fromLatin1(QtImageFormat);
    return formats;
}

void TMyDataObject::SetImage(QImage image)
{
    FImage = std::move(image);
}

bool TMyDataObject::hasFormat(const QString& mimeType) const
{
    return formats().contains(mimeType);
}

void TMyDataObject::Detach()
{
    // A function that answers false, not an empty one: Extracted takes an empty function to mean
    // that the files are there. Replacing it also drops the captured TGiveFiles pointer, and later
    // requests for the list get nothing.
    FExtract = [] { return false; };
}

bool TMyDataObject::Extracted() const
{
    if (!FExtract)
        return true;
    // Called from the desktop's side of a drag: nothing may leave here.
    bool done = false;
    try {
        done = FExtract();
    } catch (...) {
    }
    // After a success the function is dropped, so further requests do not extract again. A failure
    // or an exception keeps it, and the next request tries once more.
    if (done)
        FExtract = nullptr;
    return done;
}

QVariant TMyDataObject::retrieveData(const QString& mimeType, QMetaType) const
{
    if (!FImage.isNull() && mimeType == QLatin1String(QtImageFormat))
        return FImage;
    if (!FImage.isNull() && mimeType == QLatin1String(PngFormat)) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        FImage.save(&buffer, "PNG");
        return png;
    }
    // Zero tells KDE's file managers that the files were copied, not cut. It names no files, so it
    // is answered without extracting.
    if (mimeType == QLatin1String(KdeCutSelectionFormat))
        return QByteArray("0");
    bool uriList = mimeType == QLatin1String(UriListFormat);
    if (!uriList && mimeType != QLatin1String(GnomeCopiedFilesFormat))
        return {};
    // No list without the files: a receiver would get names of nothing.
    if (!Extracted())
        return {};
    QByteArray text;
    if (uriList) {
        for (const QUrl& file : FFiles)
            text += file.toEncoded() + "\r\n";
    } else {
        text = "copy";
        for (const QUrl& file : FFiles)
            text += '\n' + file.toEncoded();
    }
    return text;
}

QStringList FileListPaths(const QMimeData* data)
{
    QStringList paths;
    if (data == nullptr)
        return paths;
    // The GNOME format is read just when the standard list gives no URLs.
    QList<QUrl> urls = data->hasUrls() ? data->urls() : QList<QUrl>();
    if (urls.isEmpty() && data->hasFormat(QString::fromLatin1(GnomeCopiedFilesFormat))) {
        QList<QByteArray> lines = data->data(QString::fromLatin1(GnomeCopiedFilesFormat)).split('\n');
        // The first line says whether the files were copied or cut.
        for (qsizetype i = 1; i < lines.size(); ++i) {
            QByteArray line = lines[i].trimmed();
            if (!line.isEmpty())
                urls << QUrl::fromEncoded(line);
        }
    }
    // URLs that are not local files are left out, so the result can be shorter than the list, or
    // empty.
    for (const QUrl& url : urls)
        if (url.isLocalFile())
            paths << url.toLocalFile();
    return paths;
}

bool HoldsFileList(const QMimeData* data)
{
    // Asks which formats are offered without fetching data, so a drag passing over does not set
    // off an extraction. True therefore does not promise that FileListPaths finds a path.
    return data != nullptr && (data->hasUrls() || data->hasFormat(QString::fromLatin1(GnomeCopiedFilesFormat)));
}

std::string BuildDropFiles(const std::string& tempDir, const std::vector<std::string>& names)
{
    constexpr std::size_t headerSize = 20;
    // Each name takes its directory, its own bytes and one zero; the 2 leaves zeros to end the
    // list. With tempDir "/t/" and the names "a" and "bc" that is 22 + 5 + 6 = 33 bytes.
    std::size_t size = headerSize + 2;
    for (const std::string& name : names)
        size += tempDir.size() + name.size() + 1;
    std::string block(size, '\0');
    // The names start right after the header, at the offset stored here.
    PutLE32(block, 0, headerSize);
    PutLE32(block, 12, 1);
    std::size_t at = headerSize;
    for (const std::string& name : names) {
        // tempDir and name are joined with nothing between them, so tempDir must end with its
        // separator. The zeros that end the names come from the block's initial fill.
        block.replace(at, tempDir.size(), tempDir);
        at += tempDir.size();
        block.replace(at, name.size(), name);
        at += name.size() + 1;
    }
    return block;
}

TGiveFiles::TGiveFiles(TContainerFile* container) : FContainer(container) {}

TGiveFiles::~TGiveFiles()
{
    Clear();
}

void TGiveFiles::AddFile(const std::string& name, TFileInfo* info)
{
    FFiles.push_back({name, info});
}

QString TGiveFiles::Directory()
{
    return TempDir() + QLatin1Char('/') + QLatin1String(GivenDirName);
}

const TExtractLayout& TGiveFiles::Layout() const
{
    // Built at the first use and kept. It needs a container, and both callers get here with one,
    // having found an entry's position in it first.
    if (!FLayout)
        FLayout = std::make_unique<TExtractLayout>(*FContainer, epFileName, DiskName);
    return *FLayout;
}

QList<QUrl> TGiveFiles::Urls() const
{
    QList<QUrl> urls;
    QString directory = Directory();
    for (const TGivenFile& file : FFiles) {
        std::size_t position = FContainer != nullptr ? FContainer->Files().IndexOfInfo(file.Info) : TFileList::npos;
        // A stale entry is never extracted; its name only has to stand in the list.
        std::string name = position != TFileList::npos ? DiskName(Layout().Name(position)) : DiskName(file.Name);
        urls << QUrl::fromLocalFile(directory + QLatin1Char('/') + FileSystemName(name));
    }
    return urls;
}

namespace {

// The copies are made all or nothing: every problem ends the extraction.
class TCopiesMade final : public TExtractHandler {
public:
    TCopiesMade(QStringList& copies, const TContainerFile& container, TJob* job)
        : FCopies(copies), FContainer(container), FJob(job)
    {
    }
    void EntryStarting(std::size_t position) override
    {
        // FJob is null when the copying runs without a job; there is then no progress to report.
        if (FJob != nullptr)
            FJob->SetCurrent(FContainer.Files().Name(position));
    }
    void EntryDone(std::size_t) override
    {
        if (FJob != nullptr)
            ++FJob->EntriesDone;
    }
    // Each path is noted as it is reported, so ExtractFiles can delete the copies already made
    // when a later entry fails.
    void Written(const TExtractTarget& target) override { FCopies << FileSystemName(target.Path); }

private:
    QStringList& FCopies;
    const TContainerFile& FContainer;
    TJob* FJob;
};

}  // namespace

void TGiveFiles::ExtractFiles()
{
    // Repeated calls do nothing until DeleteCopies resets the flag.
    if (FExtracted)
        return;
    try {
        // All positions are found before the first copy is written, so one stale entry ends the
        // call with nothing new on disk.
        std::vector<std::size_t> positions;
        positions.reserve(FFiles.size());
        for (const TGivenFile& file : FFiles) {
            // A rename in place re-reads the records; a stale one must not be read.
            std::size_t position = FContainer != nullptr ? FContainer->Files().IndexOfInfo(file.Info) : TFileList::npos;
            if (position == TFileList::npos)
                throw EQuiverError("The container has changed since " + PrintableName(file.Name) + " was chosen");
            positions.push_back(position);
        }
        if (!positions.empty()) {
            // Inside the program's own temporary directory, which nobody else can write.
            QDir().mkpath(Directory());
            const std::int64_t bytes = Bytes();
            // Without a runner, or with no more than JobBytes to copy, the work is done directly
            // on the calling thread.
            if (FJobRunner && bytes > JobBytes) {
                TJob job(QStringLiteral("Copying files..."));
                job.EntriesTotal = static_cast<std::int64_t>(positions.size());
                job.BytesTotal = bytes;
                // Laid out before the job, so its thread only reads the layout.
                const TExtractLayout& layout = Layout();
                // The function holds job, positions and layout by reference, so the runner must
                // finish it before returning.
                FJobRunner(job, [&] {
                    TCopiesMade copies(FCopies, *FContainer, &job);
                    ExtractEntries(*FContainer, positions, DiskPath(Directory()), layout, copies);
                });
            } else {
                TCopiesMade copies(FCopies, *FContainer, nullptr);
                ExtractEntries(*FContainer, positions, DiskPath(Directory()), Layout(), copies);
            }
        }
    } catch (...) {
        // Removes a partial set and leaves FExtracted false, so a later call starts from the
        // beginning; the caller gets the exception.
        DeleteCopies();
        throw;
    }
    FExtracted = true;
}

std::int64_t TGiveFiles::Bytes() const
{
    std::int64_t bytes = 0;
    // The record is looked up by its address before Size is read, because a stale pointer must not
    // be followed. Stale entries add nothing to the sum.
    for (const TGivenFile& file : FFiles)
        if (FContainer != nullptr && FContainer->Files().IndexOfInfo(file.Info) != TFileList::npos)
            bytes += file.Info->Size;
    return bytes;
}

void TGiveFiles::DeleteCopies()
{
    for (const QString& copy : FCopies)
        QFile::remove(copy);
    FCopies.clear();
    // Lets ExtractFiles write the copies again when they are next needed.
    FExtracted = false;
}

void TGiveFiles::CopyIt(const QImage& image)
{
    // Extracting first means that a failure reaches the caller with the clipboard still as it was.
    ExtractFiles();
    // The empty function marks the files as already made. It also holds no pointer to this object,
    // so the clipboard, which takes ownership of the data, may keep it longer.
    auto* data = new TMyDataObject(Urls(), {});
    data->SetImage(image);
    QGuiApplication::clipboard()->setMimeData(data);
}

void TGiveFiles::DragIt(QObject* source)
{
    try {
        // Runs when a receiver asks for the list. An exception from ExtractFiles is caught in
        // Extracted, and the receiver gets no list.
        auto* data = new TMyDataObject(Urls(), [this] {
            ExtractFiles();
            return true;
        });
        // Remembered so that Clear can detach it, since the function above holds this.
        FDataObject = data;
        // The drag owns both and the platform may keep them after it ends, to answer
        // a receiver that asks late.
        auto* drag = new QDrag(source);
        drag->setMimeData(data);
        // After an accepted drag the copies stay, as the receiver may still be reading them; Clear
        // deletes them later.
        if (DragRunner()(*drag) == Qt::IgnoreAction) {
            // No receiver took the files; copies a target asked for on the way go.
            if (FDataObject)
                FDataObject->Detach();
            DeleteCopies();
        }
    } catch (...) {
    }
}

void TGiveFiles::Clear()
{
    // Comes first: a late request must not call into this object once its files are cleared or it
    // is destroyed.
    if (FDataObject)
        FDataObject->Detach();
    if (!FCopies.isEmpty()) {
        // A file list that names these copies would name nothing once they are gone.
        QClipboard* clipboard = QGuiApplication::clipboard();
        // Has to come before DeleteCopies, which empties FCopies. One shared path is enough to
        // clear the clipboard; a list of other files is left alone.
        QStringList listed = FileListPaths(clipboard->mimeData());
        for (const QString& copy : std::as_const(FCopies))
            if (listed.contains(copy)) {
                clipboard->clear();
                break;
            }
    }
    DeleteCopies();
    FFiles.clear();
}

QStringList TGiveFiles::TakeCopiesOnClipboard()
{
    const QStringList listed = FileListPaths(QGuiApplication::clipboard()->mimeData());
    QStringList taken;
    for (qsizetype i = 0; i < FCopies.size();) {
        if (listed.contains(FCopies[i])) {
            taken << FCopies[i];
            // Once out of FCopies a copy is no longer deleted by Clear or the destructor, so
            // removing it becomes the caller's concern. The next element moves into place i, which
            // is why i advances just in the other branch.
            FCopies.removeAt(i);
        } else {
            ++i;
        }
    }
    return taken;
}

TGiveFiles::TDragRunner TGiveFiles::SetDragRunner(TDragRunner runner)
{
    TDragRunner previous = DragRunner();
    // An empty runner brings back the default. The previous one is returned so that the caller can
    // restore it.
    DragRunner() = runner ? std::move(runner) : [](QDrag& drag) { return drag.exec(Qt::CopyAction, Qt::CopyAction); };
    return previous;
}

TDragStartFilter::TDragStartFilter(QAbstractItemView* view, std::function<void()> start)
    : QObject(view), FView(view), FViewport(view->viewport()), FStart(std::move(start))
{
    // Lets a press on a selected item keep a multiple selection until the release.
    view->setDragEnabled(true);
    view->viewport()->installEventFilter(this);
}

bool TDragStartFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != FViewport)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // A press of another button disarms, so a drag starts from the left button alone.
        FArmed = mouse->button() == Qt::LeftButton;
        FPressed = mouse->position().toPoint();
        return false;
    }
    case QEvent::MouseButtonRelease: FArmed = false; return false;
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (!FArmed || !(mouse->buttons() & Qt::LeftButton))
            return false;
        // The distance is the sum of both axes: with a start distance of 10, a move of 6 across
        // and 4 down is enough.
        if ((mouse->position().toPoint() - FPressed).manhattanLength() < QApplication::startDragDistance())
            return false;
        // Cleared before the start, so one press gives at most one drag, and a press on an
        // unselected item is not tried again at the next move.
        FArmed = false;
        // The item under the press counts, not the one the pointer has reached by now.
        QModelIndex index = FView->indexAt(FPressed);
        if (!index.isValid() || !FView->selectionModel()->isSelected(index))
            return false;
        FStart();
        // Taking the event keeps the view, whose dragging was enabled above, from starting a drag
        // of its own.
        return true;
    }
    default: return false;
    }
}

}  // namespace quiver
