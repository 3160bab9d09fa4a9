// The window's widgets and menus, built once as the window is made, and what each state
// of the window enables of them. The menus are a table: each entry's caption, shortcut
// and handler in display order.

#include "Quiver.h"

#include "CommandRunner.h"
#include "CommandStates.h"
#include "ContainerCommands.h"
#include "ContainerEdits.h"
#include "ContainerWatch.h"
#include "DirBrowser.h"
#include "EditedCopies.h"
#include "FindBar.h"
#include "GiveFiles.h"
#include "Handover.h"
#include "Placement.h"
#include "PreviewPane.h"
#include "PutBack.h"
#include "RecentMenu.h"
#include "Settings.h"
#include "containers/ContainerKinds.h"
#include "containers/History.h"
#include "containers/KindTexts.h"

#include <QAbstractItemView>
#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QDropEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QStatusBar>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

// The icons live in this library; a static library's resources are registered by hand.
static void InitQuiverResources()
{
    // Q_INIT_RESOURCE declares the resource function in the scope where it stands, so this wrapper
    // has to stay in the global namespace; inside quiver the link would fail. The constructor
    // calls it before the widgets ask for paths that begin with ":/icons/".
    Q_INIT_RESOURCE(quiver);
}

namespace quiver {

namespace {

// How a menu entry runs its handler.
enum TRun {
    // CreateMenus wraps the handler in RunCommand.
    rnCommand,  // one command at a time
    // CreateMenus wraps the handler in RunBrowse, for entries such as selecting, sorting and help.
    rnBrowse,   // also while a job leaves the window to browse
    // CreateMenus makes the action but connects nothing; ConnectOwnEntries does that by hand.
    // Separators and submenus carry this value too, though Run is not read for them.
    rnNone,     // connected apart
};

using THandler = void (TQuiverForm::*)();

// One row a menu entry, in display order; a row without a name is a separator, one
// with Submenu set adds that menu there.
struct TMenuRow {
    // A pointer to member, looked up on the window when the row is reached. The menu must exist by
    // then, so a submenu's own row stands above the rows that fill it: DroppedPictures1 comes
    // before AskToConvert1.
    QMenu* TQuiverForm::*Menu;
    // The member that receives the created action. It is null for separators and submenus; a plain
    // entry must set it, because CreateMenus writes through it.
    QAction* TQuiverForm::*Action;
    // Tested before Submenu. When it is set, it also becomes the object name of the action or
    // menu.
    const char* Name;
    const char* Caption;
    const char* Shortcut;
    // Takes no arguments, so the checked flag that triggered carries is dropped. Two rows may
    // share one handler, as DeleteFiles and DeleteFiles1 do, and it then can't tell which of them
    // was used. It is null where Run is rnNone.
    THandler Handler;
    TRun Run;
    // Last and defaulted to null, so that plain entries and separators can leave it out.
    QMenu* TQuiverForm::*Submenu = nullptr;
};

using F = TQuiverForm;

// clang-format off
const TMenuRow MenuRows[] = {
    {&F::File1, nullptr, "NewContainer1", "&New Container", "", nullptr, rnNone, &F::NewContainer1},
    {&F::File1, &F::NewWindow1, "NewWindow1", "New W&indow", "Ctrl+Shift+N", &F::NewWindow1Click, rnBrowse},
    {&F::File1, &F::Openanothercontainer1, "Openanothercontainer1", "&Open container...", "Ctrl+O",
     &F::Openanothercontainer1Click, rnCommand},
    {&F::File1, nullptr, "ReopenContainer", "&Reopen Container", "", nullptr, rnNone, &F::ReopenContainer},
    {&F::File1, nullptr, nullptr, nullptr, nullptr, nullptr, rnNone},
    {&F::File1, &F::OpenFiles, "OpenFiles", "Open Files(s)", "", &F::LVDirDblClick, rnCommand},
    {&F::File1, &F::MoveFiles, "MoveFiles", "&Move Files", "", &F::MoveFilesClick, rnCommand},
    {&F::File1, &F::AddFiles, "AddFiles", "&Add Files...", "Ins", &F::AddFilesClick, rnCommand},
    {&F::File1, &F::AddFolder1, "AddFolder1", "Add &Folder...", "", &F::AddFolderClick, rnCommand},
    {&F::File1, &F::Extractfiles, "Extractfiles", "&Extract files...", "Ctrl+E", &F::ExtractfilesClick, rnCommand},
    {&F::File1, &F::ExtractAll1, "ExtractAll1", "Extract A&ll...", "Ctrl+Shift+E", &F::ExtractAll1Click, rnCommand},
    {&F::File1, &F::DeleteFiles, "DeleteFiles", "&Delete Files", "Del", &F::DeleteFilesClick, rnCommand},
    {&F::File1, &F::MoveUp1, "MoveUp1", "Move &Up", "Ctrl+Up", &F::MoveUp1Click, rnCommand},
    {&F::File1, &F::MoveDown1, "MoveDown1", "Move Do&wn", "Ctrl+Down", &F::MoveDown1Click, rnCommand},
    {&F::File1, nullptr, nullptr, nullptr, nullptr, nullptr, rnNone},
    {&F::File1, &F::History1, "History1", "&History...", "Ctrl+H", &F::History1Click, rnCommand},
    {&F::File1, nullptr, nullptr, nullptr, nullptr, nullptr, rnNone},
    {&F::File1, &F::CompareWith1, "CompareWith1", "Com&pare With...", "", &F::CompareWith1Click, rnCommand},
    {&F::File1, &F::CompareWithFolder1, "CompareWithFolder1", "Compare wi&th Folder...", "",
     &F::CompareWithFolder1Click, rnCommand},
    {&F::File1, &F::StopComparing1, "StopComparing1", "&Stop Comparing", "", &F::StopComparing1Click, rnBrowse},
    {&F::File1, nullptr, nullptr, nullptr, nullptr, nullptr, rnNone},
    {&F::File1, &F::Close1, "Close1", "&Close", "", &F::Close1Click, rnCommand},

    {&F::Edit1, &F::Undo1, "Undo1", "&Undo", "Ctrl+Z", &F::Undo1Click, rnCommand},
    {&F::Edit1, &F::Redo1, "Redo1", "&Redo", "Ctrl+Shift+Z", &F::Redo1Click, rnCommand},
    {&F::Edit1, nullptr, nullptr, nullptr, nullptr, nullptr, rnNone},
    {&F::Edit1, &F::Copy1, "Copy1", "&Copy", "Ctrl+C", nullptr, rnNone},
    {&F::Edit1, &F::Paste1, "Paste1", "&Paste", "Ctrl+V", nullptr, rnNone},
    {&F::Edit1, &F::SelectAll1, "SelectAll1", "Select &All", "Ctrl+A", &F::SelectAll1Click, rnBrowse},
    {&F::Edit1, &F::InvertSelection1, "InvertSelection1", "&Invert Selection", "", &F::InvertSelection1Click,
     rnBrowse},
    {&F::Edit1, nullptr, nullptr, nullptr, nullptr, nullptr, rnNone},
    {&F::Edit1, &F::Filter1, "Filter1", "&Filter", "Ctrl+F", nullptr, rnNone},
    {&F::Edit1, nullptr, nullptr, nullptr, nullptr, nullptr, rnNone},
    {&F::Edit1, nullptr, "DroppedPictures1", "&Dropped Pictures", "", nullptr, rnNone, &F::DroppedPictures1},
    {&F::DroppedPictures1, &F::AskToConvert1, "AskToConvert1", "&Ask Each Time", "", nullptr, rnNone},
    {&F::DroppedPictures1, &F::AlwaysConvert1, "AlwaysConvert1", "&Convert to the Container's Format", "", nullptr,
     rnNone},
    {&F::DroppedPictures1, &F::NeverConvert1, "NeverConvert1", "Add as &They Are", "", nullptr, rnNone},

    {&F::T1, &F::LargeIcons, "LargeIcons", "Lar&ge Icons", "", nullptr, rnNone},
    {&F::T1, &F::SmallIcons, "SmallIcons", "S&mall Icons", "", nullptr, rnNone},
    {&F::T1, &F::List, "List", "&List", "", nullptr, rnNone},
    {&F::T1, &F::Details, "Details", "&Details", "", nullptr, rnNone},
    {&F::T1, nullptr, nullptr, nullptr, nullptr, nullptr, rnNone},
    {&F::T1, &F::PreviewPane1, "PreviewPane1", "&Preview Pane", "", &F::PreviewPane1Click, rnBrowse},
    {&F::T1, &F::OffsetColumn1, "OffsetColumn1", "&Offset Column", "", nullptr, rnNone},
    {&F::T1, nullptr, nullptr, nullptr, nullptr, nullptr, rnNone},
    {&F::T1, nullptr, "ArrageIcons1", "Arrange &Icons", "", nullptr, rnNone, &F::ArrageIcons1},
    {&F::ArrageIcons1, &F::ByName1, "ByName1", "By &Name", "", &F::ByName1Click, rnBrowse},
    {&F::ArrageIcons1, &F::ByType1, "ByType1", "By &Type", "", &F::ByType1Click, rnBrowse},
    {&F::ArrageIcons1, &F::BySize1, "BySize1", "By Si&ze", "", &F::BySize1Click, rnBrowse},
    {&F::ArrageIcons1, &F::DirectoryOrder1, "DirectoryOrder1", "&Directory Order", "", &F::DirectoryOrder1Click,
     rnBrowse},
    {&F::T1, nullptr, nullptr, nullptr, nullptr, nullptr, rnNone},
    {&F::T1, &F::Refresh1, "Refresh1", "&Refresh", "F5", &F::Refresh1Click, rnCommand},

    {&F::Help1, &F::AssociatecontainerswithQuiver1, "AssociatecontainerswithQuiver1",
     "Associate containers with Quiver", "", &F::AssociatecontainerswithQuiver1Click, rnCommand},
    {&F::Help1, &F::HelpTopics1, "HelpTopics1", "Quiver &Help", "F1", &F::HelpTopics1Click, rnBrowse},
    {&F::Help1, nullptr, nullptr, nullptr, nullptr, nullptr, rnNone},
    {&F::Help1, &F::AboutQuiver1, "AboutQuiver1", "&About Quiver", "", &F::AboutQuiver1Click, rnBrowse},

    {&F::PopupMenu1, &F::OpenFiles1, "OpenFiles1", "Open File(s)", "", &F::LVDirDblClick, rnCommand},
    {&F::PopupMenu1, &F::MoveFiles1, "MoveFiles1", "Move File(s)", "", &F::MoveFilesClick, rnCommand},
    {&F::PopupMenu1, &F::AddFiles1, "AddFiles1", "Add File(s)...", "", &F::AddFilesClick, rnCommand},
    {&F::PopupMenu1, &F::AddFolder2, "AddFolder2", "Add Folder...", "", &F::AddFolderClick, rnCommand},
    {&F::PopupMenu1, &F::ImportAs1, "ImportAs1", "Import as...", "", &F::ImportAs1Click, rnCommand},
    {&F::PopupMenu1, &F::ReplaceFromFile1, "ReplaceFromFile1", "Replace from File...", "", &F::ReplaceFromFile1Click,
     rnCommand},
    {&F::PopupMenu1, &F::ExtractFiles1, "ExtractFiles1", "Extract File(s)", "", &F::ExtractfilesClick, rnCommand},
    {&F::PopupMenu1, &F::ExportFiles1, "ExportFiles1", "Export as PNG/WAV...", "", &F::ExportFiles1Click, rnCommand},
    {&F::PopupMenu1, &F::DeleteFiles1, "DeleteFiles1", "Delete File(s)", "", &F::DeleteFilesClick, rnCommand},

    {&F::TVDirsPopup, &F::ExtractDir1, "ExtractDir1", "&Extract Directory...", "", &F::ExtractDir1Click, rnCommand},
    {&F::TVDirsPopup, nullptr, nullptr, nullptr, nullptr, nullptr, rnNone},
    {&F::TVDirsPopup, &F::AddFilesHere1, "AddFilesHere1", "Add &Files Here...", "", &F::AddFilesHere1Click,
     rnCommand},
    {&F::TVDirsPopup, &F::AddFolderHere1, "AddFolderHere1", "Add F&older Here...", "", &F::AddFolderHere1Click,
     rnCommand},
};
// clang-format on

// The menus of the bar, in its order, and the pop-ups.
struct TMenuOfForm {
    // Filled from BarMenus before MenuRows is walked, since the rows add to these menus.
    QMenu* TQuiverForm::*Menu;
    const char* Name;
    const char* Caption;
};
// The pop-ups have no row here: they belong to no bar, so CreateMenus makes PopupMenu1 and
// TVDirsPopup itself.
const TMenuOfForm BarMenus[] = {
    {&F::File1, "File1", "&File"},
    {&F::Edit1, "Edit1", "&Edit"},
    {&F::T1, "T1", "&View"},
    {&F::Help1, "Help1", "&Help"},
};

// Gives the menu and its menuAction the same object name, so that either can be found by it. The
// menu belongs to the parent, which deletes it.
QMenu* NamedMenu(QWidget* parent, const char* name, const QString& caption)
{
    auto* menu = new QMenu(caption, parent);
    menu->setObjectName(QString::fromLatin1(name));
    menu->menuAction()->setObjectName(QString::fromLatin1(name));
    return menu;
}

}  // namespace

TSizeBar::TSizeBar(QWidget* parent) : QWidget(parent)
{
    setFixedWidth(4);
    setCursor(Qt::SplitHCursor);
}

// Mouse tracking is off by default in Qt, so moves normally arrive while a button is held, even
// once the cursor has left the bar. The buttons are passed on so that the receiver can tell which
// one is dragging.
void TSizeBar::mouseMoveEvent(QMouseEvent* event)
{
    // The position is relative to the bar itself, not to the window: a cursor 10 pixels left of
    // the bar's left edge gives x = -10.
    QPoint position = event->position().toPoint();
    emit MouseMove(event->buttons(), position.x(), position.y());
}

// The order of the steps matters: the runner comes first because other helpers hold a reference to
// it, then the widgets, then the menus that connect to them, then the saved settings that need
// both. The arguments are only stored here; FormShow acts on them.
TQuiverForm::TQuiverForm(QStringList arguments, QWidget* parent) : QMainWindow(parent), FArguments(std::move(arguments))
{
    InitQuiverResources();
    setObjectName(QStringLiteral("QuiverForm"));
    setWindowTitle(QStringLiteral("Quiver"));
    resize(DefaultWindowPlacement().size());
    FRunner = new TCommandRunner(statusBar(), this);
    // What a command changed, such as the open container or its history, shows in the menus once
    // the command has ended, so handlers need not update the actions for that themselves.
    connect(FRunner, &TCommandRunner::CommandEnded, this, &TQuiverForm::UpdateActions);
    connect(FRunner, &TCommandRunner::JobStarted, this, &TQuiverForm::JobStarted);
    connect(FRunner, &TCommandRunner::JobEnded, this, &TQuiverForm::JobEnded);
    connect(FRunner, &TCommandRunner::CloseWanted, this, &QWidget::close);
    FHandover = std::make_unique<THandover>(*FRunner);
    FCommands = std::make_unique<TContainerCommands>(static_cast<TCommandSite&>(*this), *FRunner);
    // Must come before CreateMenus, which hands PopupMenu1 to LVDir and sets up the context menu
    // and drops of TVDirs.
    CreateComponents();
    CreateMenus();
    // Needs both earlier steps: it sets the PreviewPane1 action as well as the preview and its
    // size bar.
    FormCreate();
    // Comes before UpdateActions, which asks FRecent whether there is anything to reopen.
    RebuildReopenMenu();
    UpdateActions();
}

TQuiverForm::~TQuiverForm()
{
    // Runs while the members and child widgets still exist. FormDestroy uses FBrowser and Preview,
    // and QWidget's own destructor deletes the children only after this body and the members are
    // done.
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
    // A starting width; FormCreate replaces it when a usable one was saved.
    TVDirs->setFixedWidth(105);
    TVDirs->hide();
    connect(TVDirs, &QTreeWidget::itemSelectionChanged, this, [this] {
        // The signal also comes when the selection is cleared; the list is then left alone, since
        // there is no directory to show.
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
    // Sets FindBar and LVDir, which the selection connection and FBrowser below need.
    CreateListView(listColumn);

    PNResizePreview = new TSizeBar(client);
    PNResizePreview->setObjectName(QStringLiteral("PNResizePreview"));
    connect(PNResizePreview, &TSizeBar::MouseMove, this, &TQuiverForm::PNResizePreviewMouseMove);
    Preview = new TPreviewPane(client);
    Preview->setFixedWidth(300);
    EditedCopies = new TEditedCopies(this);
    // A copy can be saved at any moment, also in the middle of a command, so putting it back waits
    // for its turn. The lambda holds the copy by value because the signal's reference need not
    // last until then.
    connect(EditedCopies, &TEditedCopies::Saved, this,
            [this](const TEditedCopy& copy) { RunWhenFree([this, copy] { PutBack(copy); }); });
    FPutBack = std::make_unique<TPutBack>(*FRunner, *EditedCopies);
    FWatch = new TContainerWatch(this);
    connect(FWatch, &TContainerWatch::Changed, this, &TQuiverForm::ContainerChangedOnDisk);
    // Arrow keys held down move the selection faster than entries need be read.
    FPreviewTimer = new QTimer(this);
    // Starting a running timer restarts it, so a burst of changes ends in one timeout, 30 ms after
    // the last. Changes at 0, 20 and 40 ms give a single one at 70 ms.
    FPreviewTimer->setSingleShot(true);
    FPreviewTimer->setInterval(30);
    connect(FPreviewTimer, &QTimer::timeout, this, &TQuiverForm::SelectionChanged);
    connect(LVDir->Selection(), &QItemSelectionModel::selectionChanged, FPreviewTimer, qOverload<>(&QTimer::start));

    layout->addWidget(TVDirs);
    layout->addWidget(PNResizeTVDirs);
    // The list column alone has a stretch factor, so it takes the width that the tree, the size
    // bars and the preview leave, and grows and shrinks with the window.
    layout->addWidget(listColumn, 1);
    layout->addWidget(PNResizePreview);
    layout->addWidget(Preview);
    setCentralWidget(client);
    // Comes after FPreviewTimer is made, because it connects to that timer.
    CreateStatusBar();
    // Comes after the three widgets exist, as the browser is given their pointers. It must also be
    // there before the menus are connected and UpdateActions runs, since both use it.
    FBrowser = std::make_unique<TDirBrowser>(TVDirs, LVDir, FindBar);
    LVDir->setFocus();
}

// Fills one column with the filter bar, the hint and the list. The list takes the spare height;
// UpdateActions shows the hint while no container is open.
void TQuiverForm::CreateListView(QWidget* parent)
{
    auto* listLayout = new QVBoxLayout(parent);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->setSpacing(0);
    FindBar = new TFindBar(parent);
    connect(FindBar, &TFindBar::TextChanged, this, [this] { BrowseWhenFree([this] { FilterChanged(); }); });
    connect(FindBar, &TFindBar::AllDirectoriesToggled, this,
            [this] { BrowseWhenFree([this] { AllDirectoriesClick(); }); });
    connect(FindBar, &TFindBar::OnlyDifferencesToggled, this,
            [this] { BrowseWhenFree([this] { OnlyDifferencesClick(); }); });
    connect(FindBar, &TFindBar::EnterList, this, &TQuiverForm::FindBarEnterList);
    LVDir = new TListView(parent);
    LVDir->setObjectName(QStringLiteral("LVDir"));
    EmptyHint = new QLabel(QStringLiteral("Open a container with File > Open container... (Ctrl+O), drop one here, "
                                          "or create a new one with File > New Container."),
                           parent);
    EmptyHint->setObjectName(QStringLiteral("EmptyHint"));
    EmptyHint->setWordWrap(true);
    EmptyHint->setAlignment(Qt::AlignCenter);
    EmptyHint->setMargin(24);
    // Disabled so that it is drawn in the muted colour of inactive text; it takes no input anyway.
    EmptyHint->setEnabled(false);
    listLayout->addWidget(FindBar);
    listLayout->addWidget(EmptyHint);
    listLayout->addWidget(LVDir, 1);
    QIcon entryIcon;
    // One icon with two sizes: Qt picks the picture that suits the size asked for, so the small
    // and the large views can share it.
    entryIcon.addFile(QStringLiteral(":/icons/entry16.xpm"), QSize(16, 16));
    entryIcon.addFile(QStringLiteral(":/icons/entry32.xpm"), QSize(32, 32));
    LVDir->Model()->SetIcon(entryIcon);
    // By TEntryCategory: the desktop theme's icon for the kind of thing, else the entry icon.
    std::vector<QIcon> categoryIcons;
    // The position in this list is the category's number, so the order must follow TEntryCategory:
    // "audio-x-generic" stands at index 3. The blank first name skips the theme lookup, and a name
    // the theme lacks falls back to the same entry icon.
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
    // A callback and not a signal, because the model needs the answer that LVDirEdited returns for
    // the new text.
    LVDir->Model()->OnEdited = [this](std::size_t row, const QString& text) { return LVDirEdited(row, text); };
    // The status bar is updated in the same browse step, after the directory has changed, so that
    // it describes the new one.
    connect(LVDir, &TListView::ParentDir, this, [this] {
        RunBrowse([this] {
            FBrowser->ShowParentDir();
            UpdateStatusBar();
        });
    });
}

// Widgets added with addWidget stand on the left and are covered while the bar shows a temporary
// message. The permanent ones stand on the right and stay visible meanwhile.
void TQuiverForm::CreateStatusBar()
{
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
    ComparePanel = new QLabel(this);
    ComparePanel->setObjectName(QStringLiteral("ComparePanel"));
    ComparePanel->hide();
    // Permanent widgets line up in the order they are added: the comparison, then the selection,
    // then the kind at the far right.
    statusBar()->addPermanentWidget(ComparePanel);
    statusBar()->addPermanentWidget(SelectionPanel);
    statusBar()->addPermanentWidget(KindPanel);
    // The same timer drives the preview and this text, so holding an arrow key doesn't recount the
    // selection at each step. Slots run in the order they were connected, so SelectionChanged
    // comes first.
    connect(FPreviewTimer, &QTimer::timeout, this, &TQuiverForm::UpdateSelectionStatus);
}

// Makes the bar menus and pop-ups first and then walks MenuRows once from top to bottom, so each
// row finds its menu already made. What the table can't express follows in ConnectOwnEntries and
// CreateTreeCommands.
void TQuiverForm::CreateMenus()
{
    for (const TMenuOfForm& bar : BarMenus) {
        this->*bar.Menu = NamedMenu(this, bar.Name, QString::fromLatin1(bar.Caption));
        menuBar()->addMenu(this->*bar.Menu);
    }
    // The pop-ups must exist before the loop below, where rows name them as their menu.
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    TVDirsPopup = new QMenu(this);
    TVDirsPopup->setObjectName(QStringLiteral("TVDirsPopup"));
    for (const TMenuRow& row : MenuRows) {
        QMenu* menu = this->*row.Menu;
        // The order of the tests matters: a separator has neither name nor action, and a submenu
        // has no action. Only a row that passes both tests may write through row.Action.
        if (row.Name == nullptr) {
            menu->addSeparator();
        } else if (row.Submenu != nullptr) {
            // Stored in the window's member at once, so that the rows further down can name this
            // submenu as their menu.
            this->*row.Submenu = NamedMenu(menu, row.Name, QString::fromLatin1(row.Caption));
            menu->addMenu(this->*row.Submenu);
        } else {
            QAction* action = menu->addAction(QString::fromLatin1(row.Caption));
            action->setObjectName(QString::fromLatin1(row.Name));
            action->setShortcut(QKeySequence(QString::fromLatin1(row.Shortcut)));
            this->*row.Action = action;
            // The lambdas hold this copy of the member pointer, not the loop's row. An rnNone row
            // passes both tests below and stays unconnected.
            const THandler handler = row.Handler;
            if (row.Run == rnCommand)
                connect(action, &QAction::triggered, this,
                        [this, handler] { RunCommand([this, handler] { (this->*handler)(); }); });
            else if (row.Run == rnBrowse)
                connect(action, &QAction::triggered, this,
                        [this, handler] { RunBrowse([this, handler] { (this->*handler)(); }); });
        }
    }
    // Must come after the loop, which sets ReopenContainer. The chosen action is passed along so
    // that one handler can serve all recent containers.
    FRecent = new TRecentMenu(
        ReopenContainer, [this](QAction* action) { RunCommand([this, action] { ReopencontainerClick(action); }); });
    // Also after the loop: it connects the actions the table made without a handler.
    ConnectOwnEntries();
    CreateTreeCommands();
}

// Connects the rnNone entries, whose handlers need an argument, a check mark or their own rule for
// running during a command, and sets the extras of a few others.
void TQuiverForm::ConnectOwnEntries()
{
    // Shown as a reminder only: the entry is a submenu and has no command of its own.
    NewContainer1->menuAction()->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    // The kinds that can be written, as the table of kinds offers them.
    for (const TNewContainerEntry& entry : NewContainerEntries()) {
        // The action itself is passed to NewContainerClick, so one handler serves every kind. A
        // kind added to the table appears here without a change to this code.
        QAction* action = NewContainer1->addAction(QString::fromStdString(entry.Caption));
        action->setObjectName(QString::fromStdString(entry.ObjectName));
        connect(action, &QAction::triggered, this,
                [this, action] { RunCommand([this, action] { NewContainerClick(action); }); });
    }
    // Replaces the single shortcut the table gave, so Ctrl+Shift+Z has to be listed again. It
    // stays first, as the first one is what the menu shows.
    Redo1->setShortcuts({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
    // The history is on disk, where quiver-cli changes it too: the captions are read
    // again as the menu opens.
    connect(Edit1, &QMenu::aboutToShow, this, &TQuiverForm::UpdateActions);
    // While entries are read by a job, a few small ones are copied at once; anything
    // else waits for the job.
    connect(Copy1, &QAction::triggered, this, [this] {
        // All three must hold for copying at once: a command is running, it allows browsing beside
        // a job that reads, and the selection is no larger than JobBytes, a size equal to the
        // limit included. With no command running the first test fails and the other branch is
        // taken.
        if (InCommand() && FRunner->MayBrowse(TCommandRunner::jaReads) && SelectedBytes() <= TGiveFiles::JobBytes)
            RunBrowse([this] { Copy1Click(); });
        else
            RunWhenFree([this] { Copy1Click(); });
    });
    connect(Paste1, &QAction::triggered, this, [this] { RunWhenFree([this] { Paste1Click(); }); });
    // Connected directly, without the runner, so the filter can be reached whatever else is
    // running.
    connect(Filter1, &QAction::triggered, this, &TQuiverForm::Filter1Click);
    ViewStyles = new QActionGroup(this);
    // Checking one style unchecks the others, so the menu shows a single current one.
    ViewStyles->setExclusive(true);
    for (QAction* action : {LargeIcons, SmallIcons, List, Details}) {
        action->setCheckable(true);
        ViewStyles->addAction(action);
        connect(action, &QAction::triggered, this,
                [this, action] { RunBrowse([this, action] { IconArrage(action); }); });
    }
    // setChecked emits toggled but not triggered, so this sets the mark without running
    // IconArrage.
    Details->setChecked(true);
    // Whether dropped or pasted PNG files become the container's own pictures: what the
    // question's "Don't ask again" chose, and how to be asked again.
    auto* dropped = new QActionGroup(this);
    // Pairs each entry with the setting it stands for. The aboutToShow handler below repeats the
    // pairs, so a new choice has to be added in both places.
    const std::pair<QAction*, TDroppedPictures> droppedChoices[] = {
        {AskToConvert1, dpAsk}, {AlwaysConvert1, dpConvert}, {NeverConvert1, dpAsTheyAre}};
    for (const auto& [action, choice] : droppedChoices) {
        action->setCheckable(true);
        dropped->addAction(action);
        // Uses triggered, which comes from the user's choice and not from setChecked, so
        // refreshing the marks below doesn't write the setting. The capture is spelled out because
        // a structured binding can't be captured by its plain name in C++17.
        connect(action, &QAction::triggered, this, [choice = choice] { Settings.DroppedPictures = choice; });
    }
    // The setting can also change outside this menu, so the marks are read from it each time the
    // menu opens and not kept in step in between.
    connect(DroppedPictures1, &QMenu::aboutToShow, this, [this] {
        AskToConvert1->setChecked(Settings.DroppedPictures == dpAsk);
        AlwaysConvert1->setChecked(Settings.DroppedPictures == dpConvert);
        NeverConvert1->setChecked(Settings.DroppedPictures == dpAsTheyAre);
    });
    PreviewPane1->setCheckable(true);
    // Holds until FormCreate applies the saved choice.
    PreviewPane1->setChecked(true);
    OffsetColumn1->setCheckable(true);
    // Uses toggled, so a change made by code reaches the browser just as a click does.
    connect(OffsetColumn1, &QAction::toggled, this, [this](bool shown) { FBrowser->SetOffsetShown(shown); });
    // The default entry is drawn in bold; it has the same handler as a double click in the list.
    PopupMenu1->setDefaultAction(OpenFiles1);
    LVDir->SetPopupMenu(PopupMenu1);
}

void TQuiverForm::CreateTreeCommands()
{
    // With this policy the tree emits the signal connected below instead of handling the context
    // menu itself.
    TVDirs->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(TVDirs, &QWidget::customContextMenuRequested, this, &TQuiverForm::TVDirsContextMenu);
    // A drag is delivered to the innermost widget that takes drops: the viewport.
    TVDirs->setAcceptDrops(true);
    new TDropTarget(
        TVDirs->viewport(), [this](QDropEvent* event) { return TreeDropAccepted(event); },
        [this](QDropEvent* event) { TreeDrop(event); });
}

// Applies the saved settings to the finished widgets, then sets up drops onto the window and drags
// out of the list.
void TQuiverForm::FormCreate()
{
    // Must come first: the checks below compare the saved widths with the width this gives the
    // window.
    RestorePlacement(*this);
    // At least 40 pixels must remain beside the tree, so a width saved in a larger window can be
    // refused. In a window 800 pixels wide, 0 to 759 is accepted; a negative value keeps the
    // default.
    if (Settings.SizeBarPos >= 0 && Settings.SizeBarPos < width() - 40) {
        SetTreeWidth(Settings.SizeBarPos);
        // Records that the width was taken from the settings, so it counts as chosen and not as
        // the default.
        FTreeWidthChosen = true;
    }
    // The preview must be wider than 40 pixels and leave more than 40: in a window of 800, 41 to
    // 759 is accepted. Otherwise the 300 from CreateComponents stays.
    if (Settings.PreviewWidth > 40 && Settings.PreviewWidth < width() - 40)
        SetPreviewWidth(Settings.PreviewWidth);
    // The mark, the pane and its size bar are set one by one, because PreviewPane1Click is bound
    // to triggered and setChecked doesn't emit that.
    PreviewPane1->setChecked(Settings.PreviewShown != 0);
    Preview->setVisible(Settings.PreviewShown != 0);
    PNResizePreview->setVisible(Settings.PreviewShown != 0);
    // Every change the window makes keeps the version it replaced, so it can be undone.
    ApplyHistorySettings();
    TempFiles.clear();
    // Files dropped from outside are added, after the drop has ended: the source waits
    // for it. While a command runs a drop is refused where the user sees it, at the cursor.
    new TDropTarget(
        this, [this](QDropEvent* event) { return !InCommand() && !LocalPaths(event->mimeData()).isEmpty(); },
        [this](QDropEvent* event) {
            // The paths are taken out while the drop is being handled, because the event and its
            // data can't be used after this function returns.
            const QStringList paths = LocalPaths(event->mimeData());
            // The zero timer lets the drop return to its source first. A command may have started
            // by then, although none ran when the drop was accepted, so the adding still goes
            // through RunWhenFree.
            QTimer::singleShot(0, this, [this, paths] { RunWhenFree([this, paths] { AddDroppedFiles(paths); }); });
        });
    // The report and the icon style are two separate views, and each needs its own filter for a
    // drag to start from it. The casts give the list a single element type.
    for (QAbstractItemView* view :
         {static_cast<QAbstractItemView*>(LVDir->ReportView()), static_cast<QAbstractItemView*>(LVDir->IconView())})
        new TDragStartFilter(view, [this] { RunCommand([this] { LVDirMouseMove(); }); });
}

// Takes things down in the reverse order of their use; called from the destructor while the
// widgets still exist.
void TQuiverForm::FormDestroy()
{
    // The handover refers to the runner, so it goes while the runner is still there.
    FHandover.reset();
    // The list's items and the preview point into the container; they go first.
    FBrowser->SetContainer(nullptr);
    Preview->ContainerChanged();
    FContainer.reset();
    for (const QString& file : TempFiles)
        QFile::remove(file);
}

// Gathers the facts about the window, lets DecideCommandStates turn them into states, and applies
// those to the widgets. The rules stay in that function; a new rule needs a fact here and a group
// below. It runs after each command, when the Edit menu opens and at the end of construction.
void TQuiverForm::UpdateActions()
{
    TWindowFacts facts;
    facts.Opened = FContainer != nullptr;
    // May be null even with a container open, if its kind isn't found; the kind panel below tests
    // for that.
    facts.Kind = FContainer ? FindContainerKind(FContainer->Kind()) : nullptr;
    facts.HasDirs = FContainer && FContainer->HasDirs();
    facts.CanRename = FContainer && FContainer->CanRename();
    facts.JobRunning = JobRunning();
    facts.HasRecent = !FRecent->Empty();
    // Read from disk, and only with a container open and the history turned on. Otherwise a
    // default THistoryTargets stands in, so the lines below need no test of their own.
    const THistoryTargets history = FContainer && HistorySettings().Enabled ? ReadHistoryTargets(FContainer->Path())
                                                                            : THistoryTargets();
    facts.CanUndo = history.CanUndo;
    facts.CanRedo = history.CanRedo;
    facts.Comparing = FBrowser->Comparing();
    const TCommandStates states = DecideCommandStates(facts);

    // An entry and its twin in a pop-up share a group, so they can't disagree: OpenFiles and
    // OpenFiles1, for example. Disabling a menuAction greys out the whole submenu. Actions in no
    // group, such as Copy1 and SelectAll1, are left as they are.
    const std::pair<std::vector<QAction*>, bool> groups[] = {
        {{NewContainer1->menuAction(), Openanothercontainer1, Close1, Paste1, Refresh1, AssociatecontainerswithQuiver1},
         states.StartsWork},
        {{ReopenContainer->menuAction()}, states.Reopen},
        {{OpenFiles, OpenFiles1, Extractfiles, ExtractFiles1, ExtractAll1, ExtractDir1, ExportFiles1}, states.Reads},
        {{AddFiles, AddFiles1, AddFolder1, AddFolder2, DeleteFiles, DeleteFiles1, AddFilesHere1, AddFolderHere1,
          ImportAs1, ReplaceFromFile1},
         states.Writes},
        {{MoveFiles, MoveFiles1}, states.Move},
        {{MoveUp1, MoveDown1}, states.Reorder},
        {{History1}, states.History},
        {{CompareWith1, CompareWithFolder1}, states.Compare},
        {{StopComparing1}, states.Comparison},
        {{Undo1}, states.Undo},
        {{Redo1}, states.Redo},
    };
    for (const auto& [actions, enabled] : groups)
        for (QAction* action : actions)
            action->setEnabled(enabled);
    // Renaming happens by editing in the list, so it is switched here and not through an action.
    LVDir->SetReadOnly(!states.Rename);
    FindBar->AllDirectories->setEnabled(states.AllDirectories);
    // Hidden rather than disabled, because the box and the panel mean nothing without a
    // comparison.
    FindBar->OnlyDifferences->setVisible(states.Comparison);
    ComparePanel->setVisible(states.Comparison);
    // Named after the change each takes back or gives again: "Redo Delete of 3 entries".
    Undo1->setText(history.UndoCaption);
    Redo1->setText(history.RedoCaption);
    EmptyHint->setVisible(!FContainer);
    // Cleared first, so that no kind is left standing after a container is closed. A kind named
    // "X" shows as "X" if Writable() holds, else as "X, read only".
    KindPanel->clear();
    if (facts.Kind != nullptr)
        KindPanel->setText(QString::fromLatin1(facts.Kind->Name) +
                           (Writable() ? QString() : QStringLiteral(", read only")));
}

// Acts on the command line: "--extract-to" followed by a path extracts that container and closes
// the window, another first argument is opened as a container, and without arguments the window
// stays empty.
void TQuiverForm::FormShow()
{
    // Two arguments are required because the path is read at index 1.
    if (FArguments.size() >= 2 && FArguments.first() == QLatin1String("--extract-to")) {
        ExtractToAndClose(FArguments.at(1));
        return;
    }
    if (!FArguments.isEmpty())
        OpenContainer(FArguments.first());
}

// Works through the same OpenContainer and ExtractAll1Click as the menus, so the extraction
// behaves as it does from the window.
void TQuiverForm::ExtractToAndClose(const QString& path)
{
    // The window came for this one extraction: it goes once the command is over,
    // whether the extraction ended, failed, was cancelled or never started.
    RunWhenFree([this] { close(); });
    OpenContainer(path);
    // Opening can fail and leave no container; then there is nothing to extract and the close
    // requested above is all that remains.
    if (FContainer)
        ExtractAll1Click();
}

}  // namespace quiver
