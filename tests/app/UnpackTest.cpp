// Unpacking and filling whole directories: Extract All, the tree's own commands and
// drops on its nodes, driven through the real widgets.

#include "AppFixture.h"
#include "AppTestSupport.h"
#include "GiveFiles.h"
#include "Quiver.h"
#include "Settings.h"
#include "TempDir.h"
#include "containers/ContainerKinds.h"
#include "containers/Opener.h"
#include "formats/FormatTestSupport.h"
#include "support/ContainerBytes.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QTreeWidget>
#include <QtTest>

#include <filesystem>

using namespace quiver;
using namespace quiver::test;

// Lets a deque of answers travel in a QVariant, as a test table's column has to. The macro belongs
// at global scope and ahead of the first addColumn or QFETCH that uses the type.
Q_DECLARE_METATYPE(std::deque<int>)

namespace {

using TEntries = std::vector<TNamedData>;
namespace fs = std::filesystem;

// Every file below dir with its bytes, by its path with "/" between components.
TEntries FilesBelow(const fs::path& dir)
{
    // Directories themselves are not listed, so a folder left empty does not show in the result.
    TEntries files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(dir))
        if (entry.is_regular_file())
            files.push_back({fs::relative(entry.path(), dir).generic_string(), ReadFile(entry.path().string())});
    // A directory is walked in no fixed order, and the expected lists are compared place by place.
    // The order is by bytes: "Sound/Amb/c.wav" precedes "Sound/a.wav", and "wind.wav" precedes
    // "wind~1.wav" because "." sorts before "~".
    std::sort(files.begin(), files.end(), [](const TNamedData& a, const TNamedData& b) { return a.Name < b.Name; });
    return files;
}

// Opens the tree's pop-up menu on a node as a right click does, and picks action there.
void TreeCommand(TQuiverForm& form, const QString& node, QAction* action)
{
    QTreeWidgetItem* item = Node(form, node);
    QVERIFY(item != nullptr);
    const QPoint at = form.TVDirs->visualItemRect(item).center();
    // Carries the position twice, within the viewport to find the node and on the screen to place
    // the menu.
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, form.TVDirs->viewport()->mapToGlobal(at));
    QApplication::sendEvent(form.TVDirs->viewport(), &event);
    QTRY_VERIFY(form.TVDirsPopup->isVisible());
    QVERIFY(action->isEnabled());
    // Clicks the action's own rectangle instead of calling trigger, so the action has to be
    // present in this menu.
    QTest::mouseClick(form.TVDirsPopup, Qt::LeftButton, Qt::NoModifier,
                      form.TVDirsPopup->actionGeometry(action).center());
}

// Drags data over the tree to a node and drops it there; whether the tree took it.
bool DropOnNode(TQuiverForm& form, const QString& node, const QMimeData* data)
{
    // Sends the events in the order of a real drag: enter, move, drop. When the enter is refused
    // the drag ends there, since a target that declined it gets no drop. A node that is not found
    // gives false as well.
    QTreeWidgetItem* item = Node(form, node);
    if (item == nullptr)
        return false;
    QWidget* viewport = form.TVDirs->viewport();
    const QPoint at = form.TVDirs->visualItemRect(item).center();
    QDragEnterEvent enter(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &enter);
    if (!enter.isAccepted())
        return false;
    QDragMoveEvent move(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
    QDropEvent drop(QPointF(at), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &drop);
    return drop.isAccepted();
}

// Puts target in place of the function that runs a drag, for as long as this object lives. A test
// can then handle the QDrag itself, with no pointer to move across the screen. The former runner
// returns with the destructor, even when a failed check leaves the test early.
class TScriptedDrag {
public:
    explicit TScriptedDrag(std::function<Qt::DropAction(QDrag&)> target)
        : FPrevious(TGiveFiles::SetDragRunner(std::move(target)))
    {
    }
    ~TScriptedDrag() { TGiveFiles::SetDragRunner(FPrevious); }
    // A copy would put the former runner back a second time, perhaps over one set since.
    TScriptedDrag(const TScriptedDrag&) = delete;
    TScriptedDrag& operator=(const TScriptedDrag&) = delete;

private:
    TGiveFiles::TDragRunner FPrevious;
};

// The names use backslashes, while the extracted paths use "/". Two entries share one name, which
// a container may hold but a folder may not. The bytes of e1m1.bsp begin with a zero, so the
// length 6 is given; without it the string would end before its first character.
const TEntries Nested = {
    {"readme.txt", "top"},
    {"maps\\e1m1.bsp", std::string("\0\1\2bsp", 6)},
    {"maps\\e1\\start.bsp", "start"},
    {"sound\\door.wav", "door"},
    {"sound\\ambience\\wind.wav", "wind"},
    {"sound\\ambience\\wind.wav", "second wind"},
};

}  // namespace

// Extracts into, and adds from, a directory made anew for each test, then compares the files on
// disk or the names in the container with the full expected list.
class UnpackTest : public QObject, private TWindowTestFiles {
    Q_OBJECT

private slots:
    void init()
    {
        Settings = TSettings();
        FDir = std::make_unique<TTempDir>();
        // The destination exists and is empty from the start, so a test can tell that nothing was
        // written by finding it still empty.
        fs::create_directory(FDir->Path() / "out");
    }
    void cleanup() { FDir.reset(); }

    void ExtractAllRecreatesTheTreeByteForByte()
    {
        TScriptedDialogs dialogs;
        TQuiverForm form;
        ShowForm(form, QSize(800, 500));
        form.OpenContainer(Q(Make(ckPAK, "n.pak", Nested)));
        // Wherever the list is, and whatever is selected, all of it.
        QTreeWidgetItem* node = Node(form, "ambience");
        // Moves the list down to one directory first; the command must still take the whole
        // container.
        QTest::mouseClick(form.TVDirs->viewport(), Qt::LeftButton, Qt::NoModifier,
                          form.TVDirs->visualItemRect(node).center());
        dialogs.FileAnswers.push_back({Q(Path("out"))});
        QTest::keyClick(form.LVDir->ReportView(), Qt::Key_E, Qt::ControlModifier | Qt::ShiftModifier);

        QCOMPARE(dialogs.FileDialogs.size(), std::size_t(1));
        QCOMPARE(dialogs.FileDialogs[0].Mode, TFileDialogRequest::fmDirectory);
        const TEntries expected = {
            {"maps/e1/start.bsp", "start"},
            {"maps/e1m1.bsp", std::string("\0\1\2bsp", 6)},
            {"readme.txt", "top"},
            // Entries that would land on one file are numbered apart.
            {"sound/ambience/wind.wav", "wind"},
            {"sound/ambience/wind~1.wav", "second wind"},
            {"sound/door.wav", "door"},
        };
        // Six entries give six files. The second wind.wav becomes wind~1.wav without a question,
        // because the file in its way came from this same extraction.
        QCOMPARE(FilesBelow(FDir->Path() / "out"), expected);
        QVERIFY(dialogs.Boxes.empty());
    }

    // The answers are used up in order, and asked is the number of boxes expected. The entries
    // come as door, readme, wind, and the first two are on disk beforehand.
    void ExtractAllAsksOnlyAboutFilesThatWereThere_data()
    {
        QTest::addColumn<std::deque<int>>("answers");
        QTest::addColumn<int>("asked");
        QTest::addColumn<QString>("door");
        QTest::addColumn<QString>("readme");
        QTest::addColumn<bool>("wind");
        QTest::newRow("yes, no") << std::deque<int>{idYes, idNo} << 2 << "door"
                                 << "old readme" << true;
        // One answer settles the remaining files too, so readme.txt is replaced without a second
        // box.
        QTest::newRow("yes to all") << std::deque<int>{idYesToAll} << 1 << "door"
                                    << "top" << true;
        // The refusal covers files that were there; wind.wav was not, so it is still written.
        QTest::newRow("no to all") << std::deque<int>{idNoToAll} << 1 << "old door"
                                   << "old readme" << true;
        // Cancel stops with what was written so far.
        QTest::newRow("cancel") << std::deque<int>{idCancel} << 1 << "old door"
                                << "old readme" << false;
    }

    void ExtractAllAsksOnlyAboutFilesThatWereThere()
    {
        QFETCH(std::deque<int>, answers);
        QFETCH(int, asked);
        QFETCH(QString, door);
        QFETCH(QString, readme);
        QFETCH(bool, wind);
        TScriptedDialogs dialogs;
        TQuiverForm form;
        form.OpenContainer(
            Q(Make(ckPAK, "n.pak", {{"sound\\door.wav", "door"}, {"readme.txt", "top"}, {"sound\\wind.wav", "wind"}})));
        // Two of the three files are laid out beforehand. The missing one comes last in the
        // container, so its absence after a Cancel shows that the extraction stopped at the first
        // question.
        fs::create_directory(FDir->Path() / "out" / "sound");
        WriteFile(Path("out/sound/door.wav"), "old door");
        WriteFile(Path("out/readme.txt"), "old readme");
        dialogs.FileAnswers.push_back({Q(Path("out"))});
        dialogs.BoxAnswers = answers;
        form.ExtractAll1->trigger();
        QCOMPARE(int(dialogs.Boxes.size()), asked);
        QCOMPARE(dialogs.Boxes[0].Text,
                 "File " + QDir::toNativeSeparators(Q(Path("out/sound/door.wav"))) + " already exists. Overwrite?");
        QCOMPARE(dialogs.Boxes[0].Flags, int(mbYesAllNoAllCancel));
        QCOMPARE(Q(ReadFile(Path("out/sound/door.wav"))), door);
        QCOMPARE(Q(ReadFile(Path("out/readme.txt"))), readme);
        QCOMPARE(fs::exists(Path("out/sound/wind.wav")), wind);
    }

    void ACancelledChoiceExtractsNothing()
    {
        TScriptedDialogs dialogs;
        TQuiverForm form;
        QVERIFY(!form.ExtractAll1->isEnabled());
        form.OpenContainer(Q(Make(ckPAK, "n.pak", Nested)));
        QVERIFY(form.ExtractAll1->isEnabled());
        // With no answer queued the folder dialog counts as cancelled. It must have been shown
        // once all the same, and the destination stays empty.
        form.ExtractAll1->trigger();
        QCOMPARE(dialogs.FileDialogs.size(), std::size_t(1));
        QVERIFY(fs::is_empty(FDir->Path() / "out"));
    }

    // The file managers' Extract To... (quiver --extract-to CONTAINER): the window asks
    // for a folder, extracts the whole container there as Extract All does, and goes;
    // a choice cancelled, or a file that is no container, closes it as well.
    void ExtractToExtractsEverythingAndCloses_data()
    {
        QTest::addColumn<bool>("chosen");
        QTest::addColumn<bool>("container");
        QTest::newRow("a folder chosen") << true << true;
        QTest::newRow("the choice cancelled") << false << true;
        QTest::newRow("no container") << true << false;
    }

    // The window gets its order as command line arguments and has to close by itself, whichever
    // way the extraction ends.
    void ExtractToExtractsEverythingAndCloses()
    {
        QFETCH(bool, chosen);
        QFETCH(bool, container);
        TScriptedDialogs dialogs;
        if (chosen)
            dialogs.FileAnswers.push_back({Q(Path("out"))});
        const std::string path = container ? Make(ckPAK, "n.pak", Nested) : Disk("notes.txt", "no container");
        TQuiverForm form({QStringLiteral("--extract-to"), Q(path)});
        form.show();
        // The window is shown first and goes later from the event loop, so the test waits for it
        // to vanish.
        QTRY_VERIFY(!form.isVisible());
        QVERIFY(!form.InCommand());
        // A file that is no container is refused before a folder is asked for: no file dialog, and
        // one message instead.
        QCOMPARE(dialogs.FileDialogs.size(), std::size_t(container ? 1 : 0));
        QCOMPARE(dialogs.Messages.size(), qsizetype(container ? 0 : 1));
        if (container)
            QCOMPARE(dialogs.FileDialogs[0].Mode, TFileDialogRequest::fmDirectory);
        // Comparing the numbers is enough here: both wind.wav entries get a file of their own, so
        // there are as many files as entries.
        if (chosen && container)
            QCOMPARE(FilesBelow(FDir->Path() / "out").size(), Nested.size());
        else
            QVERIFY(fs::is_empty(FDir->Path() / "out"));
    }

    void TheTreesMenuExtractsADirectoryWithEverythingBelowIt()
    {
        TScriptedDialogs dialogs;
        TQuiverForm form;
        ShowForm(form, QSize(800, 500));
        form.OpenContainer(Q(Make(ckPAK, "n.pak", Nested)));
        dialogs.FileAnswers.push_back({Q(Path("out"))});
        // The folder "sound" itself is created in the destination with what lies below it; maps
        // and readme.txt stay out.
        TreeCommand(form, "sound", form.ExtractDir1);
        QCOMPARE(dialogs.FileDialogs.size(), std::size_t(1));
        QCOMPARE(dialogs.FileDialogs[0].Mode, TFileDialogRequest::fmDirectory);
        const TEntries expected = {
            {"sound/ambience/wind.wav", "wind"},
            {"sound/ambience/wind~1.wav", "second wind"},
            {"sound/door.wav", "door"},
        };
        QCOMPARE(FilesBelow(FDir->Path() / "out"), expected);

        // A directory below another leaves its parents out.
        fs::remove_all(FDir->Path() / "out");
        // Emptied so that files of the first extraction neither count in the comparison nor raise
        // a question.
        fs::create_directory(FDir->Path() / "out");
        dialogs.FileAnswers.push_back({Q(Path("out"))});
        TreeCommand(form, "e1", form.ExtractDir1);
        // The entry is maps\e1\start.bsp, and extracting from e1 cuts "maps" off the front.
        QCOMPARE(FilesBelow(FDir->Path() / "out"), (TEntries{{"e1/start.bsp", "start"}}));
    }

    // The tree shows a directory once whatever the case its entries spell it in; its
    // extraction takes every entry the tree shows in it, into one folder.
    void TheTreesMenuExtractsEveryEntryTheTreeGroupsInADirectory()
    {
        TScriptedDialogs dialogs;
        TQuiverForm form;
        ShowForm(form, QSize(800, 500));
        // Laid out byte by byte: a writer would store names in one case per directory.
        WriteFile(Path("n.pak"), BuildPak({{"Sound/a.wav", "a"},
                                           {"sound/b.wav", "b"},
                                           {"SOUND/Amb/c.wav", "c"},
                                           {"sound/AMB/d.wav", "d"},
                                           {"sounds/e.wav", "e"}}));
        form.OpenContainer(Q(Path("n.pak")));
        dialogs.FileAnswers.push_back({Q(Path("out"))});
        // "Sound", "sound" and "SOUND" end up in one folder, spelled as in the first entry, and
        // "Amb" and "AMB" likewise. The directory "sounds" begins with the same letters but is a
        // different one, so e.wav must stay out.
        TreeCommand(form, "Sound", form.ExtractDir1);
        QCOMPARE(
            FilesBelow(FDir->Path() / "out"),
            (TEntries{{"Sound/Amb/c.wav", "c"}, {"Sound/Amb/d.wav", "d"}, {"Sound/a.wav", "a"}, {"Sound/b.wav", "b"}}));

        fs::remove_all(FDir->Path() / "out");
        fs::create_directory(FDir->Path() / "out");
        dialogs.FileAnswers.push_back({Q(Path("out"))});
        // The two entries reach this node through parents spelled "SOUND" and "sound"; both have
        // to come along.
        TreeCommand(form, "Amb", form.ExtractDir1);
        QCOMPARE(FilesBelow(FDir->Path() / "out"), (TEntries{{"Amb/c.wav", "c"}, {"Amb/d.wav", "d"}}));
        QVERIFY(dialogs.Boxes.empty());
    }

    void TheTreesMenuAddsIntoItsDirectory()
    {
        TScriptedDialogs dialogs;
        TQuiverForm form;
        ShowForm(form, QSize(800, 500));
        std::string path = Make(ckPAK, "n.pak", {{"sound\\ambience\\wind.wav", "w"}, {"maps\\e1m1.bsp", "m"}});
        form.OpenContainer(Q(path));
        // A model goes where the tree says, not to the directory its type has.
        dialogs.FileAnswers.push_back({Q(Disk("in/rain.wav", "rain")), Q(Disk("in/grunt.mdl", "grunt"))});
        TreeCommand(form, "ambience", form.AddFilesHere1);
        // New entries go behind the old ones, grunt.mdl ahead of rain.wav although they were
        // chosen the other way round.
        QCOMPARE(ContainerNames(path), (QStringList{"sound\\ambience\\wind.wav", "maps\\e1m1.bsp",
                                                    "sound\\ambience\\grunt.mdl", "sound\\ambience\\rain.wav"}));

        Disk("mod/cfg/a.cfg", "a");
        dialogs.FileAnswers.push_back({Q(Path("mod"))});
        // The chosen folder keeps its name below the node: mod/cfg/a.cfg added at maps becomes
        // maps\mod\cfg\a.cfg.
        TreeCommand(form, "maps", form.AddFolderHere1);
        QCOMPARE(dialogs.FileDialogs.back().Mode, TFileDialogRequest::fmDirectory);
        QVERIFY(ContainerNames(path).contains(QStringLiteral("maps\\mod\\cfg\\a.cfg")));
        QVERIFY(dialogs.Boxes.empty());
    }

    void AddFolderAddsAFolderUnderItsName()
    {
        TScriptedDialogs dialogs;
        TQuiverForm form;
        QVERIFY(!form.AddFolder1->isEnabled());
        std::string path = Make(ckPAK, "n.pak", {{"a.txt", "a"}});
        form.OpenContainer(Q(path));
        Disk("mod/progs/x.mdl", "x");
        dialogs.FileAnswers.push_back({Q(Path("mod"))});
        // From the main menu there is no node to put the folder under, so the names begin with the
        // folder's own: mod\progs\x.mdl.
        form.AddFolder1->trigger();
        QCOMPARE(dialogs.FileDialogs.back().Mode, TFileDialogRequest::fmDirectory);
        QCOMPARE(ContainerNames(path), (QStringList{"a.txt", "mod\\progs\\x.mdl"}));
    }

    void FilesDroppedOnANodeAreAddedThere()
    {
        TScriptedDialogs dialogs;
        TQuiverForm form;
        ShowForm(form, QSize(800, 500));
        std::string path = Make(ckPAK, "n.pak", {{"sound\\door.wav", "d"}, {"maps\\e1m1.bsp", "m"}});
        form.OpenContainer(Q(path));
        QMimeData mime;
        // A file URL is the form in which file managers hand over dragged files.
        mime.setUrls({QUrl::fromLocalFile(Q(Disk("in/bell.wav", "bell")))});
        QVERIFY(DropOnNode(form, "sound", &mime));
        // The drop may return before the file has been added, so the test waits for the name to
        // appear.
        QTRY_VERIFY(ContainerNames(path).contains(QStringLiteral("sound\\bell.wav")));
        QCOMPARE(ReadFile(path).find("bell") != std::string::npos, true);
        QVERIFY(dialogs.Boxes.empty());
    }

    void EntriesDraggedOntoANodeAreMovedThere()
    {
        TScriptedDialogs dialogs;
        TQuiverForm form;
        ShowForm(form, QSize(800, 500));
        std::string path = Make(ckPAK, "n.pak",
                                {{"a.wav", "a"}, {"b.wav", "b"}, {"c.txt", "c"}, {"sound\\door.wav", "d"}});
        form.OpenContainer(Q(path));
        form.LVDir->ReportView()->setFocus();
        // Typing a letter makes the view jump to the entry beginning with it, here a.wav;
        // Shift+Down then stretches the selection to b.wav.
        QTest::keyClicks(form.LVDir->ReportView(), "a");
        QTest::keyClick(form.LVDir->ReportView(), Qt::Key_Down, Qt::ShiftModifier);
        bool dropped = false;
        // The drop happens inside the runner, while the QDrag and its data still exist. The result
        // handed back is what a real target would report: a copy when it took the data, otherwise
        // nothing.
        TScriptedDrag drag([&](QDrag& running) {
            dropped = DropOnNode(form, "sound", running.mimeData());
            return dropped ? Qt::CopyAction : Qt::IgnoreAction;
        });
        // Starts the drag the way the list does on a mouse move, but inside a command and without
        // simulating the pointer.
        form.RunCommand([&] { form.LVDirMouseMove(); });
        QVERIFY(dropped);
        // A move within the container renames entries where they stand: a.wav and b.wav keep
        // places 1 and 2 and gain "sound\", and no second copy is added.
        QTRY_COMPARE(ContainerNames(path), (QStringList{"sound\\a.wav", "sound\\b.wav", "c.txt", "sound\\door.wav"}));
        // Nothing was copied out for the move.
        QVERIFY(QDir(TGiveFiles::Directory()).entryList(QDir::Files).isEmpty());
        QVERIFY(dialogs.Boxes.empty());
    }

    void TheTreeTakesNothingButFiles()
    {
        TScriptedDialogs dialogs;
        TQuiverForm form;
        ShowForm(form, QSize(800, 500));
        std::string path = Make(ckPAK, "n.pak", {{"sound\\door.wav", "d"}});
        form.OpenContainer(Q(path));
        QMimeData text;
        text.setText(QStringLiteral("not files"));
        // The node exists, so false means that the tree refused the plain text.
        QVERIFY(!DropOnNode(form, "sound", &text));
    }
};

QTEST_MAIN(UnpackTest)
#include "UnpackTest.moc"
