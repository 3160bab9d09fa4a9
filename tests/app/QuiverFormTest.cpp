// The main window: menus, opening containers into the view, the tree, the status bar,
// the recent list and the window's placement.

#include "AppFixture.h"
#include "AppTestSupport.h"
#include "Placement.h"
#include "ProgressDialog.h"
#include "Quiver.h"
#include "Settings.h"
#include "containers/Container.h"
#include "containers/Errors.h"
#include "support/TestSupport.h"

#include <QActionGroup>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QScreen>
#include <QTreeWidget>
#include <QtTest>

using namespace quiver;
using namespace quiver::test;

// Lets a ContainerKind be a test data column, which is stored in a QVariant. The name is qualified
// because the macro stands outside the namespace.
Q_DECLARE_METATYPE(quiver::ContainerKind)

namespace {

// The object names of a menu's entries in display order, "-" for a separator.
QStringList EntryNames(const QMenu* menu)
{
    // Object names are compared instead of captions, so these checks do not depend on wording or
    // mnemonics.
    QStringList names;
    for (const QAction* action : menu->actions())
        names << (action->isSeparator() ? QStringLiteral("-") : action->objectName());
    return names;
}

// The program's windows other than form.
QList<TQuiverForm*> OtherForms(const TQuiverForm* form)
{
    // The top-level widgets include menus and dialogs too; the cast keeps only main windows.
    QList<TQuiverForm*> forms;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* other = qobject_cast<TQuiverForm*>(widget); other != nullptr && other != form)
            forms << other;
    return forms;
}

// Reads the path from each action's data, because the visible text has its "&" doubled and is not
// the path itself.
QStringList ReopenPaths(const TQuiverForm& form)
{
    QStringList paths;
    for (const QAction* action : form.ReopenContainer->actions())
        paths << action->data().toString();
    return paths;
}

}  // namespace

// Most tests build a window of their own, open containers written to FDir, and compare what the
// window shows and which commands it offers. Global Settings feed a window when it is built and
// take its state back when it closes, so many tests fill them first or read them afterwards.
class QuiverFormTest : public QObject {
    Q_OBJECT

private:
    TFixtureReaders FReaders;
    TTempDir FDir;
    QScreen* FScreen = nullptr;
    // No real dialog ever waits for an answer; tests that read them install their own.
    TScriptedDialogs FAnyDialogs;

    // Returns the path as the QString the window takes. Writing a name a second time changes the
    // file behind a container that is already open, which the refresh test relies on.
    QString Write(const std::string& name, const std::vector<TTestEntry>& entries, ContainerKind kind)
    {
        std::string path = FDir.File(name);
        WriteFile(path, BuildKindContainer(kind, entries));
        return QString::fromStdString(path);
    }

    // A file that exists but holds no container, so that opening it fails on its content and not
    // on its absence.
    QString NotAContainer()
    {
        std::string path = FDir.File("notes.txt");
        WriteFile(path, "just some text");
        return QString::fromStdString(path);
    }

private slots:
    void initTestCase()
    {
        FScreen = QGuiApplication::primaryScreen();
        // The placement tests use the primary screen without a check. A failure here stops the run
        // before any of them starts.
        QVERIFY(FScreen);
    }

    // Puts the defaults back before every test and data row, so that no recent list or placement
    // carries over.
    void init() { Settings = TSettings(); }

    void EachMenuEntryHasItsCaptionShortcutAndStartState_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("shortcut");
        QTest::addColumn<bool>("enabled");
        // The object name also serves as the row's name, so a failure says which entry is meant.
        auto row = [](const char* name, const char* caption, const char* shortcut, bool enabled) {
            QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(caption)
                                << QString::fromLatin1(shortcut) << enabled;
        };
        // An empty shortcut means that the entry must have none. The entries that start disabled
        // need an open container or, for ReopenContainer, a recent path.
        row("File1", "&File", "", true);
        row("NewContainer1", "&New Container", "Ctrl+N", true);
        row("LAB1", "LA&B", "", true);
        row("GOB1", "&GOB", "", true);
        row("GOO1", "GO&O", "", true);
        row("JKGOB1", "&JK GOB", "", true);
        row("LFD1", "LF&D", "", true);
        row("PAK1", "&PAK", "", true);
        row("WAD1", "&WAD", "", true);
        row("WAD21", "WAD&2", "", true);
        row("WAD31", "WAD&3", "", true);
        row("NewWindow1", "New W&indow", "Ctrl+Shift+N", true);
        row("Openanothercontainer1", "&Open container...", "Ctrl+O", true);
        row("ReopenContainer", "&Reopen Container", "", false);
        row("OpenFiles", "Open Files(s)", "", false);
        row("MoveFiles", "&Move Files", "", false);
        row("AddFiles", "&Add Files...", "Ins", false);
        row("Extractfiles", "&Extract files...", "Ctrl+E", false);
        row("DeleteFiles", "&Delete Files", "Del", false);
        row("MoveUp1", "Move &Up", "Ctrl+Up", false);
        row("MoveDown1", "Move Do&wn", "Ctrl+Down", false);
        row("CompareWith1", "Com&pare With...", "", false);
        row("CompareWithFolder1", "Compare wi&th Folder...", "", false);
        row("StopComparing1", "&Stop Comparing", "", false);
        row("Close1", "&Close", "", true);
        row("Edit1", "&Edit", "", true);
        row("Copy1", "&Copy", "Ctrl+C", true);
        row("Paste1", "&Paste", "Ctrl+V", true);
        row("SelectAll1", "Select &All", "Ctrl+A", true);
        row("InvertSelection1", "&Invert Selection", "", true);
        row("T1", "&View", "", true);
        row("LargeIcons", "Lar&ge Icons", "", true);
        row("SmallIcons", "S&mall Icons", "", true);
        row("List", "&List", "", true);
        row("Details", "&Details", "", true);
        row("PreviewPane1", "&Preview Pane", "", true);
        row("ArrageIcons1", "Arrange &Icons", "", true);
        row("ByName1", "By &Name", "", true);
        row("ByType1", "By &Type", "", true);
        row("BySize1", "By Si&ze", "", true);
        row("DirectoryOrder1", "&Directory Order", "", true);
        row("Refresh1", "&Refresh", "F5", true);
        row("Help1", "&Help", "", true);
        row("AssociatecontainerswithQuiver1", "Associate containers with Quiver", "", true);
        row("HelpTopics1", "Quiver &Help", "F1", true);
        row("AboutQuiver1", "&About Quiver", "", true);
        // The context menu has actions of its own beside those of the File menu. They carry no
        // shortcuts, so a key sequence is not claimed twice.
        row("OpenFiles1", "Open File(s)", "", false);
        row("MoveFiles1", "Move File(s)", "", false);
        row("AddFiles1", "Add File(s)...", "", false);
        row("ExtractFiles1", "Extract File(s)", "", false);
        row("DeleteFiles1", "Delete File(s)", "", false);
    }

    void EachMenuEntryHasItsCaptionShortcutAndStartState()
    {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QFETCH(QString, shortcut);
        QFETCH(bool, enabled);
        TQuiverForm form;
        // Entries are found by object name; a renamed one gives null and is reported by name on
        // the next line.
        auto* action = form.findChild<QAction*>(name);
        QVERIFY2(action, qPrintable(name));
        QCOMPARE(action->text(), caption);
        // The portable form reads the same on every platform and in every language, unlike the
        // native text.
        QCOMPARE(action->shortcut().toString(QKeySequence::PortableText), shortcut);
        QCOMPARE(action->isEnabled(), enabled);
    }

    void MenusHoldTheirEntriesInDisplayOrder()
    {
        TQuiverForm form;
        QStringList bar;
        for (const QAction* action : form.menuBar()->actions())
            bar << action->objectName();
        // The menu bar and the menus are compared as whole lists, so an entry that is added,
        // dropped or moved must be changed here too.
        QCOMPARE(bar, (QStringList{"File1", "Edit1", "T1", "Help1"}));
        const QStringList file{"NewContainer1",
                               "NewWindow1",
                               "Openanothercontainer1",
                               "ReopenContainer",
                               "-",
                               "OpenFiles",
                               "MoveFiles",
                               "AddFiles",
                               "AddFolder1",
                               "Extractfiles",
                               "ExtractAll1",
                               "DeleteFiles",
                               "MoveUp1",
                               "MoveDown1",
                               "-",
                               "History1",
                               "-",
                               "CompareWith1",
                               "CompareWithFolder1",
                               "StopComparing1",
                               "-",
                               "Close1"};
        QCOMPARE(EntryNames(form.File1), file);
        QCOMPARE(EntryNames(form.NewContainer1),
                 (QStringList{"LAB1", "GOB1", "GOO1", "JKGOB1", "LFD1", "PAK1", "WAD1", "WAD21", "WAD31"}));
        QCOMPARE(EntryNames(form.Edit1), (QStringList{"Undo1", "Redo1", "-", "Copy1", "Paste1", "SelectAll1",
                                                      "InvertSelection1", "-", "Filter1", "-", "DroppedPictures1"}));
        QCOMPARE(EntryNames(form.DroppedPictures1), (QStringList{"AskToConvert1", "AlwaysConvert1", "NeverConvert1"}));
        QCOMPARE(EntryNames(form.T1), (QStringList{"LargeIcons", "SmallIcons", "List", "Details", "-", "PreviewPane1",
                                                   "OffsetColumn1", "-", "ArrageIcons1", "-", "Refresh1"}));
        QCOMPARE(EntryNames(form.ArrageIcons1), (QStringList{"ByName1", "ByType1", "BySize1", "DirectoryOrder1"}));
        QCOMPARE(EntryNames(form.Help1),
                 (QStringList{"AssociatecontainerswithQuiver1", "HelpTopics1", "-", "AboutQuiver1"}));
        QCOMPARE(EntryNames(form.PopupMenu1),
                 (QStringList{"OpenFiles1", "MoveFiles1", "AddFiles1", "AddFolder2", "ImportAs1", "ReplaceFromFile1",
                              "ExtractFiles1", "ExportFiles1", "DeleteFiles1"}));
        QCOMPARE(EntryNames(form.TVDirsPopup), (QStringList{"ExtractDir1", "-", "AddFilesHere1", "AddFolderHere1"}));
        // The default action is the one a context menu shows in bold; here it is opening.
        QCOMPARE(form.PopupMenu1->defaultAction(), form.OpenFiles1);
    }

    void ViewStylesFormOneRadioGroup()
    {
        TQuiverForm form;
        // A new window starts in the report style, and the checked entry must agree with the list.
        QVERIFY(form.Details->isChecked());
        QCOMPARE(form.LVDir->ViewStyle(), TListView::vsReport);
        form.LargeIcons->trigger();
        QVERIFY(form.LargeIcons->isChecked());
        QVERIFY(!form.Details->isChecked());
        QCOMPARE(form.LVDir->ViewStyle(), TListView::vsIcon);
        form.List->trigger();
        QCOMPARE(form.LVDir->ViewStyle(), TListView::vsList);
        // The group itself must name the new style as its one checked action, whichever entry was
        // triggered.
        QCOMPARE(form.ViewStyles->checkedAction(), form.List);
        form.SmallIcons->trigger();
        QCOMPARE(form.LVDir->ViewStyle(), TListView::vsSmallIcon);

        // The style stays when a container is opened.
        form.OpenContainer(Write("a.gob", {{"x", "1"}}, ckGOB));
        QCOMPARE(form.LVDir->ViewStyle(), TListView::vsSmallIcon);
        QCOMPARE(form.LVDir->Count(), 1);
    }

    // What a window shows before any container is opened. The tree already has its width of 105
    // although it and its splitter bar are hidden.
    void StartsEmpty()
    {
        TQuiverForm form;
        QCOMPARE(form.windowTitle(), QStringLiteral("Quiver"));
        QVERIFY(!form.OpenedContainer());
        QVERIFY(!form.TreeShown());
        QVERIFY(form.PNResizeTVDirs->isHidden());
        QCOMPARE(form.TreeWidth(), 105);
        QCOMPARE(form.TVDirs->indentation(), 19);
        QCOMPARE(form.PNResizeTVDirs->width(), 4);
        QCOMPARE(form.StatusPanel->minimumWidth(), 150);
        // Columns come from the container, so without one there are none.
        QCOMPARE(form.LVDir->Model()->columnCount(), 0);
        QVERIFY(form.LVDir->ReadOnly());
        QVERIFY(form.ReopenContainer->actions().isEmpty());
    }

    // "tree" marks the kinds with directories and "move" those whose files can be moved between
    // them; in these rows the two go together. "editable" says whether captions in the list can be
    // changed.
    void OpeningEnablesByKind_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<ContainerKind>("kind");
        QTest::addColumn<bool>("tree");
        QTest::addColumn<bool>("move");
        QTest::addColumn<bool>("editable");
        QTest::addColumn<QString>("kindText");
        QTest::newRow("GOB") << "dark.gob" << ckGOB << false << false << true << "GOB";
        // Without a rename in place, a label edit renames through a rebuild.
        QTest::newRow("LFD") << "empire.lfd" << ckLFD << false << false << true << "LFD";
        QTest::newRow("LAB") << "olgeo.lab" << ckLAB << false << false << true << "LAB";
        QTest::newRow("WAD") << "doom2.wad" << ckWAD << false << false << true << "WAD";
        // This kind and the GOO in the next row give the same text in the status bar, but their
        // kinds and file extensions differ.
        QTest::newRow("JK GOB") << "res2.gob" << ckGOB2 << true << true << true << "GOB 2.0";
        QTest::newRow("GOO") << "jkmp.goo" << ckGOO << true << true << true << "GOB 2.0";
        QTest::newRow("PAK") << "pak0.pak" << ckPAK << true << true << true << "PAK";
    }

    void OpeningEnablesByKind()
    {
        QFETCH(QString, file);
        QFETCH(ContainerKind, kind);
        QFETCH(bool, tree);
        QFETCH(bool, move);
        QFETCH(bool, editable);
        QFETCH(QString, kindText);
        TQuiverForm form;
        // The window is never shown, so isVisible would be false either way. isVisibleTo asks
        // whether the hint would appear if the window did.
        QVERIFY(form.EmptyHint->isVisibleTo(&form));
        QString path = Write(file.toStdString(), {{"a", "1"}}, kind);
        form.OpenContainer(path);
        QVERIFY(form.OpenedContainer());
        QVERIFY(!form.EmptyHint->isVisibleTo(&form));
        QCOMPARE(form.windowTitle(), QStringLiteral("Quiver - ") + path);
        QCOMPARE(form.TreeShown(), tree);
        QCOMPARE(form.PNResizeTVDirs->isHidden(), !tree);
        // These commands only read entries, so they are on for each kind tested.
        for (QAction* action :
             {form.OpenFiles, form.OpenFiles1, form.Extractfiles, form.ExtractFiles1, form.ExportFiles1})
            QVERIFY2(action->isEnabled(), qPrintable(action->objectName()));
        // A kind without a writer offers no change rather than refusing one.
        const bool writable = !kindText.endsWith(QStringLiteral("read only"));
        for (QAction* action : {form.AddFiles, form.AddFiles1, form.DeleteFiles, form.DeleteFiles1, form.ImportAs1,
                                form.ReplaceFromFile1})
            QVERIFY2(action->isEnabled() == writable, qPrintable(action->objectName()));
        QCOMPARE(form.KindPanel->text(), kindText);
        QCOMPARE(form.MoveFiles->isEnabled(), move);
        QCOMPARE(form.MoveFiles1->isEnabled(), move);
        // The list knows only "read only", the opposite of the column.
        QCOMPARE(!form.LVDir->ReadOnly(), editable);
        // Order is meaning only in a WAD.
        QCOMPARE(form.MoveUp1->isEnabled(), kind == ckWAD);
        QCOMPARE(form.MoveDown1->isEnabled(), kind == ckWAD);
        // value(0) gives an empty string for an empty list, so a path that was not recorded fails
        // the comparison instead of stopping the program.
        QCOMPARE(Settings.RecentList.value(0), path);
    }

    void MoveFollowsEachOpenAndAFailedOpenLeavesNothingToChange()
    {
        TQuiverForm form;
        form.OpenContainer(Write("b.pak", {{"d\\a", "1"}}, ckPAK));
        QVERIFY(form.MoveFiles->isEnabled());
        // A PAK turned the move commands on, and a WAD has no directories. The state has to be
        // worked out anew at each open, off as well as on.
        form.OpenContainer(Write("b.wad", {{"a", "1"}}, ckWAD));
        QVERIFY(!form.MoveFiles->isEnabled());
        QVERIFY(!form.MoveFiles1->isEnabled());
        QVERIFY(form.AddFiles->isEnabled());
        // A failed open leaves the window as a new one is: nothing to add to or delete from.
        form.OpenContainer(NotAContainer());
        for (QAction* action : {form.AddFiles, form.DeleteFiles1, form.Extractfiles, form.ExtractAll1, form.OpenFiles})
            QVERIFY2(!action->isEnabled(), qPrintable(action->objectName()));
    }

    void FlatContainerCountsItsFiles()
    {
        std::vector<TTestEntry> entries;
        // The files are E0.BM to E11.BM with 0 to 11 bytes; the empty one counts like the others.
        for (std::size_t i = 0; i < 12; ++i)
            entries.push_back({"E" + std::to_string(i) + ".BM", std::string(i, 'x')});
        TQuiverForm form;
        form.OpenContainer(Write("twelve.gob", entries, ckGOB));
        QCOMPARE(form.StatusPanel->text(), QStringLiteral("12 File(s)"));
        QCOMPARE(form.LVDir->Count(), 12);
        QVERIFY(!form.TreeShown());

        // An empty container is still an open one: the panel says 0 instead of staying blank.
        form.OpenContainer(Write("empty.gob", {}, ckGOB));
        QCOMPARE(form.StatusPanel->text(), QStringLiteral("0 File(s)"));
        QCOMPARE(form.LVDir->Count(), 0);
    }

    void TreeShowsTheDirectoriesAndChangesTheListing()
    {
        TQuiverForm form;
        // There are no directory records here. The tree is made from the parts of the entry names
        // before the last backslash, so "sound\misc\x.wav" yields "sound" with "misc" below it.
        QString path = Write("q.pak", {{"maps\\e1m1.bsp", "bsp"}, {"sound\\misc\\x.wav", "wav"}}, ckPAK);
        form.OpenContainer(path);
        QVERIFY(form.TreeShown());
        QCOMPARE(form.TVDirs->topLevelItemCount(), 1);
        QTreeWidgetItem* root = form.TVDirs->topLevelItem(0);
        QCOMPARE(root->text(0), QStringLiteral("q.pak"));
        QCOMPARE(root->childCount(), 2);
        QCOMPARE(root->child(0)->text(0), QStringLiteral("maps"));
        QTreeWidgetItem* sound = root->child(1);
        QCOMPARE(sound->text(0), QStringLiteral("sound"));
        QCOMPARE(sound->childCount(), 1);
        QTreeWidgetItem* misc = sound->child(0);
        QCOMPARE(misc->text(0), QStringLiteral("misc"));
        QVERIFY(root->isExpanded() && sound->isExpanded());
        // After opening, no node is selected and the root is listed. Neither file lies directly in
        // it, hence 0 in the directory but 2 in the file.
        QVERIFY(form.TVDirs->selectedItems().isEmpty());
        QCOMPARE(form.CurrentDir(), std::string());
        QCOMPARE(form.LVDir->Count(), 0);
        QCOMPARE(form.StatusPanel->text(), QStringLiteral("0 File(s) in directory (2 in file)"));

        // The root node shows the file's name but stands for the empty path. Below it NodePath
        // joins the names with backslashes.
        QCOMPARE(form.NodePath(root), std::string());
        QCOMPARE(form.NodePath(misc), std::string("sound\\misc"));
        // Making a node current is enough to list its directory; no click or command is needed.
        form.TVDirs->setCurrentItem(misc);
        QCOMPARE(form.CurrentDir(), std::string("sound\\misc"));
        QCOMPARE(Captions(*form.LVDir), QStringList{"x.wav"});
        QCOMPARE(form.StatusPanel->text(), QStringLiteral("1 File(s) in directory (2 in file)"));
        form.TVDirs->setCurrentItem(root);
        QCOMPARE(form.StatusPanel->text(), QStringLiteral("0 File(s) in directory (2 in file)"));

        // Another container with directories: the tree is rebuilt and stays.
        form.OpenContainer(Write("j.goo", {{"mat\\a.mat", "m"}}, ckGOO));
        QVERIFY(form.TreeShown());
        QCOMPARE(form.TVDirs->topLevelItem(0)->text(0), QStringLiteral("j.goo"));
        QCOMPARE(form.TVDirs->topLevelItem(0)->childCount(), 1);
        // And one without: tree and bar go.
        form.OpenContainer(Write("f.gob", {{"a", "1"}}, ckGOB));
        QVERIFY(!form.TreeShown());
        QVERIFY(form.PNResizeTVDirs->isHidden());
        // The tree is hidden for a flat container, yet it is rebuilt with the new root, so nothing
        // of the old one remains.
        QCOMPARE(form.TVDirs->topLevelItem(0)->text(0), QStringLiteral("f.gob"));
    }

    void DirectoryNamesKeepTheirBytes()
    {
        TQuiverForm form;
        // A lone E9 is not valid UTF-8, so the node shows the Windows-1252 letter. NodePath must
        // still return the byte E9: encoding the shown text as UTF-8 would give C3 A9, which is
        // not in the file.
        form.OpenContainer(Write("n.pak", {{"caf\xE9\\x.txt", "x"}}, ckPAK));
        QTreeWidgetItem* node = form.TVDirs->topLevelItem(0)->child(0);
        QCOMPARE(node->text(0), QStringLiteral("caf\u00E9"));
        QCOMPARE(form.NodePath(node), std::string("caf\xE9"));
        form.TVDirs->setCurrentItem(node);
        QCOMPARE(Captions(*form.LVDir), QStringList{"x.txt"});
    }

    // A failed open does not keep the container that was open before: the window ends up empty, as
    // a new one is. Only the recent list stays as it was.
    void AFailedOpenLeavesTheWindowAsItWas()
    {
        // Installed over the common FAnyDialogs so that this test can read the messages itself.
        TScriptedDialogs dialogs;
        TQuiverForm form;
        QString good = Write("good.gob", {{"a", "1"}, {"b", "2"}}, ckGOB);
        form.OpenContainer(good);
        QStringList recent = Settings.RecentList;
        QString missing = QString::fromStdString(FDir.File("missing.gob"));

        // The two paths fail in different ways: one file exists but is no container, the other
        // does not exist. The second open starts from a window that is already empty.
        for (const QString& bad : {NotAContainer(), missing}) {
            form.OpenContainer(bad);
            QVERIFY(!form.OpenedContainer());
            QCOMPARE(form.LVDir->Count(), 0);
            QCOMPARE(form.TVDirs->topLevelItemCount(), 0);
            // The title names nothing that the window no longer shows.
            QCOMPARE(form.windowTitle(), QStringLiteral("Quiver"));
            QCOMPARE(form.StatusPanel->text(), QString());
            QCOMPARE(Settings.RecentList, recent);
            // Nor does it offer commands on a container it no longer has.
            QVERIFY(!form.OpenFiles->isEnabled());
        }
        // One message for each failure, in the order of the opens.
        QCOMPARE(dialogs.Messages.size(), 2);
        QVERIFY(dialogs.Messages[0].contains(QStringLiteral("is not a container")));
        QVERIFY(dialogs.Messages[1].contains(QStringLiteral("not found")));

        // Refresh and a tree change do nothing without a container.
        form.Refresh1Click();
        QCOMPARE(dialogs.Messages.size(), 2);
    }

    void FirstArgumentOpensOnShow()
    {
        // The blanks in the directory and in the file name check that an argument is taken as one
        // path and not split. The directory is made first so that the file can be written into it.
        QDir(QString::fromStdString(FDir.Path().string())).mkdir(QStringLiteral("with blanks"));
        QString path = Write("with blanks/a b.lab", {{"x", ""}}, ckLAB);
        // Two paths are passed; the title and the recent list below show that only the first is
        // opened.
        TQuiverForm form(QStringList{path, Write("second.lab", {}, ckLAB)});
        // Called directly instead of showing the window, because the first argument is opened in
        // this handler and not in the constructor.
        form.FormShow();
        QCOMPARE(form.windowTitle(), QStringLiteral("Quiver - ") + path);
        QCOMPARE(Settings.RecentList, QStringList{path});

        TScriptedDialogs dialogs;
        // A bad argument leads to one message and an empty window, the same as a failed open from
        // the menu.
        TQuiverForm broken(QStringList{NotAContainer()});
        broken.FormShow();
        QCOMPARE(dialogs.Messages.size(), 1);
        QVERIFY(!broken.OpenedContainer());
    }

    void OpenContainerOffersTheContainerFiltersAndOpensTheChoice()
    {
        TScriptedDialogs dialogs;
        TQuiverForm form;
        // No answer is queued, so the scripted dialog counts as cancelled, but its request is
        // recorded.
        form.Openanothercontainer1->trigger();
        QCOMPARE(dialogs.FileDialogs.size(), std::size_t(1));
        // Refers into the recorded list, so it is used only before the second trigger below adds
        // another request.
        const TFileDialogRequest& request = dialogs.FileDialogs[0];
        QCOMPARE(request.Title, QStringLiteral("Open Container"));
        // The six kinds as users know the dialog; the kinds added since follow.
        QCOMPARE(request.Filter,
                 QStringLiteral("All Files(*.*)|*.*|All Container Files|*.lfd;*.gob;*.wad;*.lab; *.goo;*.pak|"
                                "Outlaws containers(*.lab)|*.lab|DF containers (*.gob;*.lfd)|*.gob;*.lfd|"
                                "JK containers (*.gob;*.goo)|*.gob;*.goo|Doom containers (*.wad)|*.wad|"
                                "Quake containers (*.pak)|*.pak|Half-Life containers (*.wad)|*.wad"));
        QCOMPARE(request.FilterIndex, 2);
        QCOMPARE(request.Mode, TFileDialogRequest::fmOpen);
        QVERIFY(!form.OpenedContainer());  // cancelled

        QString path = Write("chosen.wad", {{"E1M1", ""}}, ckWAD);
        // The next file dialog takes this answer as the user's choice.
        dialogs.FileAnswers.push_back({path});
        form.Openanothercontainer1->trigger();
        QVERIFY(form.OpenedContainer());
        QCOMPARE(form.windowTitle(), QStringLiteral("Quiver - ") + path);
    }

    // The list holds at most four paths, newest first, and the menu shows them in the same order.
    void RecentListRules()
    {
        TQuiverForm form;
        QVERIFY(!form.ReopenContainer->menuAction()->isEnabled());
        QStringList paths;
        for (const char* name : {"r1.gob", "r2.gob", "r3.gob", "r4.gob", "r5.gob"})
            paths << Write(name, {{"a", ""}}, ckGOB);
        // Four opens fill the list exactly. The last one opened, paths[3], comes first.
        for (int i = 0; i < 4; ++i)
            form.OpenContainer(paths[i]);
        QCOMPARE(Settings.RecentList, (QStringList{paths[3], paths[2], paths[1], paths[0]}));
        QVERIFY(form.ReopenContainer->menuAction()->isEnabled());
        QCOMPARE(ReopenPaths(form), Settings.RecentList);

        // A fifth pushes out the oldest.
        form.OpenContainer(paths[4]);
        QCOMPARE(Settings.RecentList, (QStringList{paths[4], paths[3], paths[2], paths[1]}));

        // The same path in other letter case replaces its entry and moves to the front.
        QString other = paths[2];
        other.replace(QStringLiteral("r3.gob"), QStringLiteral("R3.GOB"));
        form.AddToRecent(other);
        QCOMPARE(Settings.RecentList, (QStringList{other, paths[4], paths[3], paths[1]}));

        // Refresh counts as an open.
        form.OpenContainer(paths[1]);
        // Opened last, paths[3] is in front before the refresh and has to be there after it.
        form.OpenContainer(paths[3]);
        form.Refresh1Click();
        QCOMPARE(Settings.RecentList.first(), paths[3]);
    }

    void ReopenMenuSkipsEmptyPlacesAndOpensThePath()
    {
        QString path = Write("Tom & Jerry.gob", {{"a", ""}}, ckGOB);
        // Four places with one in use. An empty place gets no menu entry, so the menu has one
        // action.
        Settings.RecentList = QStringList{QString(), path, QString(), QString()};
        TQuiverForm form;
        QCOMPARE(form.ReopenContainer->actions().size(), 1);
        QAction* entry = form.ReopenContainer->actions().first();
        // "&" is shown as itself, not taken as a mnemonic.
        QCOMPARE(entry->text(), QString(path).replace(QStringLiteral("&"), QStringLiteral("&&")));
        entry->trigger();
        QVERIFY(form.OpenedContainer());
        QCOMPARE(form.windowTitle(), QStringLiteral("Quiver - ") + path);
        // Opening takes the path out of its second place and puts it in front. The three empty
        // places move behind it, and the list keeps its length of four.
        QCOMPARE(Settings.RecentList, (QStringList{path, QString(), QString(), QString()}));
        QCOMPARE(form.ReopenContainer->actions().size(), 1);
    }

    void RefreshShowsWhatChangedOnDisk()
    {
        TQuiverForm form;
        QString path = Write("live.pak", {{"a\\one", "1"}}, ckPAK);
        form.OpenContainer(path);
        // The listing stands in directory "a" when the file changes.
        form.TVDirs->setCurrentItem(form.TVDirs->topLevelItem(0)->child(0));
        QCOMPARE(form.LVDir->Count(), 1);
        form.LargeIcons->trigger();
        // The new contents have no directories at all, so the directory being shown no longer
        // exists.
        WriteFile(path.toStdString(), BuildKindContainer(ckPAK, {{"two", "22"}, {"three", "333"}}));
        form.Refresh1->trigger();
        QCOMPARE(Captions(*form.LVDir), (QStringList{"two", "three"}));
        // The window falls back to the root and lists the two new files, and the tree has nothing
        // left below its root.
        QCOMPARE(form.CurrentDir(), std::string());
        QCOMPARE(form.TVDirs->topLevelItem(0)->childCount(), 0);
        QCOMPARE(form.LVDir->ViewStyle(), TListView::vsIcon);
    }

    void SortCommandsAndColumnClicks()
    {
        TQuiverForm form;
        form.OpenContainer(
            Write("s.gob",
                  {{"b.bm", std::string(3000, 'x')}, {"readme", std::string(10, 'x')}, {"a.BM", std::string(200, 'x')}},
                  ckGOB));
        // The extension decides: "readme" has none and comes first, while .bm and .BM are equal
        // and keep their order.
        form.ByType1->trigger();
        QCOMPARE(Captions(*form.LVDir), (QStringList{"readme", "b.bm", "a.BM"}));
        // The Type column orders by what it says, not by the extension.
        form.LVDirColumnClick(2);
        QCOMPARE(Captions(*form.LVDir), (QStringList{"b.bm", "a.BM", "readme"}));
        // Column 1 is the size: 10, 200 and 3000 bytes.
        form.LVDirColumnClick(1);
        QCOMPARE(Captions(*form.LVDir), (QStringList{"readme", "a.BM", "b.bm"}));
        // Column 0 is the name, with the same result as the By Name command further down.
        form.LVDirColumnClick(0);
        QCOMPARE(Captions(*form.LVDir), (QStringList{"a.BM", "b.bm", "readme"}));
        form.BySize1->trigger();
        QCOMPARE(Captions(*form.LVDir), (QStringList{"readme", "a.BM", "b.bm"}));
        form.ByName1->trigger();
        QCOMPARE(Captions(*form.LVDir), (QStringList{"a.BM", "b.bm", "readme"}));

        form.SelectAll1->trigger();
        QCOMPARE(form.LVDir->SelectedRows().size(), std::size_t(3));
        form.InvertSelection1->trigger();
        QVERIFY(form.LVDir->SelectedRows().empty());
    }

    void SplitterKeepsTheTreeWithinLimits()
    {
        TQuiverForm form;
        // The splitter's limits depend on the window's width, so it is fixed before anything is
        // dragged.
        form.resize(600, 400);
        form.OpenContainer(Write("t.pak", {{"d\\a", ""}}, ckPAK));
        form.show();
        // The bar's place is measured below, which needs a window that has been laid out.
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        int barLeft = form.PNResizeTVDirs->mapTo(&form, QPoint(0, 0)).x();
        // The handler takes x relative to the bar, so a place in the window is converted with the
        // bar's left edge as measured at the start.
        auto dragTo = [&](int windowX, Qt::MouseButtons buttons = Qt::LeftButton) {
            form.PNResizeTVDirsMouseMove(buttons, windowX - barLeft, 1);
        };
        // The tree ends two pixels left of the place dragged to, half of the bar's width of 4: 43
        // gives 41, and 200 further down gives 198.
        dragTo(43);
        QCOMPARE(form.TreeWidth(), 41);
        dragTo(42);
        QCOMPARE(form.TreeWidth(), 41);
        // Moving over the bar with no button held must not resize anything.
        dragTo(200, Qt::NoButton);
        QCOMPARE(form.TreeWidth(), 41);
        // The bar has moved since barLeft was taken, so its place is measured again for this drag.
        form.PNResizeTVDirsMouseMove(Qt::LeftButton, 200 - form.PNResizeTVDirs->mapTo(&form, QPoint(0, 0)).x(), 1);
        QCOMPARE(form.TreeWidth(), 198);
        // Not within 40 pixels of the right edge.
        form.PNResizeTVDirsMouseMove(Qt::LeftButton,
                                     form.width() - 38 - form.PNResizeTVDirs->mapTo(&form, QPoint(0, 0)).x(), 1);
        QCOMPARE(form.TreeWidth(), 198);
        form.close();
    }

    // Each axis is judged on its own. A stored position counts if it is not negative and lies
    // below the screen's size less 40: on a screen 1920 wide, 1879 is taken and 1880 is not.
    void PlacementChecks_data()
    {
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        QTest::addColumn<int>("w");
        QTest::addColumn<int>("h");
        QTest::addColumn<bool>("xApplied");
        QTest::addColumn<bool>("yApplied");
        QRect screen = QGuiApplication::primaryScreen()->geometry();
        QTest::newRow("both on screen") << 10 << 20 << 500 << 300 << true << true;
        QTest::newRow("x at the limit") << screen.width() - 40 << 20 << 500 << 300 << false << true;
        QTest::newRow("x one below the limit") << screen.width() - 41 << 20 << 500 << 300 << true << true;
        QTest::newRow("y at the limit") << 10 << screen.height() - 40 << 500 << 300 << true << false;
        QTest::newRow("negative edges, as a maximised window leaves them") << -4 << -4 << 500 << 300 << false << false;
        QTest::newRow("zero") << 0 << 0 << 500 << 300 << true << true;
        // Only positions are refused. A size that is too large passes the check and is cut down
        // when the window is fitted.
        QTest::newRow("larger than the screen, as saved at another scale")
            << 100 << 50 << screen.width() * 2 << screen.height() * 3 << true << true;
    }

    void PlacementChecks()
    {
        QFETCH(int, x);
        QFETCH(int, y);
        QFETCH(int, w);
        QFETCH(int, h);
        QFETCH(bool, xApplied);
        QFETCH(bool, yApplied);
        // The window reads the stored placement in its constructor, so these are set first.
        Settings.WinPosX = x;
        Settings.WinPosY = y;
        Settings.WinPosW = w;
        Settings.WinPosH = h;
        TQuiverForm form;
        QRect placement = DefaultWindowPlacement();
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        // A stored placement is brought wholly onto the screen.
        QRect wanted(xApplied ? x : placement.x(), yApplied ? y : placement.y(), xApplied ? w : placement.width(),
                     yApplied ? h : placement.height());
        // Position and size of an axis stand or fall together: when x is refused, the default
        // width is used as well. The mixed rectangle is then fitted to the available area, which
        // excludes task bars.
        QRect fitted = FitInto(wanted, available);
        QVERIFY(available.contains(fitted));
        QCOMPARE(form.width(), fitted.width());
        QCOMPARE(form.height(), fitted.height());
        // An axis that fails keeps the default placement; with neither, the window
        // manager places the window.
        if (xApplied || yApplied) {
            QCOMPARE(form.pos().x(), fitted.x());
            QCOMPARE(form.pos().y(), fitted.y());
        }
    }

    // The frame is fitted, not only the window's own area: a title bar of 30 pixels and
    // borders of 4 stay on the screen with the status bar.
    void PlacementKeepsTheFrameOnScreen_data()
    {
        QTest::addColumn<QRect>("client");
        QTest::addColumn<QRect>("fitted");
        QTest::newRow("inside") << QRect(100, 100, 300, 200) << QRect(100, 100, 300, 200);
        // The lowest place for the client area is 600 less the bottom border of 4 less the height
        // of 200, which is 396.
        QTest::newRow("below the bottom edge") << QRect(100, 500, 300, 200) << QRect(100, 396, 300, 200);
        // The client area cannot start above 30, or the title bar would leave the screen.
        QTest::newRow("title bar above the top") << QRect(100, 10, 300, 200) << QRect(100, 30, 300, 200);
        // 800 less the right border of 4 less the width of 300 gives 496.
        QTest::newRow("past the right edge") << QRect(600, 100, 300, 200) << QRect(496, 100, 300, 200);
        // The height is cut to what the frame leaves: 600 - 30 - 4 = 566. The left border moves x
        // from 0 to 4.
        QTest::newRow("taller than the screen") << QRect(0, 0, 300, 900) << QRect(4, 30, 300, 566);
    }

    void PlacementKeepsTheFrameOnScreen()
    {
        QFETCH(QRect, client);
        QFETCH(QRect, fitted);
        const QRect available(0, 0, 800, 600);
        // The margins are left, top, right and bottom, so 30 is the title bar.
        const QMargins frame(4, 30, 4, 4);
        QCOMPARE(FitFrameInto(client, frame, available), fitted);
        // Adding the margins to the fitted client area gives the whole frame, which must lie
        // within the screen.
        QVERIFY(available.contains(FitFrameInto(client, frame, available) + frame));
    }

    // Un-maximising gives back the size the window had: that is what is kept, with the
    // maximised state beside it.
    void AMaximisedWindowKeepsItsNormalPlacement()
    {
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        // The offsets count from the available area, so the place is valid even where a task bar
        // takes the top or left edge.
        Settings.WinPosX = available.left() + 30;
        Settings.WinPosY = available.top() + 40;
        Settings.WinPosW = 500;
        Settings.WinPosH = 300;
        {
            TQuiverForm form;
            form.show();
            QVERIFY(QTest::qWaitForWindowExposed(&form));
            QCOMPARE(form.size(), QSize(500, 300));
            form.showMaximized();
            // The window system maximises in its own time. Waiting for the state and then for a
            // greater width makes sure the window really has its large size when it is closed.
            QTRY_VERIFY(form.isMaximized());
            QTRY_VERIFY(form.width() > 500);
            form.close();
        }
        QCOMPARE(Settings.WinPosMaxed, 1);
        // The large size was the current one at closing, yet the 500 by 300 from before is what
        // must be stored.
        QCOMPARE(Settings.WinPosW, 500);
        QCOMPARE(Settings.WinPosH, 300);
        QCOMPARE(Settings.WinPosX, available.left() + 30);
        QCOMPARE(Settings.WinPosY, available.top() + 40);
    }

    // File > New Window: another window with a container of its own; the recent list is
    // one for both.
    void NewWindowOpensAnotherContainerBesideTheFirst()
    {
        TScriptedDialogs dialogs;
        TQuiverForm form;
        ShowForm(form);
        const QString first = Write("first.gob", {{"a", "1"}}, ckGOB);
        const QString second = Write("second.pak", {{"d\\b", "2"}}, ckPAK);
        form.OpenContainer(first);
        // Windows that exist already are noted first, so that the new one can be picked out of the
        // list afterwards.
        const QList<TQuiverForm*> before = OtherForms(&form);
        // The shortcut is sent to the list view, which has to let the window's menu act on it.
        QTest::keyClick(form.LVDir->ReportView(), Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
        QList<TQuiverForm*> opened = OtherForms(&form);
        for (TQuiverForm* old : before)
            opened.removeAll(old);
        QCOMPARE(opened.size(), 1);
        // The new window belongs to itself and is deleted once closed. The guarded pointer turns
        // null then, which is how the test sees it.
        QPointer<TQuiverForm> other = opened.first();
        QTRY_VERIFY(other->isVisible());
        // It starts empty and does not take over the first window's container.
        QVERIFY(!other->OpenedContainer());
        QCOMPARE(other->windowTitle(), QStringLiteral("Quiver"));

        other->OpenContainer(second);
        QCOMPARE(other->OpenedContainer()->Path(), second.toStdString());
        QCOMPARE(form.OpenedContainer()->Path(), first.toStdString());
        QCOMPARE(form.LVDir->Count(), 1);
        // The second window's open also updates the first window's menu, with the newest path in
        // front.
        QCOMPARE(ReopenPaths(form), (QStringList{second, first}));
        QCOMPARE(ReopenPaths(*other), (QStringList{second, first}));
        other->close();
        // Deletion happens later, from the event loop, so it is awaited. The first window must
        // outlive it.
        QTRY_VERIFY(other.isNull());
        QVERIFY(form.isVisible());
    }

    // The stored width must be less than the window's width of 500 less 40. 459 is kept; 460 and
    // -1, the value for nothing stored, give the default of 105.
    void TreeWidthChecks_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("width");
        QTest::newRow("default") << -1 << 105;
        QTest::newRow("zero is allowed") << 0 << 0;
        QTest::newRow("one below the limit") << 459 << 459;
        QTest::newRow("at the limit") << 460 << 105;
    }

    void TreeWidthChecks()
    {
        QFETCH(int, stored);
        QFETCH(int, width);
        // A valid placement of known width is set, because the limit for the tree is worked out
        // from it.
        Settings.WinPosX = 0;
        Settings.WinPosY = 0;
        Settings.WinPosW = 500;
        Settings.WinPosH = 300;
        Settings.SizeBarPos = stored;
        TQuiverForm form;
        QCOMPARE(form.TreeWidth(), width);
    }

    void MaximisedComesBackMaximised()
    {
        Settings.WinPosMaxed = 1;
        TQuiverForm form;
        // The state is set while the window is being built, so it is there before the first show.
        QVERIFY(form.windowState() & Qt::WindowMaximized);
    }

    void HidingStoresThePlacement()
    {
        Settings.WinPosX = 30;
        Settings.WinPosY = 40;
        Settings.WinPosW = 520;
        Settings.WinPosH = 310;
        Settings.SizeBarPos = 77;
        TQuiverForm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // Clears the global copy while the window is open. Whatever is found after closing can
        // then only have come from the window itself.
        Settings = TSettings();
        form.close();
        QCOMPARE(Settings.WinPosX, 30);
        QCOMPARE(Settings.WinPosY, 40);
        QCOMPARE(Settings.WinPosW, 520);
        QCOMPARE(Settings.WinPosH, 310);
        QCOMPARE(Settings.WinPosMaxed, 0);
        // Stored although the tree was never shown.
        QCOMPARE(Settings.SizeBarPos, 77);
    }

    void AnErrorLeavingACommandIsShown()
    {
        TScriptedDialogs dialogs;
        TQuiverForm form;
        // RunCommand catches what a command throws and shows it in a message box. The text is
        // bytes, and E9 is decoded from Windows-1252 as names are.
        form.RunCommand([] { throw EQuiverError("Disk \xE9rror"); });
        QCOMPARE(dialogs.Boxes.size(), std::size_t(1));
        QCOMPARE(dialogs.Boxes[0].Text, QStringLiteral("Disk \u00E9rror"));
        QCOMPARE(dialogs.Boxes[0].Caption, QStringLiteral("Quiver"));
        // No command starts inside another.
        int runs = 0;
        // The inner call is dropped, not queued: the counter stands at 1 once the outer command
        // has returned.
        form.RunCommand([&] {
            ++runs;
            form.RunCommand([&] { ++runs; });
        });
        QCOMPARE(runs, 1);
    }

    void ClosingDeletesTheTemporaryFiles()
    {
        std::string file = FDir.File("shown-to-the-shell.txt");
        WriteFile(file, "x");
        {
            TQuiverForm form;
            // The second file never existed; removing it must not keep the window from closing.
            // The files go when the window is destroyed at the end of this block.
            form.TempFiles << QString::fromStdString(file) << QString::fromStdString(FDir.File("already-gone.txt"));
        }
        QVERIFY(!QFile::exists(QString::fromStdString(file)));
    }

    void ManyEntriesFillTheList()
    {
        TQuiverForm form;
        // A large listing must come through whole: every entry gets a row and the panel counts
        // them all.
        form.OpenContainer(Write("big.gob", ManyEntries(100000), ckGOB));
        QCOMPARE(form.LVDir->Count(), 100000);
        QCOMPARE(form.StatusPanel->text(), QStringLiteral("100000 File(s)"));
        // Nothing is selected at first, so inverting has to select all 100000 rows.
        form.InvertSelection1->trigger();
        QCOMPARE(form.LVDir->SelectedRows().size(), std::size_t(100000));
    }
};

// Main windows need a QApplication, and with it the screen that the placement tests measure.
QTEST_MAIN(QuiverFormTest)
#include "QuiverFormTest.moc"
