// What the window says and keeps after the user's steps, driven through real mouse and
// key events: the selection after a rename, the counts of a filtered list, the title
// after a failed open, the words for a container gone from disk, and the menus' keys.

#include "AppFixture.h"
#include "AppTestSupport.h"
#include "FindBar.h"
#include "PreviewPane.h"
#include "Quiver.h"
#include "Settings.h"
#include "TempDir.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QSettings>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>

#ifndef _WIN32
#include <signal.h>
#endif

using namespace quiver;
using namespace quiver::test;

namespace {

}  // namespace

// Qt Test runs a slot once for each row of its _data partner, with init and cleanup around every
// row. So each row gets default settings and an empty directory, and builds its own TQuiverForm on
// the stack. Where a check waits with QTRY_, the window may answer only after the event loop has
// run; a plain QCOMPARE expects the answer by the time the key click returns.
class WindowSaysTest : public QObject, private TWindowTestFiles {
    Q_OBJECT

private:
    // Lives as long as the test object, so that settings written by one step can be read back by a
    // later one.
    QTemporaryDir FStore;

private slots:
    // Runs once, before the first slot. QSettings::setPath affects only QSettings objects made
    // after it, so it has to come before anything loads or saves settings.
    void initTestCase()
    {
        QVERIFY(FStore.isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, FStore.path());
    }

    // Settings is shared by the whole program: without this reset, the folders remembered in one
    // test would be the starting folders in the next.
    void init()
    {
        Settings = TSettings();
        FDir = std::make_unique<TTempDir>();
    }
    // Also runs after a failed check, which returns from the slot early. The form is a local of
    // the slot, so it is gone before the directory that holds its container.
    void cleanup() { FDir.reset(); }

    // The container begins with a.txt, b.txt and sub\c.txt. What Del removes afterwards shows
    // which entry was really selected, not just which one looked so.
    void ARenamedEntryStaysSelected_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("selected");  // after the rename
        QTest::addColumn<QStringList>("names");     // after the rename and a Del
        QTest::addColumn<int>("boxes");
        // a.txt becomes x.txt and stays selected, so Del takes x.txt and the other two names are
        // left, with no box shown.
        QTest::newRow("done") << "x.txt" << QStringList{"x.txt"} << QStringList{"b.txt", "sub\\c.txt"} << 0;
        // b.txt is taken, so the one box is the refusal. The selection is still a.txt, and Del
        // removes that.
        QTest::newRow("refused") << "b.txt" << QStringList{"a.txt"} << QStringList{"b.txt", "sub\\c.txt"} << 1;
        // Gone from the list into its folder: nothing is selected, and Del says so.
        QTest::newRow("into a folder") << "sub\\a.txt" << QStringList{}
                                       << QStringList{"sub\\a.txt", "b.txt", "sub\\c.txt"} << 1;
    }

    // Drives the rename through the list's own inline editor, then reads the container back from
    // disk to see what the rename and the Del left in it.
    void ARenamedEntryStaysSelected()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, selected);
        QFETCH(QStringList, names);
        QFETCH(int, boxes);
        TScriptedDialogs dialogs;
        TBoxNotices notices;
        TQuiverForm form;
        ShowForm(form);
        const std::string path = MakeContainer(*FDir, "r.pak", ckPAK,
                                               {{"a.txt", "a"}, {"b.txt", "b"}, {"sub\\c.txt", "c"}});
        form.OpenContainer(Q(path));
        ClickRow(form, "a.txt");
        QAbstractItemView* view = form.LVDir->ReportView();
        QTest::keyClick(view, Qt::Key_F2);
        // F2 opens the editor and focus may reach it later. The cast is repeated below because
        // QTRY_VERIFY only checks its expression and hands back no value.
        QTRY_VERIFY(qobject_cast<QLineEdit*>(QApplication::focusWidget()));
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        // Whatever part of the old name the editor selects at first, the typed text must replace
        // all of it.
        editor->selectAll();
        QTest::keyClicks(editor, typed);
        QTest::keyClick(editor, Qt::Key_Return);
        // The rename runs once the editor has closed: done, or refused in a box.
        QTRY_VERIFY(ContainerNames(path).first() != "a.txt" || !dialogs.Boxes.empty());
        // The list may be refilled after the container has changed, so the selection is waited for
        // rather than read once.
        QTRY_COMPARE(SelectedCaptions(form), selected);
        // Both sides are booleans: the panel has to be empty exactly when no entry is expected to
        // be selected.
        QTRY_COMPARE(form.SelectionPanel->text().isEmpty(), selected.isEmpty());
        if (!selected.isEmpty())
            QVERIFY2(form.SelectionPanel->text().startsWith("1 selected"), qPrintable(form.SelectionPanel->text()));
        // Focus was in the editor, and Del has to reach the list.
        view->setFocus();
        QTest::keyClick(view, Qt::Key_Delete);
        QCOMPARE(ContainerNames(path), names);
        // Counts the boxes of both steps together: a refused rename gives one, and so does a Del
        // with nothing selected.
        QCOMPARE(static_cast<int>(dialogs.Boxes.size()), boxes);
    }
    // Each filter leaves exactly one row, which is what the test waits for before it reads the
    // status panel.
    void AFilteredListCountsWhatItShows_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("allDirectories");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("filtered");
        QTest::addColumn<QString>("unfiltered");
        QTest::newRow("flat") << int(ckGOB) << false << "a*"
                              << "1 of 3 shown"
                              << "3 File(s)";
        // The top directory lists A.TXT and B.TXT, hence "of 2"; SUB\C.TXT counts only in the 3 of
        // the whole file.
        QTest::newRow("directory") << int(ckPAK) << false << "a*"
                                   << "1 of 2 shown in directory (3 in file)"
                                   << "2 File(s) in directory (3 in file)";
        // C.TXT lies in SUB, so "c*" can find it only while all directories are listed. The total
        // is then 3 and the filtered text drops its "in file" part.
        QTest::newRow("all directories") << int(ckPAK) << true << "c*"
                                         << "1 of 3 shown"
                                         << "3 File(s) in directory (3 in file)";
    }

    void AFilteredListCountsWhatItShows()
    {
        QFETCH(int, kind);
        QFETCH(bool, allDirectories);
        QFETCH(QString, filter);
        QFETCH(QString, filtered);
        QFETCH(QString, unfiltered);
        TScriptedDialogs dialogs;
        TQuiverForm form;
        ShowForm(form);
        // Only the PAK case puts the third entry in a directory; the GOB case keeps all three
        // names flat.
        const bool dirs = kind == ckPAK;
        form.OpenContainer(Q(MakeContainer(*FDir, dirs ? "f.pak" : "f.gob", static_cast<ContainerKind>(kind),
                                           {{"A.TXT", "a"}, {"B.TXT", "b"}, {dirs ? "SUB\\C.TXT" : "C.TXT", "c"}})));
        // A QCheckBox reacts to clicks on its indicator and label, not on its whole rectangle, so
        // the click goes near the left edge at half height.
        if (allDirectories)
            QTest::mouseClick(form.FindBar->AllDirectories, Qt::LeftButton, Qt::NoModifier,
                              QPoint(4, form.FindBar->AllDirectories->height() / 2));
        // Ctrl+F moves focus to the filter field. The keys that follow go to whichever widget has
        // focus, so this must come first.
        QTest::keyClick(form.LVDir->ReportView(), Qt::Key_F, Qt::ControlModifier);
        QTest::keyClicks(QApplication::focusWidget(), filter);
        QTRY_COMPARE(form.LVDir->Count(), 1);
        QCOMPARE(form.StatusPanel->text(), filtered);
        // Escape drops the filter, and the status text has to return to the unfiltered count.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_COMPARE(form.StatusPanel->text(), unfiltered);
    }
    // The rows are three reasons for failure, each with the end of the message it must give.
    void AFailedOpenSaysWhyAndLeavesNoTitleBehind_data()
    {
        QTest::addColumn<QString>("chosen");  // made in the test's directory
        QTest::addColumn<QString>("said");
        QTest::newRow("no container") << "notes.txt"
                                      << "notes.txt is not a container";
        QTest::newRow("missing") << "gone.gob"
                                 << "gone.gob not found";
        QTest::newRow("a directory") << "adir.pak"
                                     << "adir.pak is a directory, not a container";
    }

    // Tries the same bad path twice, through the Open dialog of a window that already shows a
    // container and as an argument to a new window.
    void AFailedOpenSaysWhyAndLeavesNoTitleBehind()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, said);
        // The directory carries a container's extension, so its name alone does not give it away.
        // gone.gob is not created in any row.
        std::filesystem::create_directory(FDir->File("adir.pak"));
        WriteFile(FDir->File("notes.txt"), "just text");
        const QString path = Q(FDir->File(chosen.toStdString()));
        // Outlives both forms, so the message of the second one is found at index 1.
        TScriptedDialogs dialogs;
        {
            TQuiverForm form;
            ShowForm(form);
            // A good container comes first, so that there are a title and a row for the failed
            // open to clear.
            form.OpenContainer(Q(MakeContainer(*FDir, "good.gob", ckGOB, {{"A.TXT", "a"}})));
            dialogs.FileAnswers.push_back({path});
            QTest::keyClick(form.LVDir->ReportView(), Qt::Key_O, Qt::ControlModifier);
            QCOMPARE(dialogs.Messages.size(), 1);
            // Only the end is compared, which leaves room for the directory in front of the file
            // name.
            QVERIFY2(dialogs.Messages[0].endsWith(said), qPrintable(dialogs.Messages[0]));
            QCOMPARE(form.LVDir->Count(), 0);
            QCOMPARE(form.windowTitle(), QStringLiteral("Quiver"));
        }
        // The same from the command line.
        TQuiverForm form(QStringList{path});
        ShowForm(form);
        // The open from the command line may run only after the constructor has returned, so its
        // message is waited for.
        QTRY_COMPARE(dialogs.Messages.size(), 2);
        QVERIFY2(dialogs.Messages[1].endsWith(said), qPrintable(dialogs.Messages[1]));
        QCOMPARE(form.windowTitle(), QStringLiteral("Quiver"));
    }

    // Deletes the file behind the window's back and expects the same sentence in three places:
    // status bar, preview and the box of a failed extract.
    void AContainerDeletedWhileOpenIsSaidToBeGone()
    {
        TScriptedDialogs dialogs;
        TQuiverForm form;
        ShowForm(form);
        const std::string path = MakeContainer(*FDir, "gone.gob", ckGOB, {{"A.TXT", "a"}, {"B.TXT", "b"}});
        form.OpenContainer(Q(path));
        std::filesystem::remove(path);
        const QString gone = QStringLiteral("gone.gob is no longer on disk");
        // No key or click comes between the deletion and this check: the window has to notice the
        // loss by itself.
        QTRY_COMPARE(form.statusBar()->currentMessage(), gone);
        // The preview of the entry clicked.
        ClickRow(form, "A.TXT");
        // Searches all labels of the preview for the text. A hidden label does not count, since
        // the user could not read it.
        QTRY_VERIFY([&] {
            const QList<QLabel*> labels = form.Preview->findChildren<QLabel*>();
            return std::any_of(labels.begin(), labels.end(),
                               [&](const QLabel* label) { return label->isVisible() && label->text() == gone; });
        }());
        // Extract of it.
        dialogs.FileAnswers.push_back({Q(FDir->File("A.TXT"))});
        QTest::keyClick(form.LVDir->ReportView(), Qt::Key_E, Qt::ControlModifier);
        // Exactly one box, from the extract; the status bar and the preview gave their notice
        // without one.
        QCOMPARE(dialogs.Boxes.size(), std::size_t(1));
        QCOMPARE(dialogs.Boxes[0].Text, gone);
        // The failed extract must not leave an empty or partial file at the chosen target.
        QVERIFY(!std::filesystem::exists(FDir->File("A.TXT")));
    }
    void EveryMenusKeysAreItsOwn()
    {
        TScriptedDialogs dialogs;
        TQuiverForm form;
        ShowForm(form);
        form.OpenContainer(Q(MakeContainer(*FDir, "m.pak", ckPAK, {{"A.TXT", "a"}})));
        // The menu bar is checked like a menu, since its titles have Alt letters that can clash
        // too.
        QList<QWidget*> menus{form.menuBar()};
        for (QMenu* menu : form.findChildren<QMenu*>())
            menus << menu;
        for (QWidget* menu : menus) {
            // Started afresh for each menu: the same letter may serve in two different menus.
            QMap<QChar, QString> taken;
            for (const QAction* action : menu->actions()) {
                const QString caption = action->text();
                // Finds the letter after the first single "&". "&&" stands for a plain ampersand,
                // so the search steps over both: in "Save && &Quit" it meets the pair at 5, goes
                // on from 7, finds the "&" at 8 and takes Q. An "&" at the very end has no letter
                // and ends the loop.
                for (qsizetype i = caption.indexOf(QLatin1Char('&')); i >= 0 && i + 1 < caption.size();
                     i = caption.indexOf(QLatin1Char('&'), i + 2)) {
                    if (caption[i + 1] == QLatin1Char('&'))
                        continue;
                    // Menu letters work in either case, so "&o" and "&O" would clash.
                    const QChar key = caption[i + 1].toUpper();
                    QVERIFY2(!taken.contains(key),
                             qPrintable(menu->objectName() + ": " + taken.value(key) + " and " + caption));
                    taken[key] = caption;
                    break;
                }
            }
        }
        // The letter runs its entry at once, as it does only when no other entry has it.
        for (const auto& [letter, title] :
             {std::pair{Qt::Key_O, "Open Container"}, std::pair{Qt::Key_F, "Add Folder to Container"}}) {
            QTest::keyClick(&form, Qt::Key_F, Qt::AltModifier);
            QTRY_VERIFY(form.File1->isVisible());
            // Taken before the key, so that the wait below is for one more dialog, whatever was
            // asked earlier.
            const std::size_t asked = dialogs.FileDialogs.size();
            QTest::keyClick(form.File1, letter);
            QTRY_COMPARE(dialogs.FileDialogs.size(), asked + 1);
            QCOMPARE(dialogs.FileDialogs.back().Title, QString::fromLatin1(title));
            // The menu must have closed before the next round presses Alt+F, or the letter would
            // go to a menu still open.
            QTRY_VERIFY(!form.File1->isVisible());
        }
    }
    // Open, Add and Extract each remember a folder of their own. Three different folders are used,
    // so that one purpose picking up another's would show in the list.
    void FileDialogsStartWhereTheirPurposeLastWent()
    {
        for (const char* folder : {"open", "add", "out"})
            std::filesystem::create_directory(FDir->File(folder));
        const QString opened = Q(FDir->File("open"));
        const QString added = Q(FDir->File("add"));
        const QString extracted = Q(FDir->File("out"));
        const std::string path = MakeContainer(*FDir, "open/c.gob", ckGOB, {{"A.TXT", "a"}});
        WriteFile(FDir->File("add/new.txt"), "n");
        TScriptedDialogs dialogs;
        TQuiverForm form;
        ShowForm(form);
        QAbstractItemView* view = form.LVDir->ReportView();
        // Each purpose once, with an answer; then each again, cancelled.
        dialogs.FileAnswers = {{Q(path)}, {added + "/new.txt"}, {extracted + "/A.TXT"}};
        // The keys follow the order of the answers queued above: open, add, extract. Changing one
        // order without the other hands a dialog the wrong path.
        QTest::keyClick(view, Qt::Key_O, Qt::ControlModifier);
        QTest::keyClick(view, Qt::Key_Insert);
        // Extract works on the selection, so the entry is clicked first.
        ClickRow(form, "A.TXT");
        QTest::keyClick(view, Qt::Key_E, Qt::ControlModifier);
        QTest::keyClick(view, Qt::Key_O, Qt::ControlModifier);
        QTest::keyClick(view, Qt::Key_Insert);
        QTest::keyClick(view, Qt::Key_E, Qt::ControlModifier);
        QStringList started;
        for (const TFileDialogRequest& request : dialogs.FileDialogs)
            started << request.InitialDir;
        // The first three dialogs start at "" because the settings are at their defaults; the next
        // three start where each purpose was last answered.
        QCOMPARE(started, (QStringList{"", "", "", opened, added, extracted}));
        QVERIFY(std::filesystem::exists(FDir->File("out/A.TXT")));

        // And in the next run.
        SaveSettings();
        // Clears the values in memory, so that what is compared below can only come from the saved
        // settings.
        Settings = TSettings();
        LoadSettings();
        QCOMPARE((QStringList{Settings.OpenFolder, Settings.AddFolder, Settings.ExtractFolder}),
                 (QStringList{opened, added, extracted}));
    }
#ifndef _WIN32
    void ASignalThatEndsTheProgramTakesItsTemporaryDirectory_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("terminate") << int(SIGTERM);
        QTest::newRow("hang-up") << int(SIGHUP);
        QTest::newRow("interrupt") << int(SIGINT);
    }

    // Starts this same program again as a child, with the variable that sends main down its other
    // branch, then ends it with the row's signal.
    void ASignalThatEndsTheProgramTakesItsTemporaryDirectory()
    {
        QFETCH(int, signal);
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QUIVER_TEST_TEMPDIR_CHILD"), QStringLiteral("1"));
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForStarted());
        // The child prints its directory after the copy is written, so a complete line means that
        // there is something to clean up.
        QTRY_VERIFY(child.canReadLine());
        const QString directory = QString::fromLocal8Bit(child.readLine()).trimmed();
        // Without this, the last check would also pass for a directory that was never made.
        QVERIFY(QFileInfo::exists(directory + "/opened/copy.txt"));
        ::kill(static_cast<pid_t>(child.processId()), signal);
        QVERIFY(child.waitForFinished(10000));
        // QProcess reports CrashExit for a process ended by a signal. The child therefore has to
        // remove its directory and still die of the signal, not exit normally.
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
        QVERIFY2(!QFileInfo::exists(directory), qPrintable(directory));
    }
#endif
};

// With QUIVER_TEST_TEMPDIR_CHILD set, the program makes its temporary directory with a
// copy in it, says where, and waits for a signal.
int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    // Must be tested before qExec, or the child would run the whole test class and start children
    // of its own.
    if (qEnvironmentVariableIsSet("QUIVER_TEST_TEMPDIR_CHILD")) {
        QFile copy(OpenedDir() + "/copy.txt");
        if (!copy.open(QIODevice::WriteOnly))
            return 1;
        std::printf("%s\n", qPrintable(TempDir()));
        // Output to a pipe is buffered, so without the flush the parent would wait for a line that
        // stays in the child.
        std::fflush(stdout);
        return QApplication::exec();
    }
    // Fixes the logical resolution at 96 dpi, so that font sizes in pixels do not depend on the
    // screen.
    application.setAttribute(Qt::AA_Use96Dpi, true);
    WindowSaysTest test;
    // qExec returns the number of failed tests, which makes the exit status 0 only when all
    // passed.
    return QTest::qExec(&test, argc, argv);
}
#include "WindowSaysTest.moc"
