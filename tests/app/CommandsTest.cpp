// The window's commands on entries: extract, open, add (from the dialog and by drop),
// delete, new container, move and in-place rename, on real containers.

#include "AppFixture.h"
#include "AppTestSupport.h"
#include "MoveForm.h"
#include "Quiver.h"
#include "Settings.h"
#include "TempDir.h"
#include "WindowExtraction.h"
#include "containers/ContainerKinds.h"
#include "containers/Notices.h"
#include "containers/Opener.h"
#include "containers/Rebuild.h"
#include "formats/FormatTestSupport.h"
#include "support/ContainerBytes.h"
#include "support/TestSupport.h"

#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest>

#include <filesystem>

#include <sys/stat.h>

using namespace quiver;
using namespace quiver::test;

// Drives a TQuiverForm through its commands on real container files and checks both what the
// window shows and what lies on disk. A test builds a container in its own directory, queues
// answers in TScriptedDialogs, triggers an action or sends an event, then compares the recorded
// dialogs, the window's state and the entries read afresh from the file. The scripted dialogs and
// the recorded notices replace process-wide hooks while they live, so they are made before the
// form and outlast it. Answers must be queued before the command that asks for them, since the
// dialogs answer at once. These metatype declarations let data rows carry kinds and answer queues
// through QTest columns.
Q_DECLARE_METATYPE(quiver::ContainerKind)
Q_DECLARE_METATYPE(std::deque<int>)

namespace {

using TEntries = std::vector<TNamedData>;

// Goes through the model and not through the view, so it also gives rows scrolled out of sight and
// works on a form that was never shown. The order is that of the rows at this moment.
QStringList Captions(const TQuiverForm& form)
{
    QStringList captions;
    for (int row = 0; row < form.LVDir->Count(); ++row)
        captions << form.LVDir->Model()->index(row, 0).data().toString();
    return captions;
}

// Opens the file anew instead of asking the form, so a comparison tells what reached the disk and
// not what the window believes. The names stay raw bytes; tests that compare letters as shown
// convert them with Q.
std::vector<std::string> Names(const std::string& path)
{
    return EntryNames(*CreateContainer(path));
}

// Pairs the names with their data, read afresh as in Names. For tests that must show that the
// bytes stayed with their entry when others around it were removed or replaced.
TEntries Entries(const std::string& path)
{
    return ListedEntries(*CreateContainer(path));
}

// Keeps the texts of notices so a test can count them; the captions are dropped. Moves and
// in-place renames report a refused name through this sink and not through a message box, which is
// why those tests expect a notice and an empty list of boxes in the same row.
class TRecordedNotices final : public TNoticeSink {
public:
    TRecordedNotices() : FPrevious(SetNoticeSink(this)) {}
    ~TRecordedNotices() override { SetNoticeSink(FPrevious); }
    void ShowNotice(const std::string& text, const std::string&) override { Texts.push_back(text); }
    std::vector<std::string> Texts;

private:
    // Put back by the destructor, so sinks must end in the reverse order of their making. If A is
    // made, then B, and A ended first, B would later reinstall A, which is gone by then.
    TNoticeSink* FPrevious;
};

}  // namespace

// QTest runs the private slots as tests in the order declared. A slot ending in _data fills the
// table for the test of the same name, which then runs once per row, with init before and cleanup
// after each row. QObject has to stay the first base, because moc requires it; the files' base is
// private, so its helpers do not become part of the object's interface.
class CommandsTest : public QObject, private TWindowTestFiles {
    Q_OBJECT

private:
    // A WAD of one lump; no writer exists for the kind.
    std::string MakeWAD(const std::string& name)
    {
        std::string path = Path(name);
        // The offsets follow from the layout: signature, count and directory offset take 4 bytes
        // each, so the data starts at 12. "abcd" fills 12 to 15 and the directory starts at 16
        // with the lump's offset 12, its size 4 and its name in a field of 8. Changing the data's
        // length means changing both the directory offset and the lump size.
        WriteFile(path,
                  TByteBuilder().Str("PWAD").LE32(1).LE32(16).Str("abcd").LE32(12).LE32(4).Fixed("LUMP", 8).Text());
        return path;
    }

private slots:
    void init()
    {
        // Settings outlives a single test, so it goes back to its defaults here, before the test
        // makes its form. Otherwise an option changed in one test would decide the outcome of a
        // later one.
        Settings = TSettings();
        FDir = std::make_unique<TTempDir>();
    }
    // Runs after the test function has returned, also when a failed check made it return early.
    // The form is a local of the test, so it is gone before the directory that holds its
    // container.
    void cleanup() { FDir.reset(); }

    void WithoutASelectionTheCommandsSaySo_data()
    {
        // The column holds object names, which the test looks up with findChild. The menu and the
        // pop-up have actions of their own for the same command, so both are tried.
        QTest::addColumn<QString>("action");
        QTest::newRow("extract") << "Extractfiles";
        QTest::newRow("extract, pop-up") << "ExtractFiles1";
        QTest::newRow("delete") << "DeleteFiles";
        QTest::newRow("delete, pop-up") << "DeleteFiles1";
    }

    void WithoutASelectionTheCommandsSaySo()
    {
        QFETCH(QString, action);
        TScriptedDialogs dialogs;
        TQuiverForm form;
        std::string path = Make(ckGOB, "a.gob", {{"A.TXT", "a"}});
        // The bytes from before and the missing backup together show that no rebuild took place: a
        // delete that goes through leaves the old container under BackupName.
        std::string before = ReadFile(path);
        form.OpenContainer(Q(path));
        form.findChild<QAction*>(action)->trigger();
        QCOMPARE(dialogs.Boxes.size(), std::size_t(1));
        QCOMPARE(dialogs.Boxes[0].Text, QStringLiteral("Select some files first"));
        QCOMPARE(dialogs.Boxes[0].Caption, QStringLiteral("No, no, no!"));
        QCOMPARE(dialogs.Boxes[0].Flags, int(mbOK));
        QVERIFY(dialogs.FileDialogs.empty());
        QCOMPARE(ReadFile(path), before);
        QVERIFY(!std::filesystem::exists(BackupName(path)));
    }

    void ExtractAsksAboutTheFilesThatWereThere_data()
    {
        QTest::addColumn<std::deque<int>>("answers");
        QTest::addColumn<int>("asked");
        // What ONE.TXT to FIVE.TXT hold after; TWO, THREE and FOUR were there, "" is no file.
        QTest::addColumn<QStringList>("files");
        // Questions come in entry order for TWO, THREE and FOUR; ONE and FIVE find no file in
        // their way and raise none. Here No keeps "old two", Yes writes "3" over "old three" and
        // No keeps "old four".
        QTest::newRow("each answered") << std::deque<int>{idNo, idYes, idNo} << 3
                                       << QStringList{"1", "old two", "3", "old four", "5"};
        QTest::newRow("yes to all") << std::deque<int>{idYesToAll} << 1 << QStringList{"1", "2", "3", "4", "5"};
        // The difference between the last two rows is FIVE.TXT. "No to all" answers for the files
        // that exist, so FIVE, which was not there, is still written. Cancel ends the command at
        // THREE, so FIVE is not reached and must not exist.
        QTest::newRow("no, then no to all")
            << std::deque<int>{idYes, idNoToAll} << 2 << QStringList{"1", "2", "old three", "old four", "5"};
        QTest::newRow("cancel stops") << std::deque<int>{idYes, idCancel} << 2
                                      << QStringList{"1", "2", "old three", "old four", ""};
    }

    void ExtractAsksAboutTheFilesThatWereThere()
    {
        QFETCH(std::deque<int>, answers);
        QFETCH(int, asked);
        QFETCH(QStringList, files);
        TScriptedDialogs dialogs;
        TQuiverForm form;
        form.resize(600, 400);
        // The commands come from the keyboard in this test, so the window must be exposed and
        // active and the list must have the focus before Ctrl+A and Ctrl+E are sent.
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QApplication::setActiveWindow(&form);
        form.OpenContainer(
            Q(Make(ckGOB, "five.gob",
                   {{"ONE.TXT", "1"}, {"TWO.TXT", "2"}, {"THREE.TXT", "3"}, {"FOUR.TXT", "4"}, {"FIVE.TXT", "5"}})));
        std::filesystem::create_directory(FDir->Path() / "out");
        Disk("out/TWO.TXT", "old two");
        Disk("out/THREE.TXT", "old three");
        Disk("out/FOUR.TXT", "old four");
        form.LVDir->ReportView()->setFocus();
        QTest::keyClick(form.LVDir->ReportView(), Qt::Key_A, Qt::ControlModifier);
        // Whatever file name is typed, only its directory counts.
        dialogs.FileAnswers.push_back({Q(Path("out/typed.name"))});
        // With the queue used up, the scripted box answers No to this kind of question, so one
        // question too many would not hang the test. It is the comparison of the box count with
        // asked that catches it.
        dialogs.BoxAnswers = answers;
        QTest::keyClick(form.LVDir->ReportView(), Qt::Key_E, Qt::ControlModifier);

        QCOMPARE(dialogs.FileDialogs.size(), std::size_t(1));
        const TFileDialogRequest& request = dialogs.FileDialogs[0];
        QCOMPARE(request.Mode, TFileDialogRequest::fmSave);
        QCOMPARE(request.Title, QStringLiteral("Select Directory to save file(s)"));
        QCOMPARE(request.Filter, QStringLiteral("All Files|*.*"));
        QCOMPARE(request.FileName, QStringLiteral("ONE.TXT"));
        // The dialog must not ask about overwriting, because the name typed in it is not a file
        // that will be written. The window asks for itself, once it knows the real targets.
        QVERIFY(!request.OverwritePrompt);

        QCOMPARE(int(dialogs.Boxes.size()), asked);
        const QStringList existing{"TWO.TXT", "THREE.TXT", "FOUR.TXT"};
        for (int i = 0; i < asked; ++i) {
            QCOMPARE(dialogs.Boxes[std::size_t(i)].Text,
                     "File " + Q(Path("out/" + existing[i].toStdString())) + " already exists. Overwrite?");
            QCOMPARE(dialogs.Boxes[std::size_t(i)].Caption, QStringLiteral("Warning"));
            QCOMPARE(dialogs.Boxes[std::size_t(i)].Flags, int(mbYesAllNoAllCancel));
        }
        const QStringList names{"ONE.TXT", "TWO.TXT", "THREE.TXT", "FOUR.TXT", "FIVE.TXT"};
        for (int i = 0; i < names.size(); ++i) {
            std::string file = Path("out/" + names[i].toStdString());
            // An empty text can stand for "no file" here because none of the five entries is
            // empty. An entry without data would need another marker.
            if (files[i].isEmpty())
                QVERIFY(!std::filesystem::exists(file));
            else
                QCOMPARE(Q(ReadFile(file)), files[i]);
        }
        QVERIFY(!std::filesystem::exists(Path("out/typed.name")));
    }

    void ExtractCopiesWholeEntriesUnderTheNamesShown()
    {
        TScriptedDialogs dialogs;
        TQuiverForm form;
        // 65537 bytes is one more than 64 KiB, so a copy that kept its size in 16 bits or moved a
        // single block of 64 KiB would come out short and fail the comparison.
        std::string big = Pattern(65537, 3);
        // "caf\xE9" is the old code page's spelling; the file gets the letters the list shows.
        form.OpenContainer(
            Q(Make(ckPAK, "q.pak", {{"maps\\big.bsp", big}, {"maps\\empty", ""}, {"caf\xE9.txt", "c"}})));
        std::filesystem::create_directory(FDir->Path() / "out");
        // Selects what the list shows, which is the root's one file. The two entries below maps
        // are not part of this extraction and need their tree node made current first.
        form.SelectAll1Click();
        dialogs.FileAnswers.push_back({Q(Path("out/x"))});
        form.Extractfiles->trigger();
        QCOMPARE(ReadFile(Path("out/caf\xC3\xA9.txt")), std::string("c"));

        // The directory inside the container is not repeated on disk: maps\big.bsp is expected as
        // out/big.bsp, straight in the chosen directory.
        form.TVDirs->setCurrentItem(Node(form, QStringLiteral("maps")));
        form.SelectAll1Click();
        dialogs.FileAnswers.push_back({Q(Path("out/x"))});
        form.ExtractFiles1->trigger();
        QCOMPARE(ReadFile(Path("out/big.bsp")), big);
        // An entry without data must still produce a file, so its existence is checked apart from
        // its content.
        QVERIFY(std::filesystem::exists(Path("out/empty")));
        QCOMPARE(ReadFile(Path("out/empty")), std::string());
        QVERIFY(dialogs.Boxes.empty());
    }

    void SameNamedEntriesGetNumberedFiles()
    {
        TScriptedDialogs dialogs;
        TQuiverForm form;
        // Every map of a WAD has its own THINGS; a GOB can hold repeats as well.
        std::string path = Disk("maps.gob", BuildGob({{"THINGS", "map 1"}, {"LINEDEFS", "l"}, {"THINGS", "map 2"}}));
        form.OpenContainer(Q(path));
        std::filesystem::create_directory(FDir->Path() / "out");
        form.SelectAll1Click();
        dialogs.FileAnswers.push_back({Q(Path("out/THINGS"))});
        form.Extractfiles->trigger();
        // The second THINGS meets the file that the first one made a moment before, in the same
        // command. That must lead to a numbered name and not to the question about overwriting,
        // which is for files that were there already.
        QVERIFY(dialogs.Boxes.empty());
        QCOMPARE(ReadFile(Path("out/THINGS")), std::string("map 1"));
        QCOMPARE(ReadFile(Path("out/THINGS~1")), std::string("map 2"));
        QCOMPARE(ReadFile(Path("out/LINEDEFS")), std::string("l"));

        // Open numbers them alike, so the second copy does not replace the first.
        form.OpenFiles->trigger();
        QDir temp(OpenedDir());
        QStringList opened = dialogs.Opened;
        // The order in which the copies were opened is not the point here, so both sides are
        // compared sorted.
        opened.sort();
        QCOMPARE(opened,
                 (QStringList{temp.filePath(QStringLiteral("LINEDEFS")), temp.filePath(QStringLiteral("THINGS")),
                              temp.filePath(QStringLiteral("THINGS~1"))}));
        QCOMPARE(ReadFile(temp.filePath(QStringLiteral("THINGS~1")).toStdString()), std::string("map 2"));
        QVERIFY(dialogs.Boxes.empty());
        // The opened copies lie in OpenedDir, outside the test's own directory, so dropping FDir
        // does not take them away.
        for (const QString& copy : std::as_const(form.TempFiles))
            QFile::remove(copy);
    }

    void ExtractAndOpenRefuseNamesThatAreNoFileNames()
    {
        TScriptedDialogs dialogs;
        TQuiverForm form;
        std::string path = Path("hostile.gob");
        // Made with BuildGob and not with Make, so the kind's own writer has no say in the names.
        // Of the four, two lead out of a directory, one is empty and one is an ordinary file name.
        WriteFile(path, BuildGob({{"..", "dots"}, {"GOOD.TXT", "good"}, {"../../x", "escape"}, {"", "none"}}));
        form.OpenContainer(Q(path));
        QCOMPARE(form.LVDir->Count(), 4);
        // The target lies two levels down on purpose: deep/out/../../x is x directly in the test's
        // directory. Had it been written, the listing of PathsBelow would show it; with a
        // shallower target it would land outside the tree that is checked.
        std::filesystem::create_directories(FDir->Path() / "deep/out");
        form.SelectAll1Click();
        dialogs.FileAnswers.push_back({Q(Path("deep/out/x"))});
        form.Extractfiles->trigger();

        // The good entry is written, nothing lands anywhere else, and one warning names
        // each refused entry.
        QCOMPARE(ReadFile(Path("deep/out/GOOD.TXT")), std::string("good"));
        QCOMPARE(PathsBelow(FDir->Path()),
                 (std::vector<std::string>{"deep", "deep/out", "deep/out/GOOD.TXT", "hostile.gob"}));
        QCOMPARE(dialogs.Boxes.size(), std::size_t(1));
        QCOMPARE(dialogs.Boxes[0].Caption, QStringLiteral("Warning"));
        // One box serves the whole command, with a line per refused entry in container order. The
        // entry without a name cannot be quoted, so its line is recognised by the word "empty".
        QStringList lines = dialogs.Boxes[0].Text.split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 3);
        QVERIFY2(lines[0].startsWith(QStringLiteral("Refused to extract \"..\"")), qPrintable(lines[0]));
        QVERIFY2(lines[1].startsWith(QStringLiteral("Refused to extract \"../../x\"")), qPrintable(lines[1]));
        QVERIFY2(lines[2].contains(QStringLiteral("empty")), qPrintable(lines[2]));

        // Cleared so that the count below belongs to the open command alone. Open applies the same
        // refusals as extract and still hands the good entry to the desktop.
        dialogs.Boxes.clear();
        form.OpenFiles->trigger();
        QCOMPARE(dialogs.Opened, QStringList{QDir(OpenedDir()).filePath(QStringLiteral("GOOD.TXT"))});
        QCOMPARE(dialogs.Boxes.size(), std::size_t(1));
        QCOMPARE(dialogs.Boxes[0].Text.split(QLatin1Char('\n')).size(), 3);
    }

    void ExtractStopsWhereADirectoryHasTheEntrysName()
    {
        TScriptedDialogs dialogs;
        TQuiverForm form;
        form.OpenContainer(Q(Make(ckLAB, "o.lab", {{"a.txt", "a"}, {"b.txt", "b"}, {"c.txt", "c"}})));
        // A directory where b.txt should go makes the second of three entries fail. The first is
        // already written by then and stays; the third is not attempted.
        std::filesystem::create_directories(FDir->Path() / "out/b.txt");
        form.SelectAll1Click();
        dialogs.FileAnswers.push_back({Q(Path("out/a.txt"))});
        form.Extractfiles->trigger();
        // No question (no file is there); the failure ends the command with its report.
        QCOMPARE(dialogs.Boxes.size(), std::size_t(1));
        // The caption tells the two kinds of box apart: the question about overwriting is headed
        // "Warning", a command that failed is headed "Quiver".
        QCOMPARE(dialogs.Boxes[0].Caption, QStringLiteral("Quiver"));
        QVERIFY(dialogs.Boxes[0].Text.contains(QStringLiteral("b.txt")));
        QCOMPARE(ReadFile(Path("out/a.txt")), std::string("a"));
        QVERIFY(!std::filesystem::exists(Path("out/c.txt")));
    }

    void OpenCopiesIntoThePrivateDirectoryAndHandsEachToTheDesktop()
    {
        TScriptedDialogs dialogs;
        // Held by pointer so the test can destroy the form in the middle and then look for the
        // copies it should have removed.
        auto form = std::make_unique<TQuiverForm>();
        form->OpenContainer(Q(Make(ckGOB, "o.gob", {{"A.TXT", "first a"}, {"B.BM", "b"}, {"C.TXT", "c"}})));
        Select(*form, {"A.TXT", "B.BM"});
        emit form->LVDir->DblClick();
        // It runs once the view is done with the click.
        QVERIFY(dialogs.Opened.isEmpty());
        // The double click is emitted by hand and its command waits for the event loop, hence the
        // empty list just above. QTRY_COMPARE lets the loop run until both files have been handed
        // over.
        QTRY_COMPARE(dialogs.Opened.size(), 2);

        QString dir = OpenedDir();
        QCOMPARE(QFileInfo(TempDir()).absolutePath(), QFileInfo(QDir::tempPath()).absoluteFilePath());
        QCOMPARE(QFileInfo(dir).absolutePath(), TempDir());
        struct stat info {};
        QCOMPARE(::stat(QFile::encodeName(TempDir()).constData(), &info), 0);
        // Open to its owner and to nobody else. The mask drops the file type bits that st_mode
        // carries beside the permissions.
        QCOMPARE(info.st_mode & 0777, mode_t(0700));
        QStringList copies{QDir(dir).filePath(QStringLiteral("A.TXT")), QDir(dir).filePath(QStringLiteral("B.BM"))};
        QCOMPARE(dialogs.Opened, copies);
        QCOMPARE(form->TempFiles, copies);
        QCOMPARE(ReadFile(copies[0].toStdString()), std::string("first a"));
        QVERIFY(dialogs.Messages.isEmpty());

        // A second copy of a name replaces the first and is listed again; a desktop
        // without a program for the file is reported and the next entry still opened.
        form->OpenContainer(Q(Make(ckGOB, "p.gob", {{"A.TXT", "second a"}, {"D.TXT", "d"}})));
        dialogs.ShellStarts = false;
        form->SelectAll1Click();
        form->OpenFiles1->trigger();
        QCOMPARE(ReadFile(copies[0].toStdString()), std::string("second a"));
        // The list grows with each copy made, not with each distinct path: A and B from the first
        // open, then A and D. So index 2 holds the same path as index 0, and whoever goes through
        // the list must expect repeats.
        QCOMPARE(form->TempFiles.size(), 4);
        QCOMPARE(form->TempFiles[2], copies[0]);
        QCOMPARE(dialogs.Messages,
                 (QStringList{"Couldn't open file " + copies[0] +
                                  " There is no application associated with the given filename extension.",
                              "Couldn't open file " + QDir(dir).filePath(QStringLiteral("D.TXT")) +
                                  " There is no application associated with the given filename extension."}));

        // The destructor of the form removes the copies, including A.TXT, which is listed twice.
        form.reset();
        for (const QString& copy : copies)
            QVERIFY(!QFile::exists(copy));
    }

    void OpenNeverWritesThroughALink()
    {
        TScriptedDialogs dialogs;
        TQuiverForm form;
        form.OpenContainer(Q(Make(ckGOB, "o.gob", {{"LINK.TXT", "payload"}})));
        std::string outside = Disk("outside.txt", "keep");
        // The link is placed exactly where Open would put its copy and points to a file outside
        // that directory. Writing to the path without a check would replace "keep" with "payload".
        // The call also relies on OpenedDir naming a directory that exists.
        std::filesystem::create_symlink(outside, QDir(OpenedDir()).filePath(QStringLiteral("LINK.TXT")).toStdString());
        form.SelectAll1Click();
        form.OpenFiles->trigger();
        QCOMPARE(ReadFile(outside), std::string("keep"));
        // The refused copy is not listed, so the form will not clean up that path, and the test
        // removes the link itself at the end. QFile::remove takes away the link and leaves its
        // target alone.
        QVERIFY(form.TempFiles.isEmpty());
        QVERIFY(dialogs.Opened.isEmpty());
        QCOMPARE(dialogs.Boxes.size(), std::size_t(1));
        QVERIFY2(dialogs.Boxes[0].Text.contains(QStringLiteral("symbolic link")), qPrintable(dialogs.Boxes[0].Text));
        QFile::remove(QDir(OpenedDir()).filePath(QStringLiteral("LINK.TXT")));
    }

    void ShellErrorTexts_data()
    {
        QTest::addColumn<uint>("code");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << 0u << QString();
        QTest::newRow("2") << 2u << "The specified file was not found.";
        // The same text ends the message shown when the desktop has no program for an opened file.
        QTest::newRow("31") << 31u << "There is no application associated with the given filename extension.";
        QTest::newRow("32") << 32u << "The specified dynamic-link library was not found.";
        // Neighbours of the known codes: 1 lies between 0 and 2, and 33 follows 32. Neither has a
        // text of its own, so both must fall through to the general one.
        QTest::newRow("1") << 1u << "Unknown error";
        QTest::newRow("33") << 33u << "Unknown error";
    }

    void ShellErrorTexts()
    {
        QFETCH(uint, code);
        QFETCH(QString, text);
        QCOMPARE(ShellErrorText(code), text);
    }

    void AddPutsFilesWhereTheKindWantsThem_data()
    {
        QTest::addColumn<ContainerKind>("kind");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("expected");
        // Kept entries stay in place and the added ones follow, ordered by the name they are
        // stored under and not by the order of picking. The readme is picked first, yet GRUNT.MDL
        // and progs\GRUNT.MDL come before README.TXT, while sound\GRUNT.WAV comes after it.
        QTest::newRow("GOB") << ckGOB << "dark.gob" << QStringList{"KEEP.TXT", "GRUNT.MDL", "README.TXT"};
        QTest::newRow("LAB") << ckLAB << "olgeo.lab" << QStringList{"KEEP.TXT", "GRUNT.MDL", "README.TXT"};
        QTest::newRow("PAK") << ckPAK << "pak0.pak" << QStringList{"KEEP.TXT", "progs\\GRUNT.MDL", "README.TXT"};
        QTest::newRow("JK GOB") << ckGOB2 << "res.gob" << QStringList{"KEEP.TXT", "README.TXT", "sound\\GRUNT.WAV"};
        QTest::newRow("GOO") << ckGOO << "jk.goo" << QStringList{"KEEP.TXT", "README.TXT", "sound\\GRUNT.WAV"};
    }

    void AddPutsFilesWhereTheKindWantsThem()
    {
        QFETCH(ContainerKind, kind);
        QFETCH(QString, file);
        QFETCH(QStringList, expected);
        TScriptedDialogs dialogs;
        TQuiverForm form;
        std::string path = Make(kind, file.toStdString(), {{"KEEP.TXT", "keep"}, {"README.TXT", "old"}});
        std::string before = ReadFile(path);
        form.OpenContainer(Q(path));
        // The directory follows from the file's extension and the kind: a PAK puts .MDL below
        // progs, the two JK kinds put .WAV below sound. GOB and LAB get the .MDL as well and must
        // store it without a directory.
        std::string sound = (kind == ckGOB2 || kind == ckGOO) ? "GRUNT.WAV" : "GRUNT.MDL";
        // The new readme replaces the old one, which leaves its place for the end.
        dialogs.FileAnswers.push_back({Q(Disk("in/readme.txt", "new")), Q(Disk("in/" + sound, "grunt"))});
        form.AddFiles->trigger();

        QCOMPARE(dialogs.FileDialogs.size(), std::size_t(1));
        const TFileDialogRequest& request = dialogs.FileDialogs[0];
        QCOMPARE(request.Mode, TFileDialogRequest::fmOpenMany);
        QCOMPARE(request.Title, QStringLiteral("Add Files to Container"));
        QCOMPARE(request.Filter, QStringLiteral("All Files(*.*)|*.*"));
        QCOMPARE(request.FilterIndex, 2);
        QVERIFY(dialogs.Boxes.empty());

        // Kinds differ in the letter case they store; the places and the order count here.
        QStringList names;
        for (const std::string& name : Names(path))
            names << Q(name);
        QCOMPARE(names.join(QLatin1Char('|')).toUpper(), expected.join(QLatin1Char('|')).toUpper());
        for (const TNamedData& entry : Entries(path))
            if (Q(entry.Name).endsWith(QStringLiteral("README.TXT"), Qt::CaseInsensitive))
                QCOMPARE(entry.Data, std::string("new"));
        QCOMPARE(ReadFile(BackupName(path)), before);
        // Reopened: the view shows the new listing from the root.
        QVERIFY(form.OpenedContainer());
        // Two entries before and two files added make three and not four, because readme.txt took
        // the place of README.TXT although the letter case differs.
        QCOMPARE(form.OpenedContainer()->Files().Count(), std::size_t(3));
        QCOMPARE(form.windowTitle(), "Quiver - " + Q(path));
    }

    void AddAfterAFailedOpenIsNotOffered()
    {
        TScriptedDialogs dialogs;
        TQuiverForm form;
        ShowForm(form);
        // A good container is opened first so that the failed open has something to undo: adding
        // was possible and must be switched off again, and the earlier container must not remain
        // open behind the failure.
        form.OpenContainer(Q(Make(ckGOB, "good.gob", {})));
        form.OpenContainer(Q(Disk("not-a-container.txt", "text")));
        QCOMPARE(dialogs.Messages.size(), 1);
        QVERIFY(!form.AddFiles->isEnabled());
        // Neither the key nor the pop-up's entry asks for files to add to nothing.
        dialogs.FileAnswers.push_back({Q(Disk("in/a.txt", "a"))});
        QTest::keyClick(form.LVDir->ReportView(), Qt::Key_Insert);
        form.AddFiles1->trigger();
        QCOMPARE(dialogs.FileDialogs.size(), std::size_t(0));
        QCOMPARE(dialogs.Boxes.size(), std::size_t(0));
        QVERIFY(!form.OpenedContainer());
    }

    void DroppedFilesFollowTheContainerRule_data()
    {
        QTest::addColumn<bool>("open");  // a container is open when the files come
        QTest::addColumn<QStringList>("dropped");
        QTest::addColumn<int>("answer");  // to the question, if one is asked
        QTest::addColumn<bool>("asked");
        QTest::addColumn<QString>("shown");  // the container the window shows after
        QTest::addColumn<QStringList>("added");
        // The question comes up in a single case, one container dropped while another is open. An
        // answer of 0 in the rows that ask nothing is a filler and is not queued.
        QTest::newRow("one container, none open")
            << false << QStringList{"other.gob"} << 0 << false << "other.gob" << QStringList{};
        QTest::newRow("one container, open it")
            << true << QStringList{"other.gob"} << int(idYes) << true << "other.gob" << QStringList{};
        QTest::newRow("one container, add it")
            << true << QStringList{"other.gob"} << int(idNo) << true << "main.pak" << QStringList{"other.gob"};
        QTest::newRow("two containers are added") << true << QStringList{"other.gob", "third.lab"} << 0 << false
                                                  << "main.pak" << QStringList{"other.gob", "third.lab"};
        QTest::newRow("two containers, none open")
            << false << QStringList{"other.gob", "third.lab"} << 0 << false << "" << QStringList{};
        QTest::newRow("a file, none open") << false << QStringList{"plain.txt"} << 0 << false << "" << QStringList{};
        // The dropped directory's own name becomes the first part of the entry names, so
        // mymod/cog/door.cog is stored as mymod\cog\door.cog.
        QTest::newRow("a directory is no container") << true << QStringList{"mymod"} << 0 << false << "main.pak"
                                                     << QStringList{"mymod\\cog\\door.cog", "mymod\\top.txt"};
        QTest::newRow("a directory, none open") << false << QStringList{"mymod"} << 0 << false << "" << QStringList{};
    }

    void DroppedFilesFollowTheContainerRule()
    {
        QFETCH(bool, open);
        QFETCH(QStringList, dropped);
        QFETCH(int, answer);
        QFETCH(bool, asked);
        QFETCH(QString, shown);
        QFETCH(QStringList, added);
        TScriptedDialogs dialogs;
        TQuiverForm form;
        std::string main = Make(ckPAK, "main.pak", {{"keep.txt", "k"}});
        Make(ckGOB, "other.gob", {{"X", "x"}});
        Make(ckLAB, "third.lab", {});
        Disk("plain.txt", "plain");
        Disk("mymod/top.txt", "top");
        Disk("mymod/cog/door.cog", "door");
        if (open)
            form.OpenContainer(Q(main));
        // Queued just for the rows that expect a question. Should the window ask in another row,
        // the scripted box answers No and the check for empty boxes fails.
        if (asked)
            dialogs.BoxAnswers.push_back(answer);
        QStringList paths;
        for (const QString& name : dropped)
            paths << Q(Path(name.toStdString()));
        form.RunCommand([&] { form.AddDroppedFiles(paths); });

        if (asked) {
            QCOMPARE(dialogs.Boxes.size(), std::size_t(1));
            QCOMPARE(dialogs.Boxes[0].Text,
                     "The file " + paths[0] + " is a container. Would you like to open it rather then add it?");
            QCOMPARE(dialogs.Boxes[0].Caption, QStringLiteral("Question"));
            QCOMPARE(dialogs.Boxes[0].Flags, int(mbYesNo));
        } else {
            QVERIFY(dialogs.Boxes.empty());
        }
        QVERIFY(dialogs.Messages.isEmpty());
        if (shown.isEmpty()) {
            QVERIFY(!form.OpenedContainer());
        } else {
            QVERIFY(form.OpenedContainer());
            QCOMPARE(form.windowTitle(), "Quiver - " + Q(Path(shown.toStdString())));
        }
        // main.pak is read back in every row, also where it was not opened or was left for another
        // container. With nothing in added this shows that it still holds keep.txt and no more.
        QStringList names;
        for (const std::string& name : Names(main))
            names << Q(name);
        QCOMPARE(names, QStringList{"keep.txt"} + added);
    }

    void ADropFromAFileManagerIsTakenAsACopy()
    {
        TScriptedDialogs dialogs;
        TQuiverForm form;
        std::string path = Make(ckGOB, "d.gob", {});
        form.OpenContainer(Q(path));
        QMimeData mime;
        mime.setUrls(
            {QUrl::fromLocalFile(Q(Disk("in/ONE.TXT", "1"))), QUrl::fromLocalFile(Q(Disk("in/TWO.TXT", "2")))});

        // Shift asks the source for a move; the files must stay where they are all the same.
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::ShiftModifier);
        // Guards the test's premise: with Shift down the event really proposes a move, so the copy
        // seen afterwards is the window's decision and not the default.
        QCOMPARE(enter.proposedAction(), Qt::MoveAction);
        QApplication::sendEvent(&form, &enter);
        QVERIFY(enter.isAccepted());
        // The source learns from this action what became of its files. One that is told "move" may
        // delete its originals, so the window has to answer both the enter and the drop with a
        // copy.
        QCOMPARE(enter.dropAction(), Qt::CopyAction);
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::ShiftModifier);
        QApplication::sendEvent(&form, &drop);
        QVERIFY(drop.isAccepted());
        QCOMPARE(drop.dropAction(), Qt::CopyAction);

        // The files are added after the drop event has been answered, so the test waits. Names
        // opens the container again on each try and sees the rebuilt file as soon as it is in
        // place.
        QTRY_COMPARE(Names(path), (std::vector<std::string>{"ONE.TXT", "TWO.TXT"}));
        QCOMPARE(Captions(form), (QStringList{"ONE.TXT", "TWO.TXT"}));
        QVERIFY(QFile::exists(Q(Path("in/ONE.TXT"))));

        // Text without files is refused at the door.
        QMimeData text;
        text.setText(QStringLiteral("hello"));
        QDragEnterEvent refused(QPoint(5, 5), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&form, &refused);
        QVERIFY(!refused.isAccepted());
    }

    void DeleteRebuildsWithoutTheSelectedEntries()
    {
        TScriptedDialogs dialogs;
        TQuiverForm form;
        std::string path = Make(ckPAK, "d.pak", {{"a.txt", "a"}, {"maps\\m.bsp", "m"}, {"b.txt", "b"}, {"c.txt", "c"}});
        std::string before = ReadFile(path);
        form.OpenContainer(Q(path));
        Select(form, {"a.txt", "c.txt"});
        form.DeleteFiles->trigger();
        QVERIFY(dialogs.Boxes.empty());
        // The entries that remain keep their order and their data. Of the two, b.txt is in the
        // root and m.bsp below maps, which is what the status text counts as 1 in the directory
        // and 2 in the file.
        QCOMPARE(Entries(path), (TEntries{{"maps\\m.bsp", "m"}, {"b.txt", "b"}}));
        QCOMPARE(ReadFile(BackupName(path)), before);
        QCOMPARE(Captions(form), QStringList{"b.txt"});
        QCOMPARE(form.StatusPanel->text(), QStringLiteral("1 File(s) in directory (2 in file)"));

        // Selecting everything covers the directory on show, so emptying the container takes two
        // deletes, one in the root and one in maps. A container without entries must remain a file
        // that can be opened, as the last check does.
        form.SelectAll1Click();
        form.DeleteFiles1->trigger();
        form.TVDirs->setCurrentItem(Node(form, QStringLiteral("maps")));
        form.SelectAll1Click();
        form.DeleteFiles1->trigger();
        QCOMPARE(form.OpenedContainer()->Files().Count(), std::size_t(0));
        QCOMPARE(Names(path), std::vector<std::string>{});
    }

    void AWadTakesAddsAtTheEndUnderLumpNamesAndDeletes()
    {
        TScriptedDialogs dialogs;
        TQuiverForm form;
        std::string path = MakeWAD("doom.wad");
        form.OpenContainer(Q(path));
        // Moving needs directories in the names and is off for a WAD, but the list stays editable:
        // the two abilities are separate and one must not be derived from the other.
        QVERIFY(!form.MoveFiles->isEnabled());
        QVERIFY(!form.LVDir->ReadOnly());

        // A lump of the same name is no reason to replace one: the second NEW is its own.
        dialogs.FileAnswers.push_back({Q(Disk("in/new.txt", "new"))});
        form.AddFiles->trigger();
        QCOMPARE(Captions(form), (QStringList{"LUMP", "NEW"}));
        // Dropping the directory adds the same new.txt again. Neither the directory nor the
        // extension survives in a lump name, so in/new.txt becomes NEW, as it did from the dialog.
        form.RunCommand([&] { form.AddDroppedFiles({Q(Path("in"))}); });
        QCOMPARE(Captions(form), (QStringList{"LUMP", "NEW", "NEW"}));
        QVERIFY(dialogs.Boxes.empty());
        QCOMPARE(Names(path), (std::vector<std::string>{"LUMP", "NEW", "NEW"}));

        // Two of the three selected rows bear the same name. The delete has to remove both, so it
        // cannot stop at the first entry that matches a name.
        form.SelectAll1Click();
        form.DeleteFiles->trigger();
        QCOMPARE(Names(path), std::vector<std::string>{});
        QVERIFY(dialogs.Boxes.empty());
    }

    void AFailedRebuildLeavesTheContainerOpenAndUnchanged()
    {
        TScriptedDialogs dialogs;
        TQuiverForm form;
        std::string path = Make(ckGOB, "f.gob", {{"A.TXT", "a"}, {"B.TXT", "b"}});
        std::string before = ReadFile(path);
        form.OpenContainer(Q(path));
        // Selected before the add so the checks after the failure can tell whether the window was
        // left as it was: row 1 must still be selected. The delete further down uses this same
        // selection.
        Select(form, {"B.TXT"});

        // A file to add that is gone by the time it is read.
        dialogs.FileAnswers.push_back({Q(Path("vanished.txt"))});
        form.AddFiles->trigger();
        QCOMPARE(dialogs.Boxes.size(), std::size_t(1));
        QCOMPARE(dialogs.Boxes[0].Caption, QStringLiteral("Quiver"));
        QVERIFY2(dialogs.Boxes[0].Text.contains(QStringLiteral("was not changed")), qPrintable(dialogs.Boxes[0].Text));
        QCOMPARE(ReadFile(path), before);
        QVERIFY(!std::filesystem::exists(BackupName(path)));
        // One directory entry means the container alone: the failed rebuild left neither a backup
        // nor a half-written file beside it.
        QCOMPARE(std::distance(std::filesystem::directory_iterator(FDir->Path()), {}), 1);
        QVERIFY(form.OpenedContainer());
        QCOMPARE(Captions(form), (QStringList{"A.TXT", "B.TXT"}));
        QVERIFY(form.LVDir->IsSelected(1));

        // The file changed behind the window's back: the delete refuses to guess.
        std::string changed = BuildGob({{"Z.TXT", "zz"}});
        // Overwritten while the form holds the listing from before. The selected B.TXT no longer
        // exists in the file, so a rebuild from the old offsets would copy the wrong bytes.
        WriteFile(path, changed);
        form.DeleteFiles->trigger();
        QCOMPARE(dialogs.Boxes.size(), std::size_t(2));
        QVERIFY2(dialogs.Boxes[1].Text.contains(QStringLiteral("File has be changed! reload.")),
                 qPrintable(dialogs.Boxes[1].Text));
        QCOMPARE(ReadFile(path), changed);
        QVERIFY(!std::filesystem::exists(BackupName(path)));
    }

    void NewContainerWritesTheChosenKind_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("ext");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<ContainerKind>("kind");
        QTest::newRow("LAB") << "LAB1"
                             << "lab"
                             << "LAB files|*.lab" << ckLAB;
        QTest::newRow("GOB") << "GOB1"
                             << "gob"
                             << "GOB files|*.gob" << ckGOB;
        QTest::newRow("GOO") << "GOO1"
                             << "goo"
                             << "GOO files|*.goo" << ckGOO;
        // Shares its extension with the plain GOB row, as the three WAD rows share theirs, so the
        // file name cannot tell which kind was meant. The action decides it.
        QTest::newRow("JK GOB") << "JKGOB1"
                                << "gob"
                                << "JK GOB files|*.gob" << ckGOB2;
        QTest::newRow("LFD") << "LFD1"
                             << "lfd"
                             << "LFD files|*.lfd" << ckLFD;
        QTest::newRow("PAK") << "PAK1"
                             << "pak"
                             << "Quake PAK files|*.pak" << ckPAK;
        QTest::newRow("WAD") << "WAD1"
                             << "wad"
                             << "WAD files|*.wad" << ckWAD;
        QTest::newRow("WAD2") << "WAD21"
                              << "wad"
                              << "Quake WAD files|*.wad" << ckWAD2;
        QTest::newRow("WAD3") << "WAD31"
                              << "wad"
                              << "Half-Life WAD files|*.wad" << ckWAD3;
    }

    void NewContainerWritesTheChosenKind()
    {
        QFETCH(QString, action);
        QFETCH(QString, ext);
        QFETCH(QString, filter);
        QFETCH(ContainerKind, kind);
        TScriptedDialogs dialogs;
        TQuiverForm form;
        // No answer is queued yet, so the scripted dialog returns an empty list, which is a
        // cancel. Nothing may be opened or created by it, but the request is recorded and can be
        // examined.
        form.findChild<QAction*>(action)->trigger();  // cancelled
        QVERIFY(!form.OpenedContainer());
        QCOMPARE(dialogs.FileDialogs.size(), std::size_t(1));
        // Refers into the vector of recorded dialogs, which may move when the next dialog is
        // added. These comparisons therefore have to come before the action is triggered again.
        const TFileDialogRequest& request = dialogs.FileDialogs[0];
        QCOMPARE(request.Mode, TFileDialogRequest::fmSave);
        QCOMPARE(request.Title, QStringLiteral("Create new Container"));
        QCOMPARE(request.DefaultExt, ext);
        QCOMPARE(request.FileName, "Untitled." + ext);
        QCOMPARE(request.Filter, filter);
        QVERIFY(request.OverwritePrompt);

        // Over an existing file, which the dialog has already asked about.
        std::string path = Disk("new." + ext.toStdString(), "something that was here before");
        dialogs.FileAnswers.push_back({Q(path)});
        form.findChild<QAction*>(action)->trigger();
        // The kind is judged from the file that was written. new.gob is the path in both GOB rows,
        // so the content must make the difference. The old text there must be gone as well, or the
        // file would not be recognised.
        QCOMPARE(GetContainerType(path), kind);
        QVERIFY(form.OpenedContainer());
        QCOMPARE(form.OpenedContainer()->Files().Count(), std::size_t(0));
        QCOMPARE(form.windowTitle(), "Quiver - " + Q(path));
        QVERIFY(dialogs.Boxes.empty() && dialogs.Messages.isEmpty());
    }

    void MoveRenamesTheSelectionIntoTheChosenDirectory_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QStringList>("selected");
        QTest::addColumn<QStringList>("expected");  // every name after the move
        QTest::addColumn<int>("notices");
        QTest::newRow("picked") << "maps" << QStringList{"a.txt", "b.txt"}
                                << QStringList{"maps\\a.txt", "maps\\m.bsp", "maps\\b.txt", "c.txt"} << 0;
        QTest::newRow("typed, new") << "docs\\old\\" << QStringList{"c.txt"}
                                    << QStringList{"a.txt", "maps\\m.bsp", "b.txt", "docs\\old\\c.txt"} << 0;
        // Confirming the empty proposal means the root, where a.txt already is. The new name
        // equals the old one, so the name is taken; this is reported as one notice and nothing
        // changes.
        QTest::newRow("proposal kept") << "" << QStringList{"a.txt"}
                                       << QStringList{"a.txt", "maps\\m.bsp", "b.txt", "c.txt"} << 1;
        QTest::newRow("nothing selected")
            << "maps" << QStringList{} << QStringList{"a.txt", "maps\\m.bsp", "b.txt", "c.txt"} << 0;
    }

    void MoveRenamesTheSelectionIntoTheChosenDirectory()
    {
        QFETCH(QString, answer);
        QFETCH(QStringList, selected);
        QFETCH(QStringList, expected);
        QFETCH(int, notices);
        TScriptedDialogs dialogs;
        TRecordedNotices recorded;
        TQuiverForm form;
        std::string path = Make(ckPAK, "m.pak", {{"a.txt", "a"}, {"maps\\m.bsp", "m"}, {"b.txt", "b"}, {"c.txt", "c"}});
        form.OpenContainer(Q(path));
        Select(form, selected);
        // An empty text is still an answer and confirms the dialog; cancelling would need nullopt
        // or an empty queue. The row "proposal kept" depends on that difference.
        dialogs.MoveAnswers.push_back(answer);
        form.MoveFiles->trigger();

        QCOMPARE(dialogs.MoveDialogs.size(), std::size_t(1));
        QCOMPARE(dialogs.MoveDialogs[0].Dirs, QStringList{"maps"});
        QCOMPARE(dialogs.MoveDialogs[0].Proposal, QString());
        QStringList names;
        for (const std::string& name : Names(path))
            names << Q(name);
        // A move changes names and not positions: maps\a.txt stands first, where a.txt was, and is
        // not put beside maps\m.bsp.
        QCOMPARE(names, expected);
        QCOMPARE(int(recorded.Texts.size()), notices);
        QVERIFY(dialogs.Boxes.empty());
        // Reopened: the tree shows what the move made, the list the root.
        QCOMPARE(form.CurrentDir(), std::string());
        if (answer.startsWith(QStringLiteral("docs")))
            QVERIFY(Node(form, QStringLiteral("old")));
    }

    void MoveKeepsTheBytesOfAPickedDirectoryAndCancelChangesNothing()
    {
        TScriptedDialogs dialogs;
        TQuiverForm form;
        // The directory is stored with the single byte E9, which the dialog shows as the letter é.
        std::string path = Make(ckGOB2, "j.gob", {{"caf\xE9\\x.wav", "x"}, {"y.wav", "y"}});
        std::string before = ReadFile(path);
        form.OpenContainer(Q(path));
        Select(form, {"y.wav"});
        form.MoveFiles1->trigger();  // cancelled
        QCOMPARE(ReadFile(path), before);
        QVERIFY(form.LVDir->IsSelected(0));

        dialogs.MoveAnswers.push_back(QStringLiteral("caf\u00E9"));
        form.MoveFiles1->trigger();
        QCOMPARE(dialogs.MoveDialogs[1].Dirs, QStringList{"caf\u00E9"});
        // The text picked must turn back into the byte E9. Stored as the two bytes of UTF-8 it
        // would look alike to the user but make a second directory, and x.wav and y.wav would
        // part.
        QCOMPARE(Names(path), (std::vector<std::string>{"caf\xE9\\x.wav", "caf\xE9\\y.wav"}));
    }

    void MoveDoesNothingWithoutAContainer()
    {
        TScriptedDialogs dialogs;
        TQuiverForm form;
        // Calls the handler directly and not through the action, so the handler itself has to cope
        // with there being no container, whatever state the menu is in.
        form.MoveFilesClick();
        QVERIFY(dialogs.MoveDialogs.empty());
    }

    void RenameByEditingTheLabel_data()
    {
        QTest::addColumn<ContainerKind>("kind");
        QTest::addColumn<QString>("dir");  // the tree node to list, "" for the root
        QTest::addColumn<QString>("edited");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("expected");  // every name after the edit
        QTest::addColumn<QStringList>("list");      // the list after the edit
        QTest::addColumn<int>("notices");
        const QStringList names{"sound\\a.wav", "sound\\b.wav", "top.txt"};
        QTest::newRow("in a directory") << ckGOB2 << "sound"
                                        << "a.wav"
                                        << "x.wav" << QStringList{"sound\\x.wav", "sound\\b.wav", "top.txt"}
                                        << QStringList{"x.wav", "b.wav"} << 0;
        QTest::newRow("in the root") << ckPAK << ""
                                     << "top.txt"
                                     << "new.txt" << QStringList{"sound\\a.wav", "sound\\b.wav", "new.txt"}
                                     << QStringList{"new.txt"} << 0;
        QTest::newRow("into a directory")
            << ckPAK << ""
            << "top.txt"
            << "sub\\top.txt" << QStringList{"sound\\a.wav", "sound\\b.wav", "sub\\top.txt"} << QStringList{} << 0;
        // B.WAV is refused because sound\b.wav exists and letter case makes no difference to the
        // comparison. The label must then go back to a.wav, although the model had already taken
        // the typed text.
        QTest::newRow("refused, restored") << ckGOB2 << "sound"
                                           << "a.wav"
                                           << "B.WAV" << names << QStringList{"a.wav", "b.wav"} << 1;
        QTest::newRow("emptied, restored") << ckPAK << "sound"
                                           << "a.wav"
                                           << "" << names << QStringList{"a.wav", "b.wav"} << 1;
        // Leaving the label as it was is no rename, so it must not be refused as a name already in
        // use: there is no notice in this row.
        QTest::newRow("untouched") << ckPAK << "sound"
                                   << "a.wav"
                                   << "a.wav" << names << QStringList{"a.wav", "b.wav"} << 0;
    }

    void RenameByEditingTheLabel()
    {
        QFETCH(ContainerKind, kind);
        QFETCH(QString, dir);
        QFETCH(QString, edited);
        QFETCH(QString, typed);
        QFETCH(QStringList, expected);
        QFETCH(QStringList, list);
        QFETCH(int, notices);
        TScriptedDialogs dialogs;
        TRecordedNotices recorded;
        TQuiverForm form;
        std::string path = Make(kind, kind == ckPAK ? "r.pak" : "r.gob",
                                {{"sound\\a.wav", "a"}, {"sound\\b.wav", "b"}, {"top.txt", "t"}});
        form.OpenContainer(Q(path));
        if (!dir.isEmpty())
            form.TVDirs->setCurrentItem(Node(form, dir));
        QVERIFY(!form.LVDir->ReadOnly());
        int row = static_cast<int>(Captions(form).indexOf(edited));
        QVERIFY(row >= 0);
        TDirListModel* model = form.LVDir->Model();
        // Hands the text to the model under the edit role, as a view's delegate does when an edit
        // is finished, so no editor has to be opened. The name typed is relative to the directory
        // listed.
        model->setData(model->index(row, 0), typed, Qt::EditRole);
        // The rename runs once the edit has ended.
        auto names = [&] {
            QStringList listed;
            for (const std::string& name : Names(path))
                listed << Q(name);
            return listed;
        };
        QTRY_COMPARE(names(), expected);
        // Where a name is refused, the comparison above holds from the start, since the file does
        // not change. It is the wait for the notice that shows the rename was tried.
        QTRY_COMPARE(int(recorded.Texts.size()), notices);
        QTRY_COMPARE(Captions(form), list);
        QVERIFY(dialogs.Boxes.empty());
        // A rename leaves the user in the directory being listed, unlike a move, after which the
        // window shows the root.
        QCOMPARE(QString::fromStdString(form.CurrentDir()), dir);
    }

    void TheMoveDialogScalesItsLayoutAndReturnsOnlyAConfirmedDirectory()
    {
        TMoveForm form;
        QCOMPARE(form.windowTitle(), QStringLiteral("Move Files To"));
        QCOMPARE(form.Label1->text(), QStringLiteral("Subdirectory"));
        QCOMPARE(form.BNMove->text(), QStringLiteral("&Move"));
        QCOMPARE(form.BNCancel->text(), QStringLiteral("&Cancel"));
        QVERIFY(form.BNMove->isDefault());
        QVERIFY(form.CBDirs->isEditable());
        // Laid out at 96 pixels per inch: a client area of 257 by 89 there.
        const double scale = form.logicalDpiY() / 96.0;
        auto px = [scale](int pixels) { return qRound(pixels * scale); };
        // Each measure is scaled and rounded by itself and then added up, so the expected size
        // must be built the same way. At 96 dpi this gives 2 * 16 + 225 = 257 and 56 + 25 + 8 =
        // 89; at 144 dpi it gives 2 * 24 + 338 = 386 and 84 + 38 + 12 = 134.
        QCOMPARE(form.size(), QSize(2 * px(16) + px(225), px(56) + px(25) + px(8)));
        QCOMPARE(form.CBDirs->geometry().topLeft(), QPoint(px(16), px(24)));
        QCOMPARE(form.CBDirs->width(), px(225));
        QCOMPARE(form.BNMove->geometry(), QRect(px(24), px(56), px(75), px(25)));
        QCOMPARE(form.BNCancel->geometry(), QRect(px(120), px(56), px(75), px(25)));
        QCOMPARE(MoveForm, &form);

        // Confirmed: the text as left, picked or typed. Cancelled: the string unchanged.
        QString directory = QStringLiteral("maps");
        // ChooseSubdirectory does not return until the dialog is closed, so the user's part is
        // queued first and runs from the dialog's own event loop. The string passed in is the text
        // the box starts with.
        QTimer::singleShot(0, &form, [&] {
            QCOMPARE(form.CBDirs->count(), 2);
            QCOMPARE(form.CBDirs->currentText(), QStringLiteral("maps"));
            form.CBDirs->setEditText(QStringLiteral("new\\dir"));
            form.BNMove->click();
        });
        QVERIFY(form.ChooseSubdirectory({"maps", "sound"}, directory));
        QCOMPARE(directory, QStringLiteral("new\\dir"));
        // The typed directory is returned but not added to the choices: the list still holds the
        // two that were offered.
        QCOMPARE(form.CBDirs->count(), 2);

        QTimer::singleShot(0, &form, [&] {
            form.CBDirs->setEditText(QStringLiteral("elsewhere"));
            form.BNCancel->click();
        });
        // The form is used a second time, after a confirmed run. Its cancel must not report the
        // earlier confirmation, and the text typed before cancelling must not reach the string.
        QVERIFY(!form.ChooseSubdirectory({"maps"}, directory));
        QCOMPARE(directory, QStringLiteral("new\\dir"));
    }
};

// Supplies main with an application object and runs the class. The moc output is included below
// because the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(CommandsTest)
#include "CommandsTest.moc"
