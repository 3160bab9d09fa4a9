#include "Quiver.h"

#include "AboutQuiver.h"
#include "Association.h"
#include "Dialogs.h"
#include "DiskNames.h"
#include "EditedCopies.h"
#include "FindBar.h"
#include "GiveFiles.h"
#include "HelpForm.h"
#include "HistoryForm.h"
#include "Job.h"
#include "NameCodec.h"
#include "PreviewPane.h"
#include "ProgressDialog.h"
#include "Settings.h"
#include "TempDir.h"
#include "containers/Cancel.h"
#include "containers/Container.h"
#include "containers/ContainerKinds.h"
#include "containers/EditLists.h"
#include "containers/Errors.h"
#include "containers/Extract.h"
#include "containers/NameCompare.h"
#include "containers/NewContainer.h"
#include "containers/Opener.h"
#include "containers/Platform.h"
#include "containers/Rebuild.h"
#include "containers/SafePath.h"
#include "containers/Wildcard.h"

#include <QAbstractItemView>
#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHideEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <unordered_set>

// The icons live in this library; a static library's resources are registered by hand.
static void InitQuiverResources()
{
    Q_INIT_RESOURCE(quiver);
}

namespace quiver {

namespace {

// What Copy extracts on the window's thread while a job runs: a moment's work.
constexpr std::int64_t SmallCopyBytes = 16 * 1024 * 1024;

// The bytes of a tree node's directory name, kept so a path is built from what the
// container stores rather than from the decoded text.
constexpr int NodeNameRole = Qt::UserRole + 1;

const char* const OpenDialogFilter = "All Files(*.*)|*.*|All Container Files|*.lfd;*.gob;*.wad;*.lab; *.goo;*.pak|"
                                     "Outlaws containers(*.lab)|*.lab|DF containers (*.gob;*.lfd)|*.gob;*.lfd|"
                                     "JK containers (*.gob;*.goo)|*.gob;*.goo|Doom containers (*.wad)|*.wad|"
                                     "Quake containers (*.pak)|*.pak";

// Messages quote entry names as the container stores them.
QString ErrorText(const std::exception& error)
{
    return DecodeName(DescribeError(error));
}

QString ShownPath(const std::string& path)
{
    return QDir::toNativeSeparators(FileSystemName(path));
}

// The window's part in an extraction, which runs as a job: entries whose names cannot
// be files are left out and listed together at its end, however many there are; any
// other failure ends the command with its message. A Cancel ends it after what was
// written, which the status bar counts.
class TWindowExtraction : public TExtractHandler {
public:
    TWindowExtraction() : FJob(QStringLiteral("Extracting files...")) {}

    // On the job's thread, as the extraction goes.
    void Refused(std::size_t, const EQuiverError& error) override { FRefused << ErrorText(error); }
    void EntryStarting(std::size_t position) override { FJob.SetCurrent(FContainer->Files().Name(position)); }
    void EntryDone(std::size_t) override { ++FJob.EntriesDone; }
    void Written(const TExtractTarget&) override { ++FWritten; }

    // The refused names are shown also when the extraction fails.
    // By default each entry lands by its file name in directory; with epFullPath its
    // directories below parent are made there too.
    void Run(TQuiverForm& form, TContainerFile& container, const std::vector<std::size_t>& positions,
             const std::string& directory, TExtractPlacement placement = epFileName, const std::string& parent = {})
    {
        FContainer = &container;
        FJob.EntriesTotal = static_cast<std::int64_t>(positions.size());
        std::int64_t bytes = 0;
        for (std::size_t position : positions)
            bytes += container.Files().Info(position)->Size;
        FJob.BytesTotal = bytes;
        const QString gone = GoneFromDiskText(container);
        if (!gone.isEmpty())
            throw EQuiverError(gone.toStdString());
        try {
            form.RunJob(FJob, TQuiverForm::jaReads, [&] {
                TExtractLayout layout(container, placement, DiskName);
                layout.PlaceBelow(parent);
                ExtractEntries(container, positions, directory, layout, *this);
            });
        } catch (const ECancelled&) {
            ShowRefused();
            form.statusBar()->showMessage(QStringLiteral("Cancelled: %1 of %2 files were written")
                                              .arg(QLocale().toString(static_cast<qint64>(FWritten)),
                                                   QLocale().toString(static_cast<qint64>(positions.size()))));
            throw;
        } catch (...) {
            ShowRefused();
            throw;
        }
        ShowRefused();
    }

private:
    void ShowRefused() const
    {
        if (FRefused.isEmpty())
            return;
        constexpr qsizetype shown = 10;
        QStringList text = FRefused.mid(0, shown);
        if (FRefused.size() > shown)
            text << QStringLiteral("... and %1 more").arg(FRefused.size() - shown);
        MsgBox(text.join(QLatin1Char('\n')), QStringLiteral("Warning"), mbOK | mbIconWarning);
    }

    TJob FJob;
    QStringList FRefused;
    const TContainerFile* FContainer = nullptr;
    std::size_t FWritten = 0;
};

// Extract: a file that was there before is asked about, once for each or once for all.
class TExtractToDirectory final : public TWindowExtraction {
public:
    void Written(const TExtractTarget& target) override
    {
        TWindowExtraction::Written(target);
        FWrittenPaths.insert(target.Path);
    }
    TExistingFileAnswer Existing(const TExtractTarget& target) override
    {
        // Only a file is asked about; anything else in the way fails as the file is made.
        if (!platform::FileExists(target.Path))
            return efOverwrite;
        // The names of one extraction are numbered apart; two that still meet on disk
        // came apart only in letters the file system does not keep.
        if (FWrittenPaths.count(target.Path) != 0) {
            Refused(target.Position, EQuiverError("Refused to extract \"" + PrintableName(target.Path) +
                                                  "\": an earlier entry of this extraction has its file name"));
            return efSkip;
        }
        if (FForAll)
            return *FForAll;
        QString question = QStringLiteral("File ") + ShownPath(target.Path) +
                           QStringLiteral(" already exists. Overwrite?");
        switch (MsgBox(question, QStringLiteral("Warning"), mbYesAllNoAllCancel)) {
        case idYes: return efOverwrite;
        case idNo: return efSkip;
        case idYesToAll: FForAll = efOverwrite; return efOverwrite;
        case idNoToAll: FForAll = efSkip; return efSkip;
        default: return efStop;
        }
    }

private:
    std::unordered_set<std::string> FWrittenPaths;
    std::optional<TExistingFileAnswer> FForAll;
};

// Open: each copy is handed to the desktop as soon as it is written. The directory is
// the program's own, so a copy replaces one of the same name from an earlier Open.
class TOpenCopies final : public TWindowExtraction {
public:
    TOpenCopies(QStringList& tempFiles, const TContainerFile& container, TEditedCopies& edited)
        : FTempFiles(tempFiles), FContainer(container), FEdited(edited)
    {
    }

    // The program starts from the window's thread, and the copy is watched there.
    void Written(const TExtractTarget& target) override
    {
        TWindowExtraction::Written(target);
        OnWindowThread([&] { Open(target); });
    }

private:
    void Open(const TExtractTarget& target)
    {
        QString path = FileSystemName(target.Path);
        FTempFiles << path;
        // Saved in the other program, the copy is offered to go back into the container.
        FEdited.Watch(path, FContainer.Path(), target.Position, std::string(FContainer.Files().Name(target.Position)));
        // The desktop starts the program on its own; all it can tell is whether there is
        // one to start.
        if (Dialogs().ShellOpen(path))
            return;
        QString text = QStringLiteral("Couldn't open file ") + QDir::toNativeSeparators(path) + QLatin1Char(' ') +
                       ShellErrorText(31);
        if (!Dialogs().CanOpenWith()) {
            ShowMessage(text);
            return;
        }
        text += QStringLiteral("\n\nChoose a program to open it with?");
        if (MsgBox(text, ApplicationTitle(), mbYesNo | mbIconQuestion) == idYes && !Dialogs().OpenWith(path))
            ShowMessage(QStringLiteral("Couldn't show the choice of programs for ") + QDir::toNativeSeparators(path));
    }

    QStringList& FTempFiles;
    const TContainerFile& FContainer;
    TEditedCopies& FEdited;
};

// The progress dialog's caption for a change: the work, as "Extracting files..." names
// an extraction.
QString WorkText(TChange change)
{
    switch (change) {
    case TChange::Add: return QStringLiteral("Adding files...");
    case TChange::Delete: return QStringLiteral("Deleting files...");
    case TChange::Rename: return QStringLiteral("Renaming files...");
    case TChange::Move:
    case TChange::Reorder: return QStringLiteral("Moving files...");
    case TChange::New: return QStringLiteral("Writing the container...");
    case TChange::PutBack: return QStringLiteral("Putting the file back...");
    }
    return QString();
}

const char* const SelectFirstText = "Select some files first";
const char* const SelectFirstCaption = "No, no, no!";

// The core's refusal to restore over a change another program made since the last one,
// which the user may override.
bool ChangedByAnotherProgram(const std::exception& error)
{
    return std::string_view(error.what()).find("was changed by another program since its last change") !=
           std::string_view::npos;
}

// The local files of a drag, in the order given.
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

}  // namespace

TChangeWords AddedWords(const std::vector<TRebuildItem>& list)
{
    TChangeWords words{TChange::Add};
    for (const TRebuildItem& item : list)
        if (!item.SourcePath.empty()) {
            ++words.Count;
            words.Name = item.Name;
        }
    return words;
}

QString ShellErrorText(unsigned int code)
{
    switch (code) {
    case 0: return QString();
    case 2: return QStringLiteral("The specified file was not found.");
    case 3: return QStringLiteral("The specified path was not found.");
    case 5: return QStringLiteral("The operating system denied access to the specified file.");
    case 8: return QStringLiteral("There was not enough memory to complete the operation.");
    case 11: return QStringLiteral("The .EXE file is invalid (non-Win32 .EXE or error in .EXE image).");
    case 26: return QStringLiteral("A sharing violation occurred.");
    case 27: return QStringLiteral("The filename association is incomplete or invalid.");
    case 28: return QStringLiteral("The DDE transaction could not be completed because the request timed out.");
    case 29: return QStringLiteral("The DDE transaction failed.");
    case 30:
        return QStringLiteral(
            "The DDE transaction could not be completed because other DDE transactions were being processed.");
    case 31: return QStringLiteral("There is no application associated with the given filename extension.");
    case 32: return QStringLiteral("The specified dynamic-link library was not found.");
    default: return QStringLiteral("Unknown error");
    }
}

TSizeBar::TSizeBar(QWidget* parent) : QWidget(parent)
{
    setFixedWidth(4);
    setCursor(Qt::SplitHCursor);
}

void TSizeBar::mouseMoveEvent(QMouseEvent* event)
{
    QPoint position = event->position().toPoint();
    emit MouseMove(event->buttons(), position.x(), position.y());
}

QRect DefaultWindowPlacement()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 800, 600);
    QSize size(std::max(480, available.width() * 3 / 5), std::max(360, available.height() * 3 / 5));
    size = size.boundedTo(available.size());
    QRect placement(QPoint(0, 0), size);
    placement.moveCenter(available.center());
    return placement;
}

QRect FitInto(QRect wanted, const QRect& available)
{
    wanted.setSize(wanted.size().boundedTo(available.size()));
    if (wanted.right() > available.right())
        wanted.moveRight(available.right());
    if (wanted.bottom() > available.bottom())
        wanted.moveBottom(available.bottom());
    if (wanted.left() < available.left())
        wanted.moveLeft(available.left());
    if (wanted.top() < available.top())
        wanted.moveTop(available.top());
    return wanted;
}

TQuiverForm::TQuiverForm(QStringList arguments, QWidget* parent) : QMainWindow(parent), FArguments(std::move(arguments))
{
    InitQuiverResources();
    setObjectName(QStringLiteral("QuiverForm"));
    setWindowTitle(QStringLiteral("Quiver"));
    resize(DefaultWindowPlacement().size());
    CreateComponents();
    CreateMenus();
    FormCreate();
    RebuildReopenMenu();
}

TQuiverForm::~TQuiverForm()
{
    FormDestroy();
}

void TQuiverForm::CreateComponents()
{
    auto* client = new QWidget(this);
    auto* layout = new QHBoxLayout(client);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    TVDirs = new QTreeWidget(client);
    TVDirs->setObjectName(QStringLiteral("TVDirs"));
    TVDirs->setHeaderHidden(true);
    TVDirs->setIndentation(19);
    TVDirs->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TVDirs->setSelectionMode(QAbstractItemView::SingleSelection);
    TVDirs->setFixedWidth(105);
    TVDirs->hide();
    connect(TVDirs, &QTreeWidget::itemSelectionChanged, this, [this] {
        QList<QTreeWidgetItem*> selected = TVDirs->selectedItems();
        if (!selected.isEmpty())
            RunBrowse([this, node = selected.first()] { TVDirsChange(node); });
    });

    PNResizeTVDirs = new TSizeBar(client);
    PNResizeTVDirs->setObjectName(QStringLiteral("PNResizeTVDirs"));
    PNResizeTVDirs->hide();
    connect(PNResizeTVDirs, &TSizeBar::MouseMove, this, &TQuiverForm::PNResizeTVDirsMouseMove);

    // The filter above the list, both in one column beside the tree.
    auto* listColumn = new QWidget(client);
    auto* listLayout = new QVBoxLayout(listColumn);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->setSpacing(0);
    FindBar = new TFindBar(listColumn);
    connect(FindBar, &TFindBar::TextChanged, this, [this] { BrowseWhenFree([this] { FilterChanged(); }); });
    connect(FindBar, &TFindBar::AllDirectoriesToggled, this,
            [this] { BrowseWhenFree([this] { AllDirectoriesClick(); }); });
    connect(FindBar, &TFindBar::EnterList, this, &TQuiverForm::FindBarEnterList);
    LVDir = new TListView(listColumn);
    LVDir->setObjectName(QStringLiteral("LVDir"));
    EmptyHint = new QLabel(QStringLiteral("Open a container with File > Open container... (Ctrl+O), drop one here, "
                                          "or create a new one with File > New Container."),
                           listColumn);
    EmptyHint->setObjectName(QStringLiteral("EmptyHint"));
    EmptyHint->setWordWrap(true);
    EmptyHint->setAlignment(Qt::AlignCenter);
    EmptyHint->setMargin(24);
    EmptyHint->setEnabled(false);
    listLayout->addWidget(FindBar);
    listLayout->addWidget(EmptyHint);
    listLayout->addWidget(LVDir, 1);
    QIcon entryIcon;
    entryIcon.addFile(QStringLiteral(":/icons/entry16.xpm"), QSize(16, 16));
    entryIcon.addFile(QStringLiteral(":/icons/entry32.xpm"), QSize(32, 32));
    LVDir->Model()->SetIcon(entryIcon);
    // By TEntryCategory: the desktop theme's icon for the kind of thing, else the entry icon.
    std::vector<QIcon> categoryIcons;
    for (const char* name : {"", "image-x-generic", "applications-graphics", "audio-x-generic", "x-office-drawing",
                             "text-x-generic", "package-x-generic"})
        categoryIcons.push_back(*name != '\0' ? QIcon::fromTheme(QString::fromLatin1(name), entryIcon) : entryIcon);
    LVDir->Model()->SetCategoryIcons(std::move(categoryIcons));
    connect(LVDir, &TListView::ColumnClick, this,
            [this](int column) { RunBrowse([this, column] { LVDirColumnClick(column); }); });
    // After the view has finished with the click: a box shown meanwhile would let its
    // pending label edit start.
    connect(LVDir, &TListView::DblClick, this,
            [this] { QTimer::singleShot(0, this, [this] { RunCommand([this] { LVDirDblClick(); }); }); });
    LVDir->Model()->OnEdited = [this](std::size_t row, const QString& text) { return LVDirEdited(row, text); };
    connect(LVDir, &TListView::ParentDir, this, [this] {
        RunBrowse([this] {
            if (!Container || Container->CurDir().empty())
                return;
            const std::string& dir = Container->CurDir();
            const std::size_t last = dir.rfind('\\');
            ShowDir(last == std::string::npos ? std::string() : dir.substr(0, last));
        });
    });

    PNResizePreview = new TSizeBar(client);
    PNResizePreview->setObjectName(QStringLiteral("PNResizePreview"));
    connect(PNResizePreview, &TSizeBar::MouseMove, this, &TQuiverForm::PNResizePreviewMouseMove);
    Preview = new TPreviewPane(client);
    Preview->setFixedWidth(300);
    // Arrow keys held down move the selection faster than entries need be read.
    EditedCopies = new TEditedCopies(this);
    connect(EditedCopies, &TEditedCopies::Saved, this,
            [this](const TEditedCopy& copy) { RunWhenFree([this, copy] { PutBack(copy); }); });
    FWatcher = new QFileSystemWatcher(this);
    FReloadTimer = new QTimer(this);
    FReloadTimer->setSingleShot(true);
    FReloadTimer->setInterval(500);
    connect(FWatcher, &QFileSystemWatcher::fileChanged, FReloadTimer, qOverload<>(&QTimer::start));
    connect(FWatcher, &QFileSystemWatcher::directoryChanged, FReloadTimer, qOverload<>(&QTimer::start));
    connect(FReloadTimer, &QTimer::timeout, this, &TQuiverForm::ContainerChangedOnDisk);
    FPreviewTimer = new QTimer(this);
    FPreviewTimer->setSingleShot(true);
    FPreviewTimer->setInterval(30);
    connect(FPreviewTimer, &QTimer::timeout, this, &TQuiverForm::SelectionChanged);
    connect(LVDir->Selection(), &QItemSelectionModel::selectionChanged, FPreviewTimer, qOverload<>(&QTimer::start));

    layout->addWidget(TVDirs);
    layout->addWidget(PNResizeTVDirs);
    layout->addWidget(listColumn, 1);
    layout->addWidget(PNResizePreview);
    layout->addWidget(Preview);
    setCentralWidget(client);

    StatusPanel = new QLabel(this);
    StatusPanel->setObjectName(QStringLiteral("StatusPanel"));
    // One panel, 150 pixels at least, as wide as the longer count text needs.
    StatusPanel->setMinimumWidth(150);
    statusBar()->setObjectName(QStringLiteral("StatusBar"));
    statusBar()->setFixedHeight(21);
    statusBar()->addWidget(StatusPanel);
    // The damage holds for as long as the container is open, so it stands beside the
    // counts rather than in their place, and takes the room after them. A long one is
    // cut rather than widening the window; its tooltip holds it whole.
    DamagePanel = new QLabel(this);
    DamagePanel->setObjectName(QStringLiteral("DamagePanel"));
    DamagePanel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    DamagePanel->hide();
    statusBar()->addWidget(DamagePanel, 1);
    SelectionPanel = new QLabel(this);
    SelectionPanel->setObjectName(QStringLiteral("SelectionPanel"));
    KindPanel = new QLabel(this);
    KindPanel->setObjectName(QStringLiteral("KindPanel"));
    statusBar()->addPermanentWidget(SelectionPanel);
    statusBar()->addPermanentWidget(KindPanel);
    connect(FPreviewTimer, &QTimer::timeout, this, &TQuiverForm::UpdateSelectionStatus);
    LVDir->setFocus();
}

QAction* TQuiverForm::Command(QAction* action, void (TQuiverForm::*handler)())
{
    connect(action, &QAction::triggered, this,
            [this, handler] { RunCommand([this, handler] { (this->*handler)(); }); });
    return action;
}

QAction* TQuiverForm::Browse(QAction* action, void (TQuiverForm::*handler)())
{
    connect(action, &QAction::triggered, this, [this, handler] { RunBrowse([this, handler] { (this->*handler)(); }); });
    return action;
}

void TQuiverForm::CreateMenus()
{
    auto entry = [this](QMenu* menu, const char* name, const QString& caption, const QKeySequence& shortcut = {}) {
        QAction* action = menu->addAction(caption);
        action->setObjectName(QString::fromLatin1(name));
        action->setShortcut(shortcut);
        return action;
    };
    auto submenu = [](QWidget* parent, const char* name, const QString& caption) {
        auto* menu = new QMenu(caption, parent);
        menu->setObjectName(QString::fromLatin1(name));
        menu->menuAction()->setObjectName(QString::fromLatin1(name));
        return menu;
    };

    File1 = submenu(this, "File1", QStringLiteral("&File"));
    menuBar()->addMenu(File1);
    NewContainer1 = submenu(File1, "NewContainer1", QStringLiteral("&New Container"));
    File1->addMenu(NewContainer1);
    // Shown as a reminder only: the entry is a submenu and has no command of its own.
    NewContainer1->menuAction()->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    LAB1 = entry(NewContainer1, "LAB1", QStringLiteral("LA&B"));
    GOB1 = entry(NewContainer1, "GOB1", QStringLiteral("&GOB"));
    GOO1 = entry(NewContainer1, "GOO1", QStringLiteral("GO&O"));
    JKGOB1 = entry(NewContainer1, "JKGOB1", QStringLiteral("&JK GOB"));
    LFD1 = entry(NewContainer1, "LFD1", QStringLiteral("LF&D"));
    PAK1 = entry(NewContainer1, "PAK1", QStringLiteral("&PAK"));
    WAD1 = entry(NewContainer1, "WAD1", QStringLiteral("&WAD"));
    for (QAction* action : {LAB1, GOB1, GOO1, JKGOB1, LFD1, PAK1, WAD1})
        connect(action, &QAction::triggered, this,
                [this, action] { RunCommand([this, action] { NewContainerClick(action); }); });
    Openanothercontainer1 = Command(
        entry(File1, "Openanothercontainer1", QStringLiteral("&Open container..."), QKeySequence(Qt::CTRL | Qt::Key_O)),
        &TQuiverForm::Openanothercontainer1Click);
    ReopenContainer = submenu(File1, "ReopenContainer", QStringLiteral("&Reopen Container"));
    File1->addMenu(ReopenContainer);
    ReopenContainer->menuAction()->setEnabled(false);
    File1->addSeparator();
    OpenFiles = Command(entry(File1, "OpenFiles", QStringLiteral("Open Files(s)")), &TQuiverForm::LVDirDblClick);
    MoveFiles = Command(entry(File1, "MoveFiles", QStringLiteral("&Move Files")), &TQuiverForm::MoveFilesClick);
    AddFiles = Command(entry(File1, "AddFiles", QStringLiteral("&Add Files..."), QKeySequence(Qt::Key_Insert)),
                       &TQuiverForm::AddFilesClick);
    Extractfiles =
        Command(entry(File1, "Extractfiles", QStringLiteral("&Extract files..."), QKeySequence(Qt::CTRL | Qt::Key_E)),
                &TQuiverForm::ExtractfilesClick);
    ExtractAll1 = Command(
        entry(File1, "ExtractAll1", QStringLiteral("Extract A&ll..."), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E)),
        &TQuiverForm::ExtractAll1Click);
    DeleteFiles = Command(entry(File1, "DeleteFiles", QStringLiteral("&Delete Files"), QKeySequence(Qt::Key_Delete)),
                          &TQuiverForm::DeleteFilesClick);
    MoveUp1 = Command(entry(File1, "MoveUp1", QStringLiteral("Move &Up"), QKeySequence(Qt::CTRL | Qt::Key_Up)),
                      &TQuiverForm::MoveUp1Click);
    MoveDown1 = Command(entry(File1, "MoveDown1", QStringLiteral("Move Do&wn"), QKeySequence(Qt::CTRL | Qt::Key_Down)),
                        &TQuiverForm::MoveDown1Click);
    for (QAction* action : {OpenFiles, MoveFiles, AddFiles, Extractfiles, ExtractAll1, DeleteFiles, MoveUp1, MoveDown1})
        action->setEnabled(false);
    File1->addSeparator();
    History1 = Command(entry(File1, "History1", QStringLiteral("&History..."), QKeySequence(Qt::CTRL | Qt::Key_H)),
                       &TQuiverForm::History1Click);
    History1->setEnabled(false);
    File1->addSeparator();
    Close1 = Command(entry(File1, "Close1", QStringLiteral("&Close")), &TQuiverForm::Close1Click);

    Edit1 = submenu(this, "Edit1", QStringLiteral("&Edit"));
    menuBar()->addMenu(Edit1);
    Undo1 = Command(entry(Edit1, "Undo1", QStringLiteral("&Undo"), QKeySequence(Qt::CTRL | Qt::Key_Z)),
                    &TQuiverForm::Undo1Click);
    Redo1 = Command(entry(Edit1, "Redo1", QStringLiteral("&Redo")), &TQuiverForm::Redo1Click);
    Redo1->setShortcuts({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
    Undo1->setEnabled(false);
    Redo1->setEnabled(false);
    // The history is on disk, where quiver-cli changes it too: the captions are read
    // again as the menu opens.
    connect(Edit1, &QMenu::aboutToShow, this, &TQuiverForm::UpdateHistoryCommands);
    Edit1->addSeparator();
    Copy1 = entry(Edit1, "Copy1", QStringLiteral("&Copy"), QKeySequence(Qt::CTRL | Qt::Key_C));
    // The copies are made on the window's thread: while entries are read by a job, a few
    // small ones are copied at once; anything else waits for the job.
    connect(Copy1, &QAction::triggered, this, [this] {
        if (FInCommand && MayBrowse(jaReads) && SelectedBytes() <= SmallCopyBytes)
            RunBrowse([this] { Copy1Click(); });
        else
            RunWhenFree([this] { Copy1Click(); });
    });
    Paste1 = entry(Edit1, "Paste1", QStringLiteral("&Paste"), QKeySequence(Qt::CTRL | Qt::Key_V));
    connect(Paste1, &QAction::triggered, this, [this] { RunWhenFree([this] { Paste1Click(); }); });
    SelectAll1 = Browse(entry(Edit1, "SelectAll1", QStringLiteral("Select &All"), QKeySequence(Qt::CTRL | Qt::Key_A)),
                        &TQuiverForm::SelectAll1Click);
    InvertSelection1 = Browse(entry(Edit1, "InvertSelection1", QStringLiteral("&Invert Selection")),
                              &TQuiverForm::InvertSelection1Click);
    Edit1->addSeparator();
    Filter1 = entry(Edit1, "Filter1", QStringLiteral("&Filter"), QKeySequence(Qt::CTRL | Qt::Key_F));
    connect(Filter1, &QAction::triggered, this, &TQuiverForm::Filter1Click);

    T1 = submenu(this, "T1", QStringLiteral("&View"));
    menuBar()->addMenu(T1);
    ViewStyles = new QActionGroup(this);
    ViewStyles->setExclusive(true);
    LargeIcons = entry(T1, "LargeIcons", QStringLiteral("Lar&ge Icons"));
    SmallIcons = entry(T1, "SmallIcons", QStringLiteral("S&mall Icons"));
    List = entry(T1, "List", QStringLiteral("&List"));
    Details = entry(T1, "Details", QStringLiteral("&Details"));
    for (QAction* action : {LargeIcons, SmallIcons, List, Details}) {
        action->setCheckable(true);
        ViewStyles->addAction(action);
        connect(action, &QAction::triggered, this,
                [this, action] { RunBrowse([this, action] { IconArrage(action); }); });
    }
    Details->setChecked(true);
    T1->addSeparator();
    PreviewPane1 = Browse(entry(T1, "PreviewPane1", QStringLiteral("&Preview Pane")), &TQuiverForm::PreviewPane1Click);
    PreviewPane1->setCheckable(true);
    PreviewPane1->setChecked(true);
    T1->addSeparator();
    ArrageIcons1 = submenu(T1, "ArrageIcons1", QStringLiteral("Arrange &Icons"));
    T1->addMenu(ArrageIcons1);
    ByName1 = Browse(entry(ArrageIcons1, "ByName1", QStringLiteral("By &Name")), &TQuiverForm::ByName1Click);
    ByType1 = Browse(entry(ArrageIcons1, "ByType1", QStringLiteral("By &Type")), &TQuiverForm::ByType1Click);
    BySize1 = Browse(entry(ArrageIcons1, "BySize1", QStringLiteral("By Si&ze")), &TQuiverForm::BySize1Click);
    T1->addSeparator();
    Refresh1 = Command(entry(T1, "Refresh1", QStringLiteral("&Refresh"), QKeySequence(Qt::Key_F5)),
                       &TQuiverForm::Refresh1Click);

    Help1 = submenu(this, "Help1", QStringLiteral("&Help"));
    menuBar()->addMenu(Help1);
    AssociatecontainerswithQuiver1 =
        Command(entry(Help1, "AssociatecontainerswithQuiver1", QStringLiteral("Associate containers with Quiver")),
                &TQuiverForm::AssociatecontainerswithQuiver1Click);
    HelpTopics1 = Browse(entry(Help1, "HelpTopics1", QStringLiteral("Quiver &Help"), QKeySequence(Qt::Key_F1)),
                         &TQuiverForm::HelpTopics1Click);
    Help1->addSeparator();
    AboutQuiver1 = Browse(entry(Help1, "AboutQuiver1", QStringLiteral("&About Quiver")),
                          &TQuiverForm::AboutQuiver1Click);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    OpenFiles1 = Command(entry(PopupMenu1, "OpenFiles1", QStringLiteral("Open File(s)")), &TQuiverForm::LVDirDblClick);
    PopupMenu1->setDefaultAction(OpenFiles1);
    MoveFiles1 = Command(entry(PopupMenu1, "MoveFiles1", QStringLiteral("Move File(s)")), &TQuiverForm::MoveFilesClick);
    AddFiles1 = Command(entry(PopupMenu1, "AddFiles1", QStringLiteral("Add File(s)...")), &TQuiverForm::AddFilesClick);
    ExtractFiles1 = Command(entry(PopupMenu1, "ExtractFiles1", QStringLiteral("Extract File(s)")),
                            &TQuiverForm::ExtractfilesClick);
    DeleteFiles1 = Command(entry(PopupMenu1, "DeleteFiles1", QStringLiteral("Delete File(s)")),
                           &TQuiverForm::DeleteFilesClick);
    for (QAction* action : {OpenFiles1, MoveFiles1, AddFiles1, ExtractFiles1, DeleteFiles1})
        action->setEnabled(false);
    LVDir->SetPopupMenu(PopupMenu1);
    CreateTreeCommands();
}

void TQuiverForm::FormCreate()
{
    // Each axis is restored only when its stored edge lies on the primary screen with
    // room to grab the window; its size comes with it or not at all.
    QScreen* screen = QGuiApplication::primaryScreen();
    QSize screenSize = screen ? screen->geometry().size() : QSize(800, 600);
    QRect placement = DefaultWindowPlacement();
    int left = placement.left();
    int top = placement.top();
    QSize client = size();
    bool placed = false;
    if (Settings.WinPosX >= 0 && Settings.WinPosX < screenSize.width() - 40) {
        left = Settings.WinPosX;
        client.setWidth(Settings.WinPosW);
        placed = true;
    }
    if (Settings.WinPosY >= 0 && Settings.WinPosY < screenSize.height() - 40) {
        top = Settings.WinPosY;
        client.setHeight(Settings.WinPosH);
        placed = true;
    }
    if (placed) {
        // A size stored at another scale factor, or on a larger screen, must not leave
        // the window beyond reach.
        QRect fitted = FitInto(QRect(QPoint(left, top), client),
                               screen ? screen->availableGeometry() : QRect(QPoint(0, 0), screenSize));
        move(fitted.topLeft());
        resize(fitted.size());
    }
    if (Settings.WinPosMaxed == 1)
        setWindowState(windowState() | Qt::WindowMaximized);
    if (Settings.SizeBarPos >= 0 && Settings.SizeBarPos < width() - 40) {
        SetTreeWidth(Settings.SizeBarPos);
        FTreeWidthChosen = true;
    }
    if (Settings.PreviewWidth > 40 && Settings.PreviewWidth < width() - 40)
        SetPreviewWidth(Settings.PreviewWidth);
    if (Settings.SortKey > skNone && Settings.SortKey <= skDirectory) {
        FSortKey = static_cast<TSortKey>(Settings.SortKey);
        FSortDescending = Settings.SortDescending != 0;
    }
    PreviewPane1->setChecked(Settings.PreviewShown != 0);
    Preview->setVisible(Settings.PreviewShown != 0);
    PNResizePreview->setVisible(Settings.PreviewShown != 0);
    // Every change the window makes keeps the version it replaced, so it can be undone.
    ApplyHistorySettings();
    DirControl = std::make_unique<TMaskedDirectoryControl>(LVDir);
    TempFiles.clear();
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, &TQuiverForm::DropStaleClipboardCopies);
    setAcceptDrops(true);
    for (QAbstractItemView* view :
         {static_cast<QAbstractItemView*>(LVDir->ReportView()), static_cast<QAbstractItemView*>(LVDir->IconView())})
        new TDragStartFilter(view, [this] { RunCommand([this] { LVDirMouseMove(); }); });
}

void TQuiverForm::FormHide()
{
    GiveFiles.reset();
    Settings.WinPosX = pos().x();
    Settings.WinPosY = pos().y();
    Settings.WinPosW = width();
    Settings.WinPosH = height();
    Settings.WinPosMaxed = isMaximized() ? 1 : 0;
    Settings.SizeBarPos = TreeWidth();
    Settings.PreviewShown = PreviewPane1->isChecked() ? 1 : 0;
    Settings.PreviewWidth = PreviewWidth();
}

void TQuiverForm::FormDestroy()
{
    GiveFiles.reset();
    if (!ClipboardCopies.isEmpty()) {
        QClipboard* clipboard = QGuiApplication::clipboard();
        QSignalBlocker blocker(clipboard);
        const QStringList listed = FileListPaths(clipboard->mimeData());
        if (std::any_of(ClipboardCopies.begin(), ClipboardCopies.end(),
                        [&](const QString& copy) { return listed.contains(copy); }))
            clipboard->clear();
        for (const QString& copy : std::as_const(ClipboardCopies))
            QFile::remove(copy);
        ClipboardCopies.clear();
    }
    DirControl.reset();
    // The list's items and the preview point into the container; they go first.
    LVDir->Clear();
    Preview->ContainerChanged();
    Container.reset();
    for (const QString& file : TempFiles)
        QFile::remove(file);
}

void TQuiverForm::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (FShownOnce)
        return;
    FShownOnce = true;
    // After the window is on screen, so an error box has a window to stand on.
    QTimer::singleShot(0, this, [this] { RunCommand([this] { FormShow(); }); });
}

void TQuiverForm::hideEvent(QHideEvent* event)
{
    QMainWindow::hideEvent(event);
    // Minimising hides the window too, but only a real hide ends its life.
    if (!event->spontaneous())
        FormHide();
}

void TQuiverForm::RunCommand(const std::function<void()>& handler)
{
    // Commands run one at a time; none starts inside another, nor while one's job runs.
    if (FInCommand)
        return;
    FInCommand = true;
    try {
        // Hidden before any error is shown.
        TProgressSpan span;
        handler();
    } catch (const ECancelled&) {
        // The user's own doing: no box, and what came of it where the command could say.
        if (!statusBar()->currentMessage().startsWith(QStringLiteral("Cancelled")))
            statusBar()->showMessage(QStringLiteral("Cancelled"));
    } catch (const std::exception& error) {
        ShowException(ErrorText(error));
    } catch (...) {
        ShowException(QStringLiteral("Unknown error"));
    }
    FInCommand = false;
    // The command may have changed the container, and a question it asked may have let
    // another program change it meanwhile.
    UpdateHistoryCommands();
    if (!FWaitingWork.empty()) {
        std::function<void()> next = std::move(FWaitingWork.front());
        FWaitingWork.pop_front();
        RunCommand(next);
    }
    if (FCloseWhenFree && !FInCommand && FWaitingWork.empty()) {
        FCloseWhenFree = false;
        QTimer::singleShot(0, this, [this] { close(); });
    }
}

void TQuiverForm::RunWhenFree(std::function<void()> handler)
{
    if (FInCommand)
        FWaitingWork.push_back(std::move(handler));
    else
        RunCommand(handler);
}

bool TQuiverForm::MayBrowse(TJobAccess least) const
{
    // A job that renames in place changes the listings under the window's feet.
    return FJob != nullptr && FJobAccess <= least && !FInBrowse;
}

std::int64_t TQuiverForm::SelectedBytes() const
{
    std::int64_t bytes = 0;
    for (std::size_t row : LVDir->SelectedRows())
        bytes += LVDir->Model()->Item(row).Info->Size;
    return bytes;
}

void TQuiverForm::RunBrowse(const std::function<void()>& handler)
{
    if (!FInCommand) {
        RunCommand(handler);
        return;
    }
    if (!MayBrowse())
        return;
    FInBrowse = true;
    try {
        handler();
    } catch (const std::exception& error) {
        ShowException(ErrorText(error));
    } catch (...) {
        ShowException(QStringLiteral("Unknown error"));
    }
    FInBrowse = false;
}

void TQuiverForm::BrowseWhenFree(std::function<void()> handler)
{
    if (FInCommand && MayBrowse())
        RunBrowse(handler);
    else
        RunWhenFree(std::move(handler));
}

std::vector<QAction*> TQuiverForm::JobBlockedActions() const
{
    // Everything that starts a command of its own; looking around stays.
    return {NewContainer1->menuAction(),
            Openanothercontainer1,
            ReopenContainer->menuAction(),
            OpenFiles,
            MoveFiles,
            AddFiles,
            AddFolder1,
            Extractfiles,
            ExtractAll1,
            DeleteFiles,
            MoveUp1,
            MoveDown1,
            History1,
            Close1,
            Undo1,
            Redo1,
            Paste1,
            Refresh1,
            AssociatecontainerswithQuiver1,
            OpenFiles1,
            MoveFiles1,
            AddFiles1,
            AddFolder2,
            ExtractFiles1,
            DeleteFiles1,
            ExtractDir1,
            AddFilesHere1,
            AddFolderHere1};
}

void TQuiverForm::RunJob(TJob& job, TJobAccess access, const std::function<void()>& work)
{
    std::vector<std::pair<QPointer<QAction>, bool>> blocked;
    for (QAction* action : JobBlockedActions()) {
        blocked.emplace_back(action, action->isEnabled());
        action->setEnabled(false);
    }
    std::optional<TContainerFile::TRefreshHold> hold;
    if (Container && access != jaInPlace)
        hold.emplace(*Container);
    FJob = &job;
    FJobAccess = access;
    // The preview reads the container: alongside a rebuild it could meet the swap.
    if (access != jaReads)
        Preview->ShowEntry(nullptr, TFileList::npos);
    if (Progress)
        Progress->WatchJob(&job);
    struct TJobEnd {
        TQuiverForm& Form;
        std::vector<std::pair<QPointer<QAction>, bool>>& Blocked;
        TJobAccess Access;
        ~TJobEnd()
        {
            if (Progress)
                Progress->WatchJob(nullptr);
            Form.FJob = nullptr;
            for (auto& [action, enabled] : Blocked)
                if (action)
                    action->setEnabled(enabled);
            // The preview paused for the job comes back once the command has shown what
            // the container holds now.
            if (Access != jaReads)
                QTimer::singleShot(0, &Form, [form = &Form] { form->SelectionChanged(); });
        }
    } end{*this, blocked, access};
    quiver::RunJob(job, work);
}

void TQuiverForm::FormShow()
{
    if (!FArguments.isEmpty())
        OpenContainer(FArguments.first());
}

void TQuiverForm::KeepClipboardCopies()
{
    if (!GiveFiles)
        return;
    for (const QString& copy : GiveFiles->TakeCopiesOnClipboard())
        if (!ClipboardCopies.contains(copy))
            ClipboardCopies << copy;
}

void TQuiverForm::DropStaleClipboardCopies()
{
    if (ClipboardCopies.isEmpty())
        return;
    const QStringList listed = FileListPaths(QGuiApplication::clipboard()->mimeData());
    // A later copy of the same name belongs to the set that made it.
    const QList<QUrl> current = GiveFiles ? GiveFiles->Urls() : QList<QUrl>();
    QStringList kept;
    for (const QString& copy : std::as_const(ClipboardCopies)) {
        if (listed.contains(copy))
            kept << copy;
        else if (!current.contains(QUrl::fromLocalFile(copy)))
            QFile::remove(copy);
    }
    ClipboardCopies = kept;
}

void TQuiverForm::OpenContainer(const QString& path)
{
    // The copies of the last drag or copy came from the container that goes now; what
    // the clipboard offers stays there to be pasted into the next one.
    KeepClipboardCopies();
    GiveFiles.reset();
    // The list's items and the preview point into the old container, so they go before
    // it does.
    LVDir->Clear();
    Preview->ContainerChanged();
    {
        QSignalBlocker blocker(TVDirs);
        TVDirs->clear();
    }
    DirControl->SetDir(nullptr);
    Container.reset();
    // The title names what the window shows, and a failed open shows nothing.
    setWindowTitle(QStringLiteral("Quiver"));
    // The counts went with the list they counted.
    StatusPanel->clear();
    ShowDamage();
    statusBar()->clearMessage();
    SelectionPanel->clear();
    KindPanel->clear();
    PNResizeTVDirs->hide();
    TVDirs->hide();
    try {
        // The opener knows files only, and would call a directory missing.
        if (DirectoryExists(DiskPath(path)))
            throw EQuiverError(DiskPath(path) + " is a directory, not a container");
        Container = CreateContainer(DiskPath(path));
        setWindowTitle(QStringLiteral("Quiver - ") + path);
        BuildDirTree();
        DirControl->SetDir(Container.get());
        ListEntries();
        UpdateStatusBar();
        for (QAction* action :
             {AddFiles, AddFiles1, DeleteFiles, DeleteFiles1, OpenFiles, OpenFiles1, Extractfiles, ExtractFiles1})
            action->setEnabled(true);
        ExtractAll1->setEnabled(true);
        bool canMove = Container->CanRename() && Container->HasDirs();
        MoveFiles->setEnabled(canMove);
        MoveFiles1->setEnabled(canMove);
        const TContainerKindInfo* kind = FindContainerKind(Container->Kind());
        const bool ordered = kind != nullptr && kind->OrderedEntries;
        MoveUp1->setEnabled(ordered);
        MoveDown1->setEnabled(ordered);
        LVDir->SetReadOnly(!Container->CanRename());
        // As typed, a relative path would name another file from any other folder.
        AddToRecent(QFileInfo(path).absoluteFilePath());
    } catch (const std::exception& error) {
        ShowMessage(ErrorText(error));
    }
    UpdateCommandStates();
    WatchContainer();
}

void TQuiverForm::PutBack(const TEditedCopy& copy)
{
    const QString containerFile = FileSystemName(copy.ContainerPath);
    const QString container = QFileInfo(containerFile).fileName();
    const QString name = DecodeName(copy.EntryName);
    if (!FAlwaysPutBack) {
        int answer = MsgBox(name + QStringLiteral(" was changed. Put it back into ") + container + QLatin1Char('?'),
                            ApplicationTitle(), mbYesNoAlways | mbIconQuestion);
        if (answer == idAlways)
            FAlwaysPutBack = true;
        else if (answer != idYes)
            return;
    }
    std::unique_ptr<TContainerFile> target = CreateContainer(copy.ContainerPath);
    const TFileList& files = target->Files();
    const std::string copyPath = DiskPath(copy.Copy);
    std::vector<TRebuildItem> list;
    // Changed meanwhile, the container may hold another entry at that place: the copy is
    // not written over it blindly.
    const bool replace = !EditedCopies->ContainerChangedSince(copy) && copy.Position < files.Count() &&
                         files.Name(copy.Position) == copy.EntryName;
    TChangeWords words{TChange::PutBack, 1, copy.EntryName};
    if (replace) {
        list = MakeReplaceRebuildList(*target, copy.Position, copyPath);
    } else {
        if (MsgBox(container + QStringLiteral(" has changed since ") + name +
                       QStringLiteral(" was opened. Add the file to it as a new entry instead?"),
                   QStringLiteral("Warning"), mbYesNo | mbIconWarning) != idYes)
            return;
        list = MakeDeleteRebuildList(*target, {});
        list.push_back({UnusedEntryName(*target, copy.EntryName), nullptr, copyPath});
        words = {TChange::Add, 1, list.back().Name};
    }
    const std::uint64_t before = NewestVersion(copy.ContainerPath);
    RebuildInJob(
        *target, [&list] { return std::move(list); }, [&words](const auto&) { return words; });
    if (replace)
        EditedCopies->ContainerRewritten(copy.ContainerPath);
    // The window shows what the container holds now, where it was.
    if (Container && Container->Path() == copy.ContainerPath) {
        const std::string dir = Container->CurDir();
        std::vector<std::string> selected;
        for (std::size_t row : LVDir->SelectedRows())
            selected.push_back(PathJoin(dir, LVDir->Model()->Item(row).Name));
        ReopenAt(containerFile, dir, selected);
        // Undo takes back a change of the container shown, so only that one is told.
        if (Container && Container->Path() == copy.ContainerPath)
            SayChange(copy.ContainerPath, before);
    }
}

void TQuiverForm::WatchContainer()
{
    const QStringList watched = FWatcher->files() + FWatcher->directories();
    if (!watched.isEmpty())
        FWatcher->removePaths(watched);
    if (!Container)
        return;
    const QString file = FileSystemName(Container->GetFullName());
    FWatcher->addPath(QFileInfo(file).absolutePath());
    FWatcher->addPath(file);
}

void TQuiverForm::ContainerChangedOnDisk()
{
    if (!Container)
        return;
    // A save that replaces the file leaves the watch on a file that is gone.
    const QString file = FileSystemName(Container->GetFullName());
    if (!FWatcher->files().contains(file) && QFileInfo::exists(file))
        FWatcher->addPath(file);
    // This program's own edits read the file again themselves; so does a refresh.
    if (!Container->FileChanged())
        return;
    RunWhenFree([this] {
        if (!Container || !Container->FileChanged())
            return;
        const QString path = FileSystemName(Container->GetFullName());
        const QString name = QFileInfo(path).fileName();
        if (!QFileInfo::exists(path)) {
            statusBar()->showMessage(name + QStringLiteral(" is no longer on disk"));
            return;
        }
        const std::string dir = Container->CurDir();
        std::vector<std::string> selected;
        for (std::size_t row : LVDir->SelectedRows())
            selected.push_back(PathJoin(dir, LVDir->Model()->Item(row).Name));
        ReopenAt(path, dir, selected);
        if (Container)
            statusBar()->showMessage(name + QStringLiteral(" was changed by another program and has been read again"),
                                     10000);
    });
}

void TQuiverForm::Openanothercontainer1Click()
{
    TFileDialogRequest request;
    request.Mode = TFileDialogRequest::fmOpen;
    request.Title = QStringLiteral("Open Container");
    request.Filter = QString::fromLatin1(OpenDialogFilter);
    request.FilterIndex = 2;
    QStringList chosen = RunFileDialogIn(request, Settings.OpenFolder);
    if (!chosen.isEmpty())
        OpenContainer(chosen.first());
}

void TQuiverForm::AddToRecent(const QString& path)
{
    QStringList& recent = Settings.RecentList;
    for (qsizetype i = 0; i < recent.size(); ++i)
        if (recent[i].compare(path, Qt::CaseInsensitive) == 0) {
            recent.removeAt(i);
            break;
        }
    recent.prepend(path);
    if (recent.size() > MaxRecent)
        recent.removeAt(MaxRecent);
    RebuildReopenMenu();
}

void TQuiverForm::RebuildReopenMenu()
{
    // The entry that asked for a re-open may be the sender still on the stack, so old
    // entries are deleted later, not now.
    for (QAction* old : ReopenContainer->actions()) {
        ReopenContainer->removeAction(old);
        old->deleteLater();
    }
    for (const QString& path : Settings.RecentList) {
        if (path.isEmpty())
            continue;
        // The path is the command's argument; in the caption "&" would be a mnemonic.
        QAction* action = ReopenContainer->addAction(QString(path).replace(QLatin1Char('&'), QStringLiteral("&&")));
        action->setData(path);
        connect(action, &QAction::triggered, this,
                [this, action] { RunCommand([this, action] { ReopencontainerClick(action); }); });
    }
    ReopenContainer->menuAction()->setEnabled(!ReopenContainer->actions().isEmpty());
}

void TQuiverForm::ReopencontainerClick(QAction* sender)
{
    OpenContainer(sender->data().toString());
}

void TQuiverForm::BuildDirTree()
{
    // Built detached and added at once, so the view takes the whole tree in one go.
    auto* root = new QTreeWidgetItem(QStringList(FileSystemName(PathName(Container->GetFullName()))));
    AddDirNodes(root, std::string());
    {
        QSignalBlocker blocker(TVDirs);
        TVDirs->addTopLevelItem(root);
    }
    PNResizeTVDirs->setVisible(Container->HasDirs());
    TVDirs->setVisible(Container->HasDirs());
    Container->ChDir(std::string());
    TVDirs->expandAll();
    // Until the user sets a width, the tree is as wide as its names, within a third of the window.
    if (!FTreeWidthChosen && Container->HasDirs()) {
        TVDirs->resizeColumnToContents(0);
        const int wanted = TVDirs->columnWidth(0) + 2 * TVDirs->frameWidth() + 4;
        SetTreeWidth(std::clamp(wanted, 105, std::max(105, width() / 3)));
    }
}

void TQuiverForm::AddDirNodes(QTreeWidgetItem* node, const std::string& path)
{
    if (!Container->ChDir(path))
        return;
    // A copy: the recursion changes the current directory and the listing with it.
    std::vector<std::string> names = Container->ListDirs();
    for (const std::string& name : names) {
        auto* child = new QTreeWidgetItem(node, QStringList(DecodeName(name)));
        child->setData(0, NodeNameRole, QByteArray::fromStdString(name));
        AddDirNodes(child, path.empty() ? name : path + "\\" + name);
    }
}

std::string TQuiverForm::NodePath(const QTreeWidgetItem* node) const
{
    if (node->parent() == nullptr)
        return {};
    std::string path = node->data(0, NodeNameRole).toByteArray().toStdString();
    for (const QTreeWidgetItem* ancestor = node->parent(); ancestor->parent() != nullptr; ancestor = ancestor->parent())
        path = ancestor->data(0, NodeNameRole).toByteArray().toStdString() + "\\" + path;
    return path;
}

void TQuiverForm::TVDirsChange(QTreeWidgetItem* node)
{
    if (!Container)
        return;
    Container->ChDir(NodePath(node));
    // A directory picked in the tree is what the list is to show.
    if (FindBar->AllDirectoriesChecked()) {
        QSignalBlocker blocker(FindBar->AllDirectories);
        FindBar->AllDirectories->setChecked(false);
    }
    ListEntries();
    UpdateStatusBar();
}

bool TQuiverForm::TreeShown() const
{
    return !TVDirs->isHidden();
}

void TQuiverForm::ShowDamage()
{
    const QString damage = Container && !Container->Damage().empty()
                               ? FileSystemName(DamagedText(Container->GetShortName(), Container->Damage()))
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
    const qint64 inFile = Container ? static_cast<qint64>(Container->Files().Count()) : 0;
    // A filter counts what it lets through against what it was given.
    if (LVDir->Model()->Filtered()) {
        const QLocale locale;
        QString text = locale.toString(static_cast<qint64>(LVDir->Count())) + QStringLiteral(" of ") +
                       locale.toString(static_cast<qint64>(LVDir->Model()->AllCount())) + QStringLiteral(" shown");
        if (TreeShown() && !ListsAllDirectories())
            text += QStringLiteral(" in directory (") + locale.toString(inFile) + QStringLiteral(" in file)");
        StatusPanel->setText(text);
    } else if (TreeShown()) {
        StatusPanel->setText(QStringLiteral("%1 File(s) in directory (%2 in file)").arg(LVDir->Count()).arg(inFile));
    } else {
        StatusPanel->setText(QStringLiteral("%1 File(s)").arg(inFile));
    }
}

void TQuiverForm::IconArrage(QAction* sender)
{
    if (sender == LargeIcons)
        LVDir->SetViewStyle(TListView::vsIcon);
    else if (sender == SmallIcons)
        LVDir->SetViewStyle(TListView::vsSmallIcon);
    else if (sender == List)
        LVDir->SetViewStyle(TListView::vsList);
    else
        LVDir->SetViewStyle(TListView::vsReport);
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

void TQuiverForm::LVDirColumnClick(int column)
{
    // A second click on the column of the sort reverses it.
    const TSortKey key = LVDir->SortKeyOfColumn(column);
    if (key != skNone)
        SortList(key, key == FSortKey && !FSortDescending);
}

void TQuiverForm::SortList(TSortKey key, bool descending)
{
    FSortKey = key;
    FSortDescending = descending;
    Settings.SortKey = static_cast<int>(key);
    Settings.SortDescending = descending ? 1 : 0;
    LVDir->Sort(key, descending);
}

void TQuiverForm::Refresh1Click()
{
    if (Container)
        OpenContainer(FileSystemName(Container->GetFullName()));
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

void TQuiverForm::closeEvent(QCloseEvent* event)
{
    // Closing stops a job; the window goes once it has ended, and what the command does
    // after it is done.
    if (FJob != nullptr) {
        if (Progress)
            Progress->CancelClick();
        else
            FJob->Control.CancelRequested = true;
        FCloseWhenFree = true;
        event->ignore();
        return;
    }
    // A copy saved just now would otherwise be asked about after the window is gone.
    for (const TEditedCopy& copy : EditedCopies->TakeUnreported())
        RunWhenFree([this, copy] { PutBack(copy); });
    QMainWindow::closeEvent(event);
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

void TQuiverForm::SelectionChanged()
{
    if (Preview->isHidden())
        return;
    if (FJob != nullptr && FJobAccess != jaReads)
        return;
    const std::vector<std::size_t> rows = LVDir->SelectedRows();
    if (!Container || rows.size() != 1) {
        Preview->ShowEntry(nullptr, TFileList::npos);
        return;
    }
    Preview->ShowEntry(Container.get(), Container->Files().IndexOfInfo(LVDir->Model()->Item(rows.front()).Info));
}

void TQuiverForm::ListEntries()
{
    if (!Container)
        return;
    const bool all = ListsAllDirectories();
    LVDir->SetFieldShown(lfDirectory, all);
    LVDir->SetFieldShown(lfOffset, OffsetColumn1->isChecked());
    if (all)
        DirControl->ListAll();
    else
        DirControl->SetMask("*");
    // The chosen order holds in every directory.
    if (FSortKey != skNone)
        LVDir->Sort(FSortKey, FSortDescending);
    // Sized for what this directory holds, not for the first one shown.
    LVDir->FitColumns();
}

bool TQuiverForm::ListsAllDirectories() const
{
    // Without directories every entry is at the root already.
    return FindBar->AllDirectoriesChecked() && Container && Container->HasDirs();
}

std::string TQuiverForm::ListedEntryName(const TListItem& item) const
{
    return ListsAllDirectories() ? item.Name : PathJoin(Container->CurDir(), item.Name);
}

void TQuiverForm::Filter1Click()
{
    FindBar->Focus();
}

void TQuiverForm::FilterChanged()
{
    const std::string typed = FindBar->Text().trimmed().toStdString();
    if (typed.empty()) {
        LVDir->Model()->SetFilter({});
    } else {
        TWildCardMask mask;
        mask.SetMasks(FindMasks(typed));
        LVDir->Model()->SetFilter([mask](const TListItem& item) { return mask.Matches(item.ShownName()); });
    }
    UpdateStatusBar();
    // A model reset drops the selection without a word; the pane and the status follow.
    FPreviewTimer->start();
}

void TQuiverForm::AllDirectoriesClick()
{
    ListEntries();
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

void TQuiverForm::ExtractfilesClick()
{
    std::vector<std::size_t> rows = LVDir->SelectedRows();
    if (rows.empty()) {
        MsgBox(QString::fromLatin1(SelectFirstText), QString::fromLatin1(SelectFirstCaption), mbOK);
        return;
    }
    TFileDialogRequest request;
    request.Mode = TFileDialogRequest::fmSave;
    request.Title = QStringLiteral("Select Directory to save file(s)");
    request.Filter = QStringLiteral("All Files|*.*");
    request.FileName = DecodeName(LVDir->Model()->Item(rows.front()).ShownName());
    // Each entry gets its own question in ExtractSelected.
    request.OverwritePrompt = false;
    QStringList chosen = RunFileDialogIn(request, Settings.ExtractFolder);
    if (chosen.isEmpty())
        return;
    // Only the directory counts: every entry keeps its own name.
    ExtractSelected(QFileInfo(chosen.first()).absolutePath());
}

void TQuiverForm::ExtractAll1Click()
{
    if (!Container)
        return;
    ExtractDirectory(std::string());
}

void TQuiverForm::ExtractDirectory(const std::string& dir)
{
    TFileDialogRequest request;
    request.Mode = TFileDialogRequest::fmDirectory;
    request.Title = dir.empty() ? QStringLiteral("Extract All to Directory")
                                : QStringLiteral("Extract ") + DecodeName(dir) + QStringLiteral(" to Directory");
    QStringList chosen = RunFileDialogIn(request, Settings.ExtractFolder, true);
    if (chosen.isEmpty())
        return;
    // The directory itself is made in the target, with everything below it.
    const std::string parent = dir.substr(0, dir.rfind('\\') == std::string::npos ? 0 : dir.rfind('\\'));
    const std::string prefix = dir.empty() ? std::string() : dir + '\\';
    std::vector<std::size_t> positions;
    const TFileList& files = Container->Files();
    // Letter case ignored, as the tree groups the entries into directories.
    for (std::size_t i = 0; i < files.Count(); ++i)
        if (StartsWithText(files.Name(i), prefix))
            positions.push_back(i);
    TExtractToDirectory extraction;
    extraction.Run(*this, *Container, positions, DiskPath(chosen.first()), epFullPath, parent);
}

void TQuiverForm::ExtractSelected(const QString& dir)
{
    if (!Container)
        return;
    std::vector<std::size_t> positions = SelectedPositions();
    TExtractToDirectory extraction;
    extraction.Run(*this, *Container, positions, DiskPath(dir));
}

void TQuiverForm::LVDirDblClick()
{
    if (!Container)
        return;
    std::vector<std::size_t> positions = SelectedPositions();
    if (positions.empty())
        return;
    TOpenCopies extraction(TempFiles, *Container, *EditedCopies);
    extraction.Run(*this, *Container, positions, DiskPath(OpenedDir()));
}

std::vector<std::size_t> TQuiverForm::SelectedPositions() const
{
    std::vector<std::size_t> positions;
    const TFileList& files = Container->Files();
    for (std::size_t row : LVDir->SelectedRows()) {
        std::size_t position = files.IndexOfInfo(LVDir->Model()->Item(row).Info);
        // The list is rebuilt whenever the container is re-read; this is only a guard.
        if (position == TFileList::npos)
            throw EQuiverError("OpenFileByFI: Cannot find file");
        positions.push_back(position);
    }
    return positions;
}

void TQuiverForm::AddFilesClick()
{
    TFileDialogRequest request;
    request.Mode = TFileDialogRequest::fmOpenMany;
    request.Title = QStringLiteral("Add Files to Container");
    request.Filter = QStringLiteral("All Files(*.*)|*.*");
    request.FilterIndex = 2;
    QStringList chosen = RunFileDialogIn(request, Settings.AddFolder);
    if (!chosen.isEmpty())
        AddFileList(chosen);
}

void TQuiverForm::dragEnterEvent(QDragEnterEvent* event)
{
    // While a command runs a drop is refused where the user sees it, at the cursor.
    if (FInCommand || !(event->possibleActions() & Qt::CopyAction) || LocalPaths(event->mimeData()).isEmpty()) {
        event->ignore();
        return;
    }
    // Always a copy: a source offering a move must not delete what it gave.
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void TQuiverForm::dragMoveEvent(QDragMoveEvent* event)
{
    // A command may have started since the drag came in.
    if (FInCommand) {
        event->ignore();
        return;
    }
    QMainWindow::dragMoveEvent(event);
}

void TQuiverForm::dropEvent(QDropEvent* event)
{
    QStringList paths = LocalPaths(event->mimeData());
    if (FInCommand || paths.isEmpty() || !(event->possibleActions() & Qt::CopyAction)) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    // The source waits for the drop to end; questions and the rebuild come after it.
    QTimer::singleShot(0, this, [this, paths] { RunWhenFree([this, paths] { AddDroppedFiles(paths); }); });
}

void TQuiverForm::AddDroppedFiles(const QStringList& paths)
{
    if (paths.size() == 1) {
        std::string path = DiskPath(paths.first());
        // A directory is never a container, whatever the opener makes of the path.
        if (!DirectoryExists(path) && IsContainer(path)) {
            if (!Container) {
                OpenContainer(paths.first());
                return;
            }
            const int answer =
                MsgBox(QStringLiteral("The file ") + QDir::toNativeSeparators(paths.first()) +
                           QStringLiteral(" is a container. Would you like to open it rather then add it?"),
                       QStringLiteral("Question"), mbYesNo);
            if (answer == idYes) {
                OpenContainer(paths.first());
                return;
            }
            // Only No adds: a question closed unanswered leaves everything as it was.
            if (answer != idNo)
                return;
        }
    }
    AddFileList(paths);
}

void TQuiverForm::AddFileList(const QStringList& paths)
{
    if (!Container)
        return;
    std::vector<std::string> diskPaths;
    diskPaths.reserve(static_cast<std::size_t>(paths.size()));
    for (const QString& path : paths)
        diskPaths.push_back(DiskPath(path));
    // Walking the folders may take as long as the rebuild: both are the job's.
    RebuildAndReopen([&] { return MakeAddRebuildList(*Container, ExpandAddList(diskPaths, Container->Kind())); },
                     AddedWords);
}

void TQuiverForm::DeleteFilesClick()
{
    std::vector<std::size_t> rows = LVDir->SelectedRows();
    if (rows.empty()) {
        MsgBox(QString::fromLatin1(SelectFirstText), QString::fromLatin1(SelectFirstCaption), mbOK);
        return;
    }
    if (!Container)
        return;
    // No question: the previous file stays as the backup.
    std::vector<const TFileInfo*> removed;
    removed.reserve(rows.size());
    for (std::size_t row : rows)
        removed.push_back(LVDir->Model()->Item(row).Info);
    TChangeWords words{TChange::Delete, removed.size()};
    if (removed.size() == 1)
        words.Name = Container->Files().Name(Container->Files().IndexOfInfo(removed.front()));
    RebuildAndReopen(MakeDeleteRebuildList(*Container, removed), words);
}

void TQuiverForm::MoveUp1Click()
{
    MoveByOne(true);
}

void TQuiverForm::MoveDown1Click()
{
    MoveByOne(false);
}

void TQuiverForm::MoveByOne(bool up)
{
    if (!Container)
        return;
    const std::vector<std::size_t> positions = SelectedPositions();
    if (positions.empty()) {
        MsgBox(QString::fromLatin1(SelectFirstText), QString::fromLatin1(SelectFirstCaption), mbOK);
        return;
    }
    std::vector<TRebuildItem> list = MakeMoveByOneRebuildList(*Container, positions, up);
    // Where the moved entries land; the reopened list shows them selected there.
    std::unordered_set<const TFileInfo*> moved;
    for (std::size_t position : positions)
        moved.insert(Container->Files().Info(position));
    std::unordered_set<std::size_t> landed;
    bool changed = false;
    for (std::size_t i = 0; i < list.size(); ++i) {
        changed = changed || list[i].Info != Container->Files().Info(i);
        if (moved.count(list[i].Info) != 0)
            landed.insert(i);
    }
    // A block already at the edge stays: no rebuild, no new backup.
    if (!changed)
        return;
    // Named by where the block now begins, counted from 1 as people count places.
    TChangeWords words{TChange::Reorder, positions.size()};
    if (!landed.empty())
        words.To = std::to_string(*std::min_element(landed.begin(), landed.end()) + 1);
    if (positions.size() == 1)
        words.Name = Container->Files().Name(positions.front());
    RebuildAndReopen(std::move(list), words);
    if (!Container)
        return;
    QItemSelection selection;
    int first = -1;
    for (int row = 0; row < LVDir->Count(); ++row) {
        const std::size_t position =
            Container->Files().IndexOfInfo(LVDir->Model()->Item(static_cast<std::size_t>(row)).Info);
        if (landed.count(position) == 0)
            continue;
        const QModelIndex index = LVDir->Model()->index(row, 0);
        selection.select(index, index);
        if (first < 0 || (up ? row < first : row > first))
            first = row;
    }
    if (first < 0)
        return;
    LVDir->Selection()->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    LVDir->Selection()->setCurrentIndex(LVDir->Model()->index(first, 0), QItemSelectionModel::NoUpdate);
}

void TQuiverForm::RebuildAndReopen(std::vector<TRebuildItem> list, const TChangeWords& words)
{
    RebuildAndReopen([&list] { return std::move(list); }, [&words](const auto&) { return words; });
}

void TQuiverForm::RebuildAndReopen(const std::function<std::vector<TRebuildItem>()>& makeList,
                                   const TRebuildWords& words)
{
    const std::string diskPath = Container->Path();
    QString path = FileSystemName(diskPath);
    const std::uint64_t before = NewestVersion(diskPath);
    std::vector<std::string> added;
    try {
        RebuildInJob(
            *Container,
            [&] {
                std::vector<TRebuildItem> list = makeList();
                for (const TRebuildItem& item : list)
                    if (!item.SourcePath.empty())
                        added.push_back(item.Name);
                return list;
            },
            words);
    } catch (const ECancelled&) {
        statusBar()->showMessage(QStringLiteral("Cancelled: ") + QFileInfo(path).fileName() +
                                 QStringLiteral(" was not changed"));
        throw;
    } catch (...) {
        // Most failures leave the file as it was and the view with it; one that comes
        // after the exchange leaves new content, which the view must not pretend to show.
        if (Container && Container->FileChanged()) {
            const std::string dir = Container->CurDir();
            ReopenAt(path, dir, {});
        }
        throw;
    }
    // Where the user has browsed to meanwhile; a copy, as the container goes.
    const std::string dir = Container->CurDir();
    ReopenAt(path, dir, added);
    SayChange(diskPath, before);
}

void TQuiverForm::RebuildInJob(TContainerFile& container, const std::function<std::vector<TRebuildItem>()>& makeList,
                               const TRebuildWords& words)
{
    // Named by the work; until the list is made, the label names the container.
    TJob job(WorkText(words({}).Change));
    job.SetCurrent(container.GetShortName());
    RunJob(job, jaRebuilds, [&] {
        std::vector<TRebuildItem> list = makeList();
        // The label follows the entry being written; the list itself goes to the rebuild.
        std::vector<std::string> names;
        names.reserve(list.size());
        for (const TRebuildItem& item : list)
            names.push_back(item.Name);
        std::int64_t bytes = 0;
        for (const TRebuildItem& item : list) {
            if (item.Info != nullptr) {
                bytes += item.Info->Size;
            } else {
                bytes += platform::StatFile(item.SourcePath).Size;
            }
        }
        job.EntriesTotal = static_cast<std::int64_t>(list.size());
        job.BytesTotal = bytes;
        // The history names the change from the thread that makes it.
        const TChangeWords said = words(list);
        TChangeNote note(said.Change, said.Count, said.Name, said.To);
        RebuildContainer(container, std::move(list), [&job, &names](std::size_t done, std::size_t) {
            job.EntriesDone = static_cast<std::int64_t>(done);
            if (done < names.size())
                job.SetCurrent(names[done]);
        });
    });
}

void TQuiverForm::ReopenAt(const QString& path, const std::string& dir, const std::vector<std::string>& selected)
{
    OpenContainer(path);
    if (!Container)
        return;
    if (!dir.empty() && Container->Dirs().IndexOf(dir) != TDirList::npos)
        ShowDir(dir);
    if (selected.empty())
        return;
    std::unordered_set<std::string> wanted(selected.begin(), selected.end());
    QItemSelection selection;
    int first = -1;
    for (int row = 0; row < LVDir->Count(); ++row)
        if (wanted.count(ListedEntryName(LVDir->Model()->Item(static_cast<std::size_t>(row)))) != 0) {
            const QModelIndex index = LVDir->Model()->index(row, 0);
            selection.select(index, index);
            if (first < 0)
                first = row;
        }
    if (first < 0)
        return;
    LVDir->Selection()->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    LVDir->Selection()->setCurrentIndex(LVDir->Model()->index(first, 0), QItemSelectionModel::NoUpdate);
}

void TQuiverForm::ShowDir(const std::string& dir)
{
    QTreeWidgetItem* node = TVDirs->topLevelItem(0);
    std::size_t start = 0;
    while (node != nullptr && start < dir.size()) {
        std::size_t end = dir.find('\\', start);
        if (end == std::string::npos)
            end = dir.size();
        const QByteArray name = QByteArray::fromStdString(dir.substr(start, end - start));
        QTreeWidgetItem* child = nullptr;
        for (int i = 0; i < node->childCount() && child == nullptr; ++i)
            if (node->child(i)->data(0, NodeNameRole).toByteArray() == name)
                child = node->child(i);
        node = child;
        start = end + 1;
    }
    if (node != nullptr) {
        QSignalBlocker blocker(TVDirs);
        TVDirs->setCurrentItem(node);
    }
    Container->ChDir(dir);
    ListEntries();
    UpdateStatusBar();
}

void TQuiverForm::RebuildTree()
{
    const std::string dir = Container->CurDir();
    {
        QSignalBlocker blocker(TVDirs);
        TVDirs->clear();
    }
    BuildDirTree();
    ShowDir(Container->Dirs().IndexOf(dir) != TDirList::npos ? dir : std::string());
}

void TQuiverForm::NewContainerClick(QAction* sender)
{
    // GO&O and &JK GOB write the same format; only the dialog's defaults differ.
    const TContainerKindInfo* kind = nullptr;
    for (const TContainerKindInfo& candidate : ContainerKinds())
        if (candidate.NewAction != nullptr && sender->objectName() == QLatin1String(candidate.NewAction))
            kind = &candidate;
    if (kind == nullptr)
        return;
    TFileDialogRequest request;
    request.Mode = TFileDialogRequest::fmSave;
    request.Title = QStringLiteral("Create new Container");
    request.DefaultExt = QString::fromLatin1(kind->DefaultExt);
    request.FileName = QString::fromLatin1(kind->DefaultFileName);
    request.Filter = QString::fromLatin1(kind->SaveFilter);
    QStringList chosen = RunFileDialogIn(request, Settings.OpenFolder);
    if (chosen.isEmpty())
        return;
    const std::string path = DiskPath(chosen.first());
    const std::uint64_t before = NewestVersion(path);
    {
        TChangeNote note(TChange::New, 0);
        CreateEmptyContainer(kind->Kind, path);
    }
    OpenContainer(chosen.first());
    // A file the new container replaced is a version of its history.
    SayChange(path, before);
}

void TQuiverForm::MoveFilesClick()
{
    if (!Container)
        return;
    QStringList dirs;
    dirs.reserve(static_cast<qsizetype>(Container->Dirs().Count()));
    for (const std::string& dir : Container->Dirs())
        dirs << DecodeName(dir);
    QString text = DecodeName(Container->CurDir());
    if (!Dialogs().ChooseSubdirectory(dirs, text))
        return;
    // A directory picked from the list keeps the bytes the container stores; a typed
    // one is encoded like a typed name.
    std::string directory;
    qsizetype picked = dirs.indexOf(text);
    if (picked >= 0)
        directory = Container->Dirs()[static_cast<std::size_t>(picked)];
    else
        directory = EncodeName(text, Container->CurDir());

    MoveSelected(directory);
}

void TQuiverForm::MoveSelected(const std::string& directory)
{
    std::vector<TListedFile> selected;
    for (std::size_t row : LVDir->SelectedRows()) {
        const TListItem& item = LVDir->Model()->Item(row);
        selected.push_back({std::string(item.ShownName()), item.Info});
    }
    QString path = FileSystemName(Container->Path());
    const std::string dir = Container->CurDir();
    std::vector<TRenameItem> renames = MakeMoveRenameList(directory, selected);
    std::vector<std::string> moved;
    for (const TRenameItem& item : renames)
        moved.push_back(item.NewName);
    TChangeWords words(TChange::Move, renames.size(), {}, directory);
    if (renames.size() == 1)
        words.Name = Container->Files().Name(Container->Files().IndexOfInfo(renames.front().Info));
    const std::uint64_t before = NewestVersion(Container->Path());
    try {
        RenameInJob(renames, words);
    } catch (...) {
        ReopenAt(path, dir, {});
        throw;
    }
    ReopenAt(path, dir, moved);
    SayChange(DiskPath(path), before);
}

bool TQuiverForm::LVDirEdited(std::size_t row, const QString& text)
{
    if (!Container || row >= LVDir->Model()->Count())
        return false;
    const TListItem& item = LVDir->Model()->Item(row);
    const std::string shown(item.ShownName());
    std::string name = EncodeName(text, shown);
    // Closing the editor on an untouched label is no request to rename.
    if (name == shown)
        return false;
    TFileInfo* info = item.Info;
    std::string newName = PathJoin(ListsAllDirectories() ? std::string(item.Directory()) : Container->CurDir(), name);
    QTimer::singleShot(0, this,
                       [this, info, newName] { RunWhenFree([this, info, newName] { RenameEntry(info, newName); }); });
    return false;
}

void TQuiverForm::RenameEntry(TFileInfo* info, const std::string& newName)
{
    // Something may have re-read the container since the edit; its records are then gone.
    if (!Container || Container->Files().IndexOfInfo(info) == TFileList::npos) {
        ShowMessage(QStringLiteral("Not renamed to ") + DecodeName(newName) +
                    QStringLiteral(": the container was read again before the rename could be made"));
        return;
    }
    const std::size_t position = Container->Files().IndexOfInfo(info);
    const TChangeWords words{TChange::Rename, 1, std::string(Container->Files().Name(position)), newName};
    const std::string path = Container->Path();
    const std::uint64_t before = NewestVersion(path);
    // The rename re-reads the listing, so no item may outlive it, also when it fails.
    try {
        RenameInJob({{newName, info}}, words);
    } catch (...) {
        LVDir->Clear();
        try {
            RebuildList();
            SelectPosition(position);
        } catch (...) {
        }
        throw;
    }
    RebuildList();
    SelectPosition(position);
    SayChange(path, before);
}

void TQuiverForm::SelectPosition(std::size_t position)
{
    // A rename in place keeps the entry's place in the container, done or refused; one
    // into another directory has left the list, and nothing stays selected.
    const TFileInfo* info = Container && position < Container->Files().Count() ? Container->Files().Info(position)
                                                                               : nullptr;
    for (int row = 0; info != nullptr && row < LVDir->Count(); ++row)
        if (LVDir->Model()->Item(static_cast<std::size_t>(row)).Info == info) {
            const QModelIndex index = LVDir->Model()->index(row, 0);
            LVDir->Selection()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            break;
        }
    // The list was made afresh without a word to the selection's followers.
    FPreviewTimer->start();
}

void TQuiverForm::RenameInJob(const std::vector<TRenameItem>& renames, const TChangeWords& words)
{
    // Names are written into the file where they stand: stopped halfway, some would be
    // new and some old, so Cancel is refused.
    TJob job(WorkText(words.Change), false);
    job.EntriesTotal = static_cast<std::int64_t>(renames.size());
    job.SetCurrent(Container->GetShortName());
    // A file changed meanwhile is read again by the rename, and the records the list's
    // items point to go with it; the list is made afresh afterwards in any case.
    LVDir->Clear();
    RunJob(job, jaInPlace, [&] {
        TChangeNote note(words.Change, words.Count, words.Name, words.To);
        Container->RenameFiles(renames);
    });
}

void TQuiverForm::Undo1Click()
{
    RestoreAndReopen(TRestoreRequest::Undo, 0);
}

void TQuiverForm::Redo1Click()
{
    RestoreAndReopen(TRestoreRequest::Redo, 0);
}

void TQuiverForm::History1Click()
{
    if (!Container)
        return;
    const THistory history(Container->Path());
    const QString name = QFileInfo(FileSystemName(Container->Path())).fileName();
    const THistoryChoice choice = Dialogs().ChooseVersion(name, HistoryRows(history.Entries()));
    switch (choice.Action) {
    case THistoryChoice::hcClose: break;
    case THistoryChoice::hcRestore: RestoreAndReopen(TRestoreRequest::Restore, choice.Number); break;
    case THistoryChoice::hcClear:
        if (MsgBox(QStringLiteral("Clear the history of ") + name +
                       QStringLiteral("? None of the changes made to it so far can be undone afterwards."),
                   QStringLiteral("Clear History"), mbYesNo | mbIconWarning) != idYes)
            return;
        history.Clear();
        statusBar()->showMessage(QStringLiteral("The history of ") + name + QStringLiteral(" was cleared"));
        break;
    }
}

void TQuiverForm::RestoreAndReopen(TRestoreRequest request, std::uint64_t number)
{
    if (!Container)
        return;
    const std::string path = Container->Path();
    const QString shown = FileSystemName(path);
    const QString name = QFileInfo(shown).fileName();
    const std::string dir = Container->CurDir();
    const std::uint64_t before = NewestVersion(path);
    // The history is read afresh by the core: what the caption named may be gone since.
    bool force = false;
    for (;;) {
        try {
            TJob job(QStringLiteral("Restoring a version..."));
            job.SetCurrent(Container->GetShortName());
            RunJob(job, jaRebuilds, [&] { RestoreVersion(path, request, number, force); });
            break;
        } catch (const ECancelled&) {
            statusBar()->showMessage(QStringLiteral("Cancelled: ") + name + QStringLiteral(" was not changed"));
            throw;
        } catch (const std::exception& error) {
            if (force || !ChangedByAnotherProgram(error)) {
                if (Container && Container->FileChanged())
                    ReopenAt(shown, dir, {});
                throw;
            }
        }
        if (MsgBox(name + QStringLiteral(" was changed by another program since its last change here or by "
                                         "quiver-cli. Putting the version back drops that change. Restore it "
                                         "anyway?"),
                   QStringLiteral("Warning"), mbYesNo | mbIconWarning) != idYes) {
            statusBar()->showMessage(name + QStringLiteral(" was not changed"));
            return;
        }
        force = true;
    }
    ReopenAt(shown, dir, {});
    SayChange(path, before);
}

std::uint64_t TQuiverForm::NewestVersion(const std::string& path)
{
    try {
        const std::vector<THistoryEntry> entries = THistory(path).Entries();
        return entries.empty() ? 0 : entries.back().Number;
    } catch (const std::exception&) {
        return 0;
    }
}

void TQuiverForm::SayChange(const std::string& path, std::uint64_t before)
{
    std::vector<THistoryEntry> entries;
    try {
        entries = THistory(path).Entries();
    } catch (const std::exception&) {
        return;
    }
    // Without a version of its own (the history off, or unable to keep it) the change
    // cannot be taken back, and nothing claims it can.
    if (entries.empty() || entries.back().Number <= before)
        return;
    const THistoryEntry& change = entries.back();
    QString text = DecodeName(change.Summary);
    if (!text.isEmpty())
        text[0] = text[0].toUpper();
    text += change.IsUndo() ? QStringLiteral(". Ctrl+Y redoes it.") : QStringLiteral(". Ctrl+Z undoes it.");
    statusBar()->showMessage(text);
}

void TQuiverForm::UpdateHistoryCommands()
{
    std::vector<THistoryEntry> entries;
    if (Container && HistorySettings().Enabled) {
        try {
            entries = THistory(Container->Path()).Entries();
        } catch (const std::exception&) {
            // Nothing is offered from a history that cannot be read; History... says why.
        }
    }
    const THistoryEntry* undo = THistory::UndoTarget(entries);
    const THistoryEntry* redo = THistory::RedoTarget(entries);
    // The history titles an undo and a redo after the change they take back or give
    // again: "Redo Delete of 3 entries".
    auto caption = [](const QString& command, const THistoryEntry* target) {
        if (target == nullptr)
            return command;
        return command + QLatin1Char(' ') + DecodeName(target->Title).replace(QLatin1Char('&'), QStringLiteral("&&"));
    };
    Undo1->setText(caption(QStringLiteral("&Undo"), undo));
    Redo1->setText(caption(QStringLiteral("&Redo"), redo));
    // While a job runs these wait with the other commands that start work.
    const bool free = FJob == nullptr;
    Undo1->setEnabled(free && undo != nullptr);
    Redo1->setEnabled(free && redo != nullptr);
    History1->setEnabled(free && Container != nullptr);
}

void TQuiverForm::RebuildList()
{
    LVDir->Clear();
    Preview->ContainerChanged();
    DirControl->Reclassify();
    // A rename may have made a directory, or emptied one.
    RebuildTree();
}

void TQuiverForm::GiveSelectedFiles()
{
    // The previous hand-over removes its copies before the new one makes its own.
    GiveFiles.reset();
    GiveFiles = std::make_unique<TGiveFiles>(Container.get());
    for (std::size_t row : LVDir->SelectedRows())
        GiveFiles->AddFile(std::string(LVDir->Model()->Item(row).ShownName()), LVDir->Model()->Item(row).Info);
}

void TQuiverForm::LVDirMouseMove()
{
    if (!Container)
        return;
    GiveSelectedFiles();
    // The window must not take its own drag as a drop.
    setAcceptDrops(false);
    GiveFiles->DragIt(LVDir);
    setAcceptDrops(true);
}

void TQuiverForm::Copy1Click()
{
    if (!Container)
        return;
    GiveSelectedFiles();
    // One picture shown in the pane goes along as an image, as it appears there.
    QImage image;
    const std::vector<std::size_t> rows = LVDir->SelectedRows();
    if (rows.size() == 1 &&
        Preview->ShownPosition() == Container->Files().IndexOfInfo(LVDir->Model()->Item(rows.front()).Info) &&
        (Preview->ShownKind() == pvPicture || Preview->ShownKind() == pvForeignPicture))
        image = Preview->ShownImage();
    GiveFiles->CopyIt(image);
}

void TQuiverForm::Paste1Click()
{
    const QMimeData* clipboard = QGuiApplication::clipboard()->mimeData();
    if (!HoldsFileList(clipboard))
        return;
    QStringList paths = FileListPaths(clipboard);
    if (!paths.isEmpty())
        AddDroppedFiles(paths);
}

void TQuiverForm::AssociatecontainerswithQuiver1Click()
{
    try {
        AssociateContainers(QCoreApplication::applicationFilePath());
        ShowMessage(QStringLiteral("Quiver is now associated with .GOB, .GOO, .LAB, .LFD, .PAK and .WAD files"));
    } catch (const std::exception& error) {
        ShowMessage(ErrorText(error));
    }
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
