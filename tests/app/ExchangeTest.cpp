// Entries leaving the window as files (drag and copy), file lists pasted in, the
// file-list block, the association with the desktop, help and the about box.

#include "AboutQuiver.h"
#include "AppFixture.h"
#include "AppTestSupport.h"
#include "Association.h"
#include "GiveFiles.h"
#include "HelpForm.h"
#include "Quiver.h"
#include "Settings.h"
#include "TempDir.h"
#include "containers/ContainerKinds.h"
#include "containers/Opener.h"
#include "formats/FormatTestSupport.h"
#include "support/ContainerBytes.h"
#include "support/TestSupport.h"

#include <QAbstractItemView>
#include <QClipboard>
#include <QDir>
#include <QDrag>
#include <QFileInfo>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTextBrowser>
#include <QTreeView>
#include <QtTest>

#include <filesystem>

using namespace quiver;
using namespace quiver::test;

namespace {

// Asks for the directory on every call, so the path follows wherever TGiveFiles currently extracts
// to.
QString Given(const QString& name)
{
    return TGiveFiles::Directory() + QLatin1Char('/') + name;
}

// A URL that is not a local file would give an empty string and keep its place in the list, so a
// comparison still notices it.
QStringList LocalFiles(const QList<QUrl>& urls)
{
    QStringList paths;
    for (const QUrl& url : urls)
        paths << url.toLocalFile();
    return paths;
}

// Stands in for the desktop's drag loop while alive.
class TScriptedDrag {
public:
    // SetDragRunner hands back the runner it replaces, which is kept for the destructor. The
    // target gets the QDrag the window built, and the action it returns stands as the outcome of
    // the drag.
    explicit TScriptedDrag(std::function<Qt::DropAction(QDrag&)> target)
        : FPrevious(TGiveFiles::SetDragRunner(std::move(target)))
    {
    }
    // The targets below capture locals of their test by reference. The drag is declared after
    // those locals and so destroyed before them, which means no runner stays installed that refers
    // to dead variables.
    ~TScriptedDrag() { TGiveFiles::SetDragRunner(FPrevious); }
    // A copy would put the earlier runner back a second time, perhaps while the other object
    // should still be in force.
    TScriptedDrag(const TScriptedDrag&) = delete;
    TScriptedDrag& operator=(const TScriptedDrag&) = delete;

private:
    TGiveFiles::TDragRunner FPrevious;
};

// Points HOME and the XDG directories at a temporary place while alive.
class TTemporaryHome {
public:
    explicit TTemporaryHome(const QString& home)
    {
        // All values are read before the first qputenv below, otherwise the temporary ones would
        // be saved as the originals.
        for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_DATA_DIRS"})
            FSaved.push_back({name, qgetenv(name)});
        qputenv("HOME", home.toLocal8Bit());
        qputenv("XDG_DATA_HOME", (home + QStringLiteral("/.local/share")).toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", (home + QStringLiteral("/.config")).toLocal8Bit());
    }
    ~TTemporaryHome()
    {
        for (const auto& [name, value] : FSaved) {
            // A variable that was unset reads as a null QByteArray. It is removed again, because
            // leaving it defined but empty would be a different environment for the child
            // programs.
            if (value.isNull())
                qunsetenv(name);
            else
                qputenv(name, value);
        }
    }

private:
    // The names are string literals, so keeping bare pointers to them is enough.
    std::vector<std::pair<const char*, QByteArray>> FSaved;
};

// Waits without a time limit and returns only what the program wrote to standard output, trimmed.
// A program that prints nothing gives an empty string, and so does one that never started, which
// is why the callers look for the executable first.
QString Run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(-1);
    return QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
}

}  // namespace

// Qt Test runs each private slot as a test, with init before and cleanup after it. A slot ending
// in _data fills the table for the test of the same name, which then runs once per row, with a
// fresh init each time. QObject has to stay the first base class for moc.
class ExchangeTest : public QObject, private TWindowTestFiles {
    Q_OBJECT

private:
    // A window with a GOB of A.TXT and B.TXT open, both selected.
    void OpenTwo(TQuiverForm& form)
    {
        form.OpenContainer(Q(Make(ckGOB, "two.gob", {{"A.TXT", "alpha"}, {"B.TXT", "beta"}})));
        // Copy and drag both work on the selection, so the tests that use this helper get both
        // entries.
        Select(form, {QStringLiteral("A.TXT"), QStringLiteral("B.TXT")});
    }

private slots:
    void init()
    {
        // Settings and the clipboard are shared by the whole process. Without a reset, what one
        // test copied or changed would reach the next.
        Settings = TSettings();
        FDir = std::make_unique<TTempDir>();
        QGuiApplication::clipboard()->clear();
    }
    // Runs after a failed test as well, so its files do not pile up.
    void cleanup() { FDir.reset(); }

    void TheFileListOffersTheFormatsFileManagersPaste()
    {
        // The first name has a blank, which must appear as %20 in the encoded forms and as a blank
        // again in the local paths.
        TMyDataObject data(
            {QUrl::fromLocalFile(QStringLiteral("/tmp/a b.txt")), QUrl::fromLocalFile(QStringLiteral("/tmp/c"))}, {});
        // The order counts here as well as the set of formats.
        QCOMPARE(data.formats(),
                 (QStringList{QStringLiteral("text/uri-list"), QStringLiteral("x-special/gnome-copied-files"),
                              QStringLiteral("application/x-kde-cutselection")}));
        // In text/uri-list every line ends in CR LF, the last one included.
        QCOMPARE(data.data(QStringLiteral("text/uri-list")), QByteArray("file:///tmp/a%20b.txt\r\nfile:///tmp/c\r\n"));
        // The form for GNOME starts with the action word and separates the URLs with a bare
        // newline, with none after the last.
        QCOMPARE(data.data(QStringLiteral("x-special/gnome-copied-files")),
                 QByteArray("copy\nfile:///tmp/a%20b.txt\nfile:///tmp/c"));
        // KDE reads 0 as copy and 1 as cut.
        QCOMPARE(data.data(QStringLiteral("application/x-kde-cutselection")), QByteArray("0"));
        QCOMPARE(LocalFiles(data.urls()), (QStringList{QStringLiteral("/tmp/a b.txt"), QStringLiteral("/tmp/c")}));
    }

    void ADragExtractsWhenTheTargetFirstAsksAndOnlyThen()
    {
        TScriptedDialogs dialogs;
        TQuiverForm form;
        OpenTwo(form);
        // Starts as true so that the check for false further down also fails if the target never
        // runs.
        bool acceptedDropsDuringDrag = true;
        QStringList before, first, second;
        TScriptedDrag drag([&](QDrag& running) {
            // The window refuses drops while its own drag runs, so its entries cannot be dropped
            // back onto it.
            acceptedDropsDuringDrag = form.acceptDrops();
            // Listed before anything touches the MIME data: starting the drag must not extract
            // yet.
            before = QDir(TGiveFiles::Directory()).entryList(QDir::Files);
            // The first request for the URLs is what triggers the extraction.
            first = LocalFiles(running.mimeData()->urls());
            // A copy the target changed stays as it is: a second request extracts nothing.
            WriteFile(Given(QStringLiteral("A.TXT")).toStdString(), "changed");
            second = FileListPaths(running.mimeData());
            return Qt::CopyAction;
        });
        // Calls the handler directly, without mouse events. The scripted target runs inside this
        // call, so the captured variables are filled when it returns.
        form.LVDirMouseMove();

        QVERIFY(!acceptedDropsDuringDrag);
        // Accepting drops is switched on again once the drag is over.
        QVERIFY(form.acceptDrops());
        QVERIFY(before.isEmpty());
        QCOMPARE(first, (QStringList{Given(QStringLiteral("A.TXT")), Given(QStringLiteral("B.TXT"))}));
        QCOMPARE(second, first);
        QVERIFY(first.first().startsWith(TempDir() + QLatin1Char('/')));
        // The changed text proves two things: the second request did not extract again, and a drag
        // that ended in a copy leaves its files for the target to read.
        QCOMPARE(ReadFile(Given(QStringLiteral("A.TXT")).toStdString()), std::string("changed"));
        QCOMPARE(ReadFile(Given(QStringLiteral("B.TXT")).toStdString()), std::string("beta"));
        QVERIFY(dialogs.Boxes.empty());
        QVERIFY(dialogs.Messages.isEmpty());
    }

    void ADragThatNoTargetTakesLeavesNoFiles_data()
    {
        QTest::addColumn<bool>("targetAsked");
        // In this row nothing is ever extracted; in the next one both files are written first and
        // have to be deleted when the drag ends.
        QTest::newRow("cancelled before any target asked") << false;
        QTest::newRow("a target asked, then the drag was cancelled") << true;
    }

    void ADragThatNoTargetTakesLeavesNoFiles()
    {
        QFETCH(bool, targetAsked);
        TScriptedDialogs dialogs;
        TQuiverForm form;
        OpenTwo(form);
        TScriptedDrag drag([&](QDrag& running) {
            // Only the side effect matters: asking for the URLs makes the window extract the
            // entries.
            if (targetAsked)
                running.mimeData()->urls();
            // IgnoreAction tells the window that nobody took the files.
            return Qt::IgnoreAction;
        });
        form.LVDirMouseMove();
        QVERIFY(QDir(TGiveFiles::Directory()).entryList(QDir::Files).isEmpty());
        QVERIFY(dialogs.Boxes.empty());
    }

    void ADragStartsFromTheItemsUnderThePress_data()
    {
        QTest::addColumn<int>("pressedRow");
        QTest::addColumn<QStringList>("dragged");
        // Rows count from 0 in the order A, B, C. Row 1 is B.TXT, part of the selection, so A.TXT
        // goes along; row 2 is C.TXT, outside it.
        QTest::newRow("one of the selected items: all of them")
            << 1 << QStringList{QStringLiteral("A.TXT"), QStringLiteral("B.TXT")};
        QTest::newRow("an unselected item: that one") << 2 << QStringList{QStringLiteral("C.TXT")};
        QTest::newRow("no item: none") << -1 << QStringList();
    }

    void ADragStartsFromTheItemsUnderThePress()
    {
        QFETCH(int, pressedRow);
        QFETCH(QStringList, dragged);
        TScriptedDialogs dialogs;
        TQuiverForm form;
        form.resize(600, 400);
        form.show();
        // The row rectangles used below need a window that has been laid out and shown.
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.OpenContainer(Q(Make(ckGOB, "three.gob", {{"A.TXT", "a"}, {"B.TXT", "b"}, {"C.TXT", "c"}})));
        Select(form, {QStringLiteral("A.TXT"), QStringLiteral("B.TXT")});
        QStringList names;
        bool started = false;
        TScriptedDrag drag([&](QDrag& running) {
            started = true;
            for (const QUrl& url : running.mimeData()->urls())
                names << url.fileName();
            return Qt::IgnoreAction;
        });
        QTreeView* view = form.LVDir->ReportView();
        // For -1 the press lands 5 pixels above the bottom edge of the viewport, below the three
        // rows, where there is no item.
        QPoint start = pressedRow >= 0 ? view->visualRect(form.LVDir->Model()->index(pressedRow, 0)).center()
                                       : QPoint(10, view->viewport()->height() - 5);
        // Goes 5 pixels beyond the distance at which a press with movement counts as a drag.
        QPoint end = start + QPoint(QApplication::startDragDistance() + 5, 0);
        QTest::mousePress(view->viewport(), Qt::LeftButton, Qt::NoModifier, start);
        // A move event has no button that changed, only buttons that are held. The left one must
        // be among them, or the movement is no drag.
        QMouseEvent move(QEvent::MouseMove, end, view->viewport()->mapToGlobal(end), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        // sendEvent delivers at once, so the target has already run, if it runs at all, when the
        // checks begin.
        QCoreApplication::sendEvent(view->viewport(), &move);
        // With no item under the press the drag must not start, which is stricter than starting
        // with an empty list.
        QCOMPARE(started, !dragged.isEmpty());
        QCOMPARE(names, dragged);
    }

    void CopyPutsTheExtractedEntriesOnTheClipboard()
    {
        TScriptedDialogs dialogs;
        TQuiverForm form;
        OpenTwo(form);
        form.Copy1->trigger();
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        QStringList paths = FileListPaths(data);
        // Unlike a drag, Copy extracts at once, under the entries' own names and in the order of
        // the list.
        QCOMPARE(paths, (QStringList{Given(QStringLiteral("A.TXT")), Given(QStringLiteral("B.TXT"))}));
        QCOMPARE(ReadFile(paths[0].toStdString()), std::string("alpha"));
        QCOMPARE(ReadFile(paths[1].toStdString()), std::string("beta"));
        QVERIFY(data->hasFormat(QStringLiteral("x-special/gnome-copied-files")));
        QVERIFY(dialogs.Boxes.empty());
    }

    void ACopyThatCannotBeMadeLeavesNothing_data()
    {
        QTest::addColumn<bool>("drag");
        QTest::addColumn<QByteArray>("container");
        QTest::addColumn<QString>("reported");
        // The good entry comes first, so a copy that stops at the refused name may already have
        // written GOOD.TXT, which then has to go too.
        QByteArray hostile = QByteArray::fromStdString(BuildGob({{"GOOD.TXT", "good"}, {"../ESCAPE", "escape"}}));
        // LONG.DAT claims 100000 bytes of which the file holds some 40000: its copy
        // breaks off once the first of them are written.
        TByteBuilder bytes;
        // The catalogue starts at 8 + 3 + 40000 = 40011, after the 8 byte header and the data, and
        // takes 4 + 2 * 21 = 46 bytes, so the file ends at 40057. LONG.DAT starts at 11, which
        // leaves 40046 bytes for the 100000 it claims.
        bytes.Str("GOB\n").LE32(8 + 3 + 40000).Str("abc").Str(Pattern(40000)).LE32(2);
        bytes.LE32(8).LE32(3).Fixed("A.TXT", 13);
        bytes.LE32(11).LE32(100000).Fixed("LONG.DAT", 13);
        QByteArray damaged = QByteArray::fromStdString(bytes.Text());
        // The last column is compared only for a copy; the drag rows leave it empty because a drag
        // shows no box.
        QTest::newRow("a refused name, copy") << false << hostile << "ESCAPE";
        QTest::newRow("a refused name, drag") << true << hostile << "";
        QTest::newRow("an entry cut short, copy") << false << damaged << "LONG.DAT";
        QTest::newRow("an entry cut short, drag") << true << damaged << "";
    }

    void ACopyThatCannotBeMadeLeavesNothing()
    {
        QFETCH(bool, drag);
        QFETCH(QByteArray, container);
        QFETCH(QString, reported);
        TScriptedDialogs dialogs;
        TQuiverForm form;
        std::string path = Path("broken.gob");
        WriteFile(path, container.toStdString());
        form.OpenContainer(Q(path));
        form.SelectAll1Click();
        // Known content on the clipboard, to show that a failed copy does not replace it.
        QGuiApplication::clipboard()->setText(QStringLiteral("earlier"));
        QStringList offered;
        TScriptedDrag target([&](QDrag& running) {
            offered = FileListPaths(running.mimeData());
            // The target claims to have copied although it got no list, so the clean-up cannot
            // depend on the drag being cancelled.
            return Qt::CopyAction;
        });
        if (drag)
            form.LVDirMouseMove();
        else
            form.Copy1->trigger();

        // A copy reports the problem; a drag fails silently and offers no list.
        QCOMPARE(dialogs.Boxes.size(), std::size_t(drag ? 0 : 1));
        if (!drag)
            QVERIFY2(dialogs.Boxes[0].Text.contains(reported), qPrintable(dialogs.Boxes[0].Text));
        QVERIFY(offered.isEmpty());
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("earlier"));
        // Entries written before the failure, such as GOOD.TXT or the first part of LONG.DAT, must
        // be gone as well.
        QVERIFY(QDir(TGiveFiles::Directory()).entryList(QDir::Files).isEmpty());
        // The place ../ESCAPE would reach from a directory directly inside TempDir().
        QVERIFY(!QFileInfo::exists(TempDir() + QStringLiteral("/ESCAPE")));
    }

    // Copying nothing still replaces the clipboard: the earlier text goes and a file list without
    // files takes its place.
    void CopyWithoutASelectionPutsAnEmptyList()
    {
        TScriptedDialogs dialogs;
        TQuiverForm form;
        form.OpenContainer(Q(Make(ckGOB, "two.gob", {{"A.TXT", "alpha"}})));
        QGuiApplication::clipboard()->setText(QStringLiteral("earlier"));
        form.Copy1->trigger();
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        // hasUrls only tells that the format is present, so it is true even though the list itself
        // is empty.
        QVERIFY(data->hasUrls());
        QVERIFY(data->urls().isEmpty());
        QVERIFY(!data->hasFormat(QStringLiteral("text/plain")));
    }

    void CopyNumbersSameNamedEntries()
    {
        TScriptedDialogs dialogs;
        TQuiverForm form;
        std::string path = Path("maps.gob");
        WriteFile(path, BuildGob({{"THINGS", "map 1"}, {"THINGS", "map 2"}}));
        form.OpenContainer(Q(path));
        form.SelectAll1Click();
        form.Copy1->trigger();
        QStringList paths = FileListPaths(QGuiApplication::clipboard()->mimeData());
        // Sorting makes the check independent of the order on the clipboard. THINGS comes before
        // THINGS~1, being its beginning.
        paths.sort();
        QCOMPARE(paths, (QStringList{Given(QStringLiteral("THINGS")), Given(QStringLiteral("THINGS~1"))}));
        // The first entry keeps its name and the second gets the number, so neither overwrites the
        // other.
        QCOMPARE(ReadFile(paths[0].toStdString()), std::string("map 1"));
        QCOMPARE(ReadFile(paths[1].toStdString()), std::string("map 2"));
    }

    void CopiesOnTheClipboardOutliveTheirContainerUntilAnotherProgramTakesIt()
    {
        TScriptedDialogs dialogs;
        TQuiverForm form;
        form.resize(600, 400);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // Keyboard shortcuts reach only the active window, and this test goes through the keys
        // instead of triggering the actions.
        QApplication::setActiveWindow(&form);
        OpenTwo(form);
        QTreeView* view = form.LVDir->ReportView();
        view->setFocus();
        QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
        QVERIFY(QFileInfo::exists(Given(QStringLiteral("A.TXT"))));

        // Copied in one container, pasted into the next.
        std::string other = Make(ckGOB, "other.gob", {{"C.TXT", "c"}});
        // Queued before Ctrl+O, because the file dialog asks for its answer while the key press is
        // still being handled.
        dialogs.FileAnswers.push_back({Q(other)});
        QTest::keyClick(view, Qt::Key_O, Qt::ControlModifier);
        QCOMPARE(form.windowTitle(), "Quiver - " + Q(other));
        // Opening another container normally removes the copies, but the clipboard still lists
        // these, and the paste below needs to read them.
        QVERIFY(QFileInfo::exists(Given(QStringLiteral("A.TXT"))));
        QCOMPARE(FileListPaths(QGuiApplication::clipboard()->mimeData()),
                 (QStringList{Given(QStringLiteral("A.TXT")), Given(QStringLiteral("B.TXT"))}));
        QTest::keyClick(view, Qt::Key_V, Qt::ControlModifier);
        // Opens the container anew from its path, so the names come from the file and not from the
        // window. Pasted entries follow the existing one.
        QCOMPARE(EntryNames(*CreateContainer(other)), (std::vector<std::string>{"C.TXT", "A.TXT", "B.TXT"}));
        QVERIFY(dialogs.Boxes.empty());

        // Another program takes the clipboard: the copies have no more use.
        QGuiApplication::clipboard()->setText(QStringLiteral("someone else's"));
        // Retries while events are processed, since the deletion need not happen inside setText.
        // Once A.TXT is gone, B.TXT is expected to be gone too and gets a plain check.
        QTRY_VERIFY(!QFileInfo::exists(Given(QStringLiteral("A.TXT"))));
        QVERIFY(!QFileInfo::exists(Given(QStringLiteral("B.TXT"))));
    }

    void ClosingTheWindowDeletesKeptCopiesAndTheirClipboardList()
    {
        TScriptedDialogs dialogs;
        // Held by pointer so that the window can be destroyed in the middle of the test.
        auto form = std::make_unique<TQuiverForm>();
        OpenTwo(*form);
        form->Copy1->trigger();
        form->OpenContainer(Q(Make(ckGOB, "other.gob", {{"C.TXT", "c"}})));
        QVERIFY(QFileInfo::exists(Given(QStringLiteral("A.TXT"))));
        form.reset();
        QVERIFY(!QFileInfo::exists(Given(QStringLiteral("A.TXT"))));
        QVERIFY(!QFileInfo::exists(Given(QStringLiteral("B.TXT"))));
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        // The clipboard must not go on listing deleted files. An empty clipboard may show as no
        // data or as data without formats, so both pass.
        QVERIFY(data == nullptr || data->formats().isEmpty());
    }

    void DeletingTheCopiesLeavesOtherClipboardContentAlone_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("text") << "text";
        QTest::newRow("another program's file list") << "files";
    }

    void DeletingTheCopiesLeavesOtherClipboardContentAlone()
    {
        QFETCH(QString, kind);
        TScriptedDialogs dialogs;
        TQuiverForm form;
        OpenTwo(form);
        form.Copy1->trigger();
        QVERIFY(QFileInfo::exists(Given(QStringLiteral("A.TXT"))));
        auto* other = new QMimeData;
        if (kind == QLatin1String("text"))
            other->setText(QStringLiteral("notes"));
        else
            other->setUrls({QUrl::fromLocalFile(Q(Path("elsewhere.txt")))});
        // The clipboard takes ownership of the object, so it is not deleted here.
        QGuiApplication::clipboard()->setMimeData(other);
        form.OpenContainer(Q(Make(ckGOB, "other.gob", {{"C.TXT", "c"}})));
        // With something else on the clipboard the copies have no reader left, and they are gone
        // once the next container is open. The checks below make sure this did not clear the
        // foreign content.
        QVERIFY(!QFileInfo::exists(Given(QStringLiteral("A.TXT"))));
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        if (kind == QLatin1String("text"))
            QCOMPARE(data->text(), QStringLiteral("notes"));
        else
            QCOMPARE(FileListPaths(data), QStringList{Q(Path("elsewhere.txt"))});
    }

    void PasteAddsTheFilesOfEitherClipboardForm_data()
    {
        QTest::addColumn<QString>("format");
        QTest::newRow("URLs only") << "text/uri-list";
        QTest::newRow("x-special/gnome-copied-files only") << "x-special/gnome-copied-files";
    }

    void PasteAddsTheFilesOfEitherClipboardForm()
    {
        QFETCH(QString, format);
        TScriptedDialogs dialogs;
        TQuiverForm form;
        std::string path = Make(ckGOB, "one.gob", {{"A.TXT", "alpha"}});
        form.OpenContainer(Q(path));
        WriteFile(Path("new one.txt"), "first");
        WriteFile(Path("TWO.DAT"), "second");
        QUrl one = QUrl::fromLocalFile(Q(Path("new one.txt")));
        QUrl two = QUrl::fromLocalFile(Q(Path("TWO.DAT")));
        auto* data = new QMimeData;
        // Writes the raw bytes of one format instead of calling setUrls, so each row offers
        // exactly the form it is named after.
        if (format == QLatin1String("text/uri-list"))
            data->setData(format, one.toEncoded() + "\r\n" + two.toEncoded() + "\r\n");
        else
            data->setData(format, "copy\n" + one.toEncoded() + '\n' + two.toEncoded());
        QGuiApplication::clipboard()->setMimeData(data);
        form.Paste1->trigger();
        QVERIFY(dialogs.Boxes.empty());
        std::unique_ptr<TContainerFile> container = CreateContainer(path);
        // The blank, encoded as %20 in the URL, is back in the entry name, and the new entries
        // keep the clipboard's order.
        QCOMPARE(EntryNames(*container), (std::vector<std::string>{"A.TXT", "new one.txt", "TWO.DAT"}));
        QCOMPARE(ReadEntry(*container, "TWO.DAT"), std::string("second"));
    }

    void PasteOfOneContainerAsksWhetherToOpenIt()
    {
        TScriptedDialogs dialogs;
        TQuiverForm form;
        form.OpenContainer(Q(Make(ckGOB, "one.gob", {{"A.TXT", "alpha"}})));
        std::string other = Make(ckGOB, "other.gob", {{"C.TXT", "c"}});
        auto* data = new QMimeData;
        data->setUrls({QUrl::fromLocalFile(Q(other))});
        QGuiApplication::clipboard()->setMimeData(data);
        // The answer has to be waiting before the paste, which asks its question during the
        // trigger.
        dialogs.BoxAnswers = {idYes};
        form.Paste1->trigger();
        QCOMPARE(dialogs.Boxes.size(), std::size_t(1));
        QCOMPARE(dialogs.Boxes[0].Caption, QStringLiteral("Question"));
        // After Yes the window has switched to the pasted container instead of adding it as an
        // entry to one.gob.
        QCOMPARE(form.OpenedContainer()->Path(), other);
    }

    void TheFileListBlockOfTwoNames()
    {
        std::string block = BuildDropFiles("C:\\TEMP\\", {"a.txt", "b.txt"});
        // The header of the Windows DROPFILES block, 20 bytes. Its first field, 0x14 = 20, is the
        // offset of the names, and the zero in the last field marks them as single-byte text. The
        // length is given because a string built from the literal alone would end at the first
        // zero byte.
        std::string expected("\x14\0\0\0"
                             "\0\0\0\0"
                             "\0\0\0\0"
                             "\x01\0\0\0"
                             "\0\0\0\0",
                             20);
        // Each path is 8 + 5 = 13 characters and a zero, 28 bytes for both, and two more zeros
        // close the list: 30, and 50 with the header.
        expected += std::string("C:\\TEMP\\a.txt\0C:\\TEMP\\b.txt\0\0\0", 30);
        QCOMPARE(block.size(), std::size_t(50));
        QCOMPARE(block, expected);
        // Without names the header is followed by the two closing zeros alone, 22 bytes.
        QCOMPARE(BuildDropFiles("C:\\TEMP\\", {}), std::string("\x14\0\0\0\0\0\0\0\0\0\0\0\x01\0\0\0\0\0\0\0\0\0", 22));
    }

    void DesktopExecKeepsTheProgramOneArgument_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("exec");
        QTest::newRow("plain") << "/usr/bin/quiver"
                               << "\"/usr/bin/quiver\" %f";
        QTest::newRow("blank") << "/opt/My Tools/quiver"
                               << "\"/opt/My Tools/quiver\" %f";
        // Two layers of escaping: inside quotes each of these characters needs a backslash, and
        // the desktop file's string rules double that backslash, so two stand before each.
        QTest::newRow("quote, dollar, backquote") << "/a\"b$c`d"
                                                  << "\"/a\\\\\"b\\\\$c\\\\`d\" %f";
        // A backslash becomes two by quoting, and those become four by the string rules.
        QTest::newRow("backslash") << "/a\\b"
                                   << "\"/a\\\\\\\\b\" %f";
        // A single percent sign would begin a field code such as the %f at the end, so it is
        // doubled.
        QTest::newRow("percent") << "/100%/quiver"
                                 << "\"/100%%/quiver\" %f";
    }

    void DesktopExecKeepsTheProgramOneArgument()
    {
        QFETCH(QString, program);
        QFETCH(QString, exec);
        QCOMPARE(DesktopExec(program), exec);
    }

    // The Explorer's commands for the containers: each program one argument however
    // its folder is named, quiver-cli the one beside quiver, the file quoted.
    void ShellVerbsRunQuiverAndTheCliBesideIt_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("quiver");
        QTest::addColumn<QString>("cli");
        // The extension stays at the end: quiver.exe becomes quiver-cli.exe. The blanks in the
        // folder names are why each program is quoted.
        QTest::newRow("Windows") << "C:\\Program Files\\Quiver 2\\quiver.exe"
                                 << "\"C:\\Program Files\\Quiver 2\\quiver.exe\""
                                 << "\"C:\\Program Files\\Quiver 2\\quiver-cli.exe\"";
        QTest::newRow("without an extension") << "/opt/quiver/quiver"
                                              << "\"/opt/quiver/quiver\""
                                              << "\"/opt/quiver/quiver-cli\"";
    }

    void ShellVerbsRunQuiverAndTheCliBesideIt()
    {
        QFETCH(QString, program);
        QFETCH(QString, quiver);
        QFETCH(QString, cli);
        QStringList verbs;
        // Joins each verb into one string, so a mismatch shows key, caption and command together,
        // and the order of the menu is compared too.
        for (const TShellVerb& verb : ContainerShellVerbs(program))
            verbs << verb.Key + '|' + verb.Caption + '|' + verb.Command;
        // The Explorer puts the path of the chosen file in place of %1. The first two verbs start
        // the window, the two that work in place run the command line program.
        const QStringList expected{
            "open|Open with Quiver|" + quiver + " \"%1\"",
            "QuiverExtractTo|Extract To...|" + quiver + " --extract-to \"%1\"",
            "QuiverExtractHere|Extract Here|" + cli + " extract --here \"%1\"",
            "QuiverExportHere|Export Pictures and Sounds Here|" + cli + " export --here \"%1\"",
        };
        QCOMPARE(verbs, expected);
    }

    void AssociationMakesQuiverTheDefaultForEachKind()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("xdg-mime")).isEmpty() ||
            QStandardPaths::findExecutable(QStringLiteral("update-mime-database")).isEmpty())
            QSKIP("xdg-utils and shared-mime-info are needed");
        // Set up before the association runs, so that it writes into the temporary directory and
        // leaves the real desktop settings of whoever runs the test alone.
        TTemporaryHome home(Q(FDir->Path().string()));
        TScriptedDialogs dialogs;
        TQuiverForm form;
        form.AssociatecontainerswithQuiver1->trigger();
        QCOMPARE(dialogs.Messages, QStringList{QStringLiteral(
                                       "Quiver is now associated with .GOB, .GOO, .LAB, .LFD, .PAK and .WAD files")});

        QString data = UserDataDir();
        QCOMPARE(data, Q(Path(".local/share")));
        QString entryPath = data + QStringLiteral("/applications/quiver.desktop");
        QByteArray entry = QByteArray::fromStdString(ReadFile(entryPath.toStdString()));
        // The program registered is the running one, here the test itself. The newlines on both
        // sides make the comparison cover the whole line.
        QVERIFY(entry.contains("\nExec=" + DesktopExec(QCoreApplication::applicationFilePath()).toUtf8() + '\n'));
        // The validator is optional here, and prints nothing when the entry has no problems.
        if (!QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate")).isEmpty())
            QCOMPARE(Run(QStringLiteral("desktop-file-validate"), {entryPath}), QString());
        QVERIFY(QFileInfo::exists(data + QStringLiteral("/mime/packages/quiver.xml")));
        QVERIFY(QFileInfo::exists(data + QStringLiteral("/icons/hicolor/48x48/apps/quiver.png")));
        QStringList types = DesktopMimeTypes(entry);
        // Two different formats share the .gob ending, so each has a MIME type of its own.
        QVERIFY(types.contains(QStringLiteral("application/x-dark-forces-gob")));
        QVERIFY(types.contains(QStringLiteral("application/x-jedi-knight-gob")));
        // Takes the types from the entry itself, so a kind added there is checked without a change
        // here. xdg-mime must name quiver.desktop for each.
        for (const QString& type : types)
            QCOMPARE(Run(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"), type}),
                     QStringLiteral("quiver.desktop"));
        // The user's MIME database knows .gob files now.
        QVERIFY(QFileInfo::exists(data + QStringLiteral("/mime/globs2")));
        QVERIFY(ReadFile((data + QStringLiteral("/mime/globs2")).toStdString()).find("*.gob") != std::string::npos);

        // Twice gives the same.
        form.AssociatecontainerswithQuiver1->trigger();
        QCOMPARE(dialogs.Messages.size(), qsizetype(2));
        QCOMPARE(dialogs.Messages[1], dialogs.Messages[0]);
        // Byte for byte the same entry: a repeated association must not append or duplicate
        // anything.
        QCOMPARE(QByteArray::fromStdString(ReadFile(entryPath.toStdString())), entry);
    }

    void AnOddProgramPathStaysOneValidArgument()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate")).isEmpty() ||
            QStandardPaths::findExecutable(QStringLiteral("update-mime-database")).isEmpty() ||
            QStandardPaths::findExecutable(QStringLiteral("xdg-mime")).isEmpty())
            QSKIP("desktop-file-utils, xdg-utils and shared-mime-info are needed");
        TTemporaryHome home(Q(FDir->Path().string()));
        // Calls the function directly, as the window would register its own path. This one puts
        // blank, quote, backslash, dollar and percent into a single path; no such program has to
        // exist.
        AssociateContainers(QStringLiteral("/opt/My \"Tools\"/back\\slash/$HOME/100%/quiver"));
        QString entryPath = UserDataDir() + QStringLiteral("/applications/quiver.desktop");
        QCOMPARE(Run(QStringLiteral("desktop-file-validate"), {entryPath}), QString());
    }

    void AssociationFailureIsShownWithoutTheSuccessText()
    {
        TTemporaryHome home(Q(FDir->Path().string()));
        // A file where the data directory should be.
        WriteFile(Path("blocked"), "");
        // Must follow the construction of home, which sets this variable itself; its destructor
        // still restores the value from before the test. No directory can be created below a plain
        // file, so the association has to fail.
        qputenv("XDG_DATA_HOME", Q(Path("blocked")).toLocal8Bit());
        TScriptedDialogs dialogs;
        TQuiverForm form;
        form.AssociatecontainerswithQuiver1->trigger();
        QCOMPARE(dialogs.Messages.size(), qsizetype(1));
        // The message has to name the path that caused the trouble, written with the platform's
        // separators.
        QVERIFY(dialogs.Messages[0].contains(QDir::toNativeSeparators(Q(Path("blocked")))));
        QVERIFY(!dialogs.Messages[0].contains(QStringLiteral("now associated")));
    }

    void HelpOpensAtItsTopic()
    {
        TQuiverForm form;
        form.HelpTopics1->trigger();
        // The help window is a child of the main window, which is how it can be found and counted
        // here.
        auto* help = form.findChild<THelpForm*>();
        QVERIFY(help != nullptr);
        QVERIFY(help->isVisible());
        // The fragment is the anchor within the help text, so this checks the topic and not only
        // that some page is loaded.
        QCOMPARE(help->Browser->source().fragment(), QStringLiteral("Hlp_Quiver"));
        QVERIFY(help->Browser->toPlainText().contains(QStringLiteral("quiver-cli")));
        // F1 again reuses the window.
        form.HelpTopics1->trigger();
        QCOMPARE(form.findChildren<THelpForm*>().size(), qsizetype(1));
    }

    void TheAboutBoxShowsTheVersionAndDescriptionAndClosesOnOK()
    {
        TAboutQuiver about;
        // The constructor stores the new box in the global pointer.
        QCOMPARE(AboutQuiver, &about);
        QCOMPARE(about.windowTitle(), QStringLiteral("About Quiver"));
        // The blank at the end belongs to the text, and the comparison is exact.
        QCOMPARE(about.Label4->text(), QStringLiteral("Quiver ver 0.91z "));
        QCOMPARE(about.Label2->text(),
                 QStringLiteral("Use to program to view/edit WAD, LFD, GOB, GOO, LAB and PAK container files "));
        QVERIFY(!about.Label5->text().isEmpty());
        QVERIFY(!about.Label1->text().isEmpty());
        QCOMPARE(about.BNOK->text(), QStringLiteral("&OK"));
        about.show();
        // click runs the connected slots before it returns, so result and visibility can be
        // checked right away.
        about.BNOK->click();
        QCOMPARE(about.result(), int(QDialog::Accepted));
        QVERIFY(!about.isVisible());
    }
};

// Supplies a main function with the application object that the windows and the clipboard need. As
// the class is declared in a .cpp file, its moc output has to be included below.
QTEST_MAIN(ExchangeTest)
#include "ExchangeTest.moc"
