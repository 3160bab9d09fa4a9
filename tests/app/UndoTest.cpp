// Every change the window makes can be taken back: Edit > Undo and Redo, named after the
// change, and File > History... for any version kept. The history lies on disk, in a
// temporary state directory of each test's own.

#include "AppFixture.h"
#include "AppTestSupport.h"
#include "HistoryForm.h"
#include "Quiver.h"
#include "Settings.h"
#include "containers/History.h"
#include "support/TestSupport.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <QTreeWidget>
#include <QtTest>

#include <filesystem>

#include <sys/stat.h>

using namespace quiver;
using namespace quiver::test;

namespace {

using TEntries = std::vector<TNamedData>;
namespace fs = std::filesystem;

// A menu entry's caption as the user reads it.
QString Shown(const QAction* action)
{
    // Qt marks a menu's shortcut letter with an ampersand, so "&Undo" is compared as "Undo". The
    // text is a copy; the action keeps its own.
    return action->text().remove(QLatin1Char('&'));
}

// Builds a new THistory on each call, so a test sees the versions as they stand now and not what
// the window last read. They come oldest first, which makes back() the newest.
std::vector<THistoryEntry> HistoryOf(const std::string& path)
{
    return THistory(path).Entries();
}

// The rows carry these values as int, which QFETCH can fetch without a metatype declared for the
// enum.
enum TChangeBy { cbDeleteOne, cbDeleteSeveral, cbInsert, cbRename, cbMoveUp };
enum TCommandRunning { crExtraction, crAdd };

}  // namespace

// Drives a real TQuiverForm by keys and clicks, then compares three things that have to agree: the
// bytes of the container on disk, the captions in the list, and the texts and states of the Undo
// and Redo actions. Dialogs are answered by TScriptedDialogs, whose answers are queued before the
// key that opens the dialog.
class UndoTest : public QObject, private TWindowTestFiles {
    Q_OBJECT

private:
    // Held by a pointer so that init can start a new one for each test and cleanup can end it at a
    // fixed point.
    std::unique_ptr<THistoryHome> FHistoryHome;

    static QAbstractItemView* View(const TQuiverForm& form) { return form.LVDir->ReportView(); }

    // Keys go to the list's view, where a user working in the list would have the focus; the
    // window's own shortcuts, such as Ctrl+Z, have to work from there.
    static void Press(const TQuiverForm& form, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(View(form), key, modifiers);
    }

    // Deletes the entry of caption with the Del key, and waits for the list to show it gone.
    static void DeleteByKey(TQuiverForm& form, const QString& caption)
    {
        ClickRow(form, caption);
        Press(form, Qt::Key_Delete);
        // The list may change before the command has ended. The second wait matters to callers
        // that press another key at once, because a key arriving while a command runs may be
        // ignored.
        QTRY_VERIFY(!Captions(*form.LVDir).contains(caption));
        QTRY_VERIFY(!form.InCommand());
    }

private slots:
    void init()
    {
        // Settings is global to the process, so what a former test left in it has to go before a
        // window is built.
        Settings = TSettings();
        FHistoryHome = std::make_unique<THistoryHome>();
        FDir = std::make_unique<TTempDir>();
    }

    void cleanup()
    {
        // Takes down what init built, in reverse order. The form is a local of the test and is
        // already gone by now, so nothing still has the container open in a window.
        FDir.reset();
        FHistoryHome.reset();
    }

    // The title follows "Undo " and "Redo " in the menu, while said opens the status bar message.
    // One entry is called by its name, several by their number.
    void EachChangeIsNamedAndTakenBackAndGivenAgain_data()
    {
        QTest::addColumn<int>("by");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("said");
        QTest::newRow("Del on one entry") << int(cbDeleteOne) << int(ckGOB) << "Delete of B.TXT"
                                          << "Deleted B.TXT";
        QTest::newRow("Del on two entries") << int(cbDeleteSeveral) << int(ckGOB) << "Delete of 2 entries"
                                            << "Deleted 2 entries";
        QTest::newRow("Ins") << int(cbInsert) << int(ckGOB) << "Add of NEW.TXT"
                             << "Added NEW.TXT";
        QTest::newRow("F2") << int(cbRename) << int(ckGOB) << "Rename of A.TXT"
                            << "Renamed A.TXT to Z.TXT";
        // C starts as the third entry and ends as the second, so the position in the message
        // counts from 1.
        QTest::newRow("Ctrl+Up in a WAD") << int(cbMoveUp) << int(ckWAD) << "Move of C"
                                          << "Moved C to position 2";
    }

    // Goes through change, undo, Ctrl+Y, undo and Ctrl+Shift+Z, and expects the file to alternate
    // between the same two images. Whole files are compared, so an undo has to bring back the
    // exact bytes and not merely the same entries.
    void EachChangeIsNamedAndTakenBackAndGivenAgain()
    {
        QFETCH(int, by);
        QFETCH(int, kind);
        QFETCH(QString, title);
        QFETCH(QString, said);
        TEntries entries{{"A.TXT", "a"}, {"B.TXT", "bb"}, {"C.TXT", "ccc"}};
        if (kind == ckWAD)
            entries = {{"A", "a"}, {"B", "bb"}, {"C", "ccc"}};
        const std::string path = MakeContainer(*FDir, kind == ckWAD ? "u.wad" : "u.gob", ContainerKind(kind), entries);
        const std::string before = ReadFile(path);
        TScriptedDialogs dialogs;
        TQuiverForm form;
        ShowForm(form);
        form.OpenContainer(Q(path));
        const QStringList listed = Captions(*form.LVDir);
        // Without a version to go back to, the action drops the name of the change and is
        // disabled; the same holds for Redo.
        QCOMPARE(Shown(form.Undo1), QStringLiteral("Undo"));
        QVERIFY(!form.Undo1->isEnabled());
        QCOMPARE(Shown(form.Redo1), QStringLiteral("Redo"));
        QVERIFY(!form.Redo1->isEnabled());

        View(form)->setFocus();
        switch (by) {
        case cbDeleteOne:
            ClickRow(form, "B.TXT");
            Press(form, Qt::Key_Delete);
            break;
        case cbDeleteSeveral:
            ClickRow(form, "A.TXT");
            // The Ctrl click adds C.TXT to the selection and leaves B.TXT out. Two entries that
            // are not neighbours still go in one deletion, which one undo takes back.
            ClickRow(form, "C.TXT", Qt::ControlModifier);
            Press(form, Qt::Key_Delete);
            break;
        case cbInsert:
            WriteFile(FDir->File("NEW.TXT"), "new");
            // Queued ahead of the key press, since the file dialog takes its answer while it is
            // open.
            dialogs.FileAnswers.push_back({Q(FDir->File("NEW.TXT"))});
            Press(form, Qt::Key_Insert);
            break;
        case cbRename: {
            ClickRow(form, "A.TXT");
            Press(form, Qt::Key_F2);
            // The name is edited in a line edit that the list opens itself; it is found by having
            // the focus, which may take a moment.
            QTRY_VERIFY(qobject_cast<QLineEdit*>(QApplication::focusWidget()));
            auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
            // Whatever part of the old name the editor selects at first, the typed text has to
            // replace the whole of it.
            editor->selectAll();
            QTest::keyClicks(editor, QStringLiteral("Z.TXT"));
            QTest::keyClick(editor, Qt::Key_Return);
            break;
        }
        case cbMoveUp:
            ClickRow(form, "C");
            Press(form, Qt::Key_Up, Qt::ControlModifier);
            break;
        }
        // The changed bytes are awaited first because InCommand reads false both before a command
        // has begun and after it has ended. Once the file differs, a false InCommand means the
        // end.
        QTRY_VERIFY(ReadFile(path) != before);
        QTRY_VERIFY(!form.InCommand());
        const std::string after = ReadFile(path);
        const QStringList changed = Captions(*form.LVDir);
        QCOMPARE(Shown(form.Undo1), "Undo " + title);
        QVERIFY(form.Undo1->isEnabled());
        // A new change leaves nothing to redo.
        QVERIFY(!form.Redo1->isEnabled());
        QCOMPARE(form.statusBar()->currentMessage(), said + ". Ctrl+Z undoes it.");

        View(form)->setFocus();
        Press(form, Qt::Key_Z, Qt::ControlModifier);
        QTRY_COMPARE(ReadFile(path), before);
        QTRY_COMPARE(Captions(*form.LVDir), listed);
        QTRY_VERIFY(!form.InCommand());
        QCOMPARE(Shown(form.Undo1), QStringLiteral("Undo"));
        QVERIFY(!form.Undo1->isEnabled());
        QCOMPARE(Shown(form.Redo1), "Redo " + title);
        QVERIFY(form.Redo1->isEnabled());
        // Only the first letter changes case: "Deleted B.TXT" becomes "deleted B.TXT", and the
        // message reads "Undid: deleted B.TXT. Ctrl+Y redoes it."
        const QString undone = said.left(1).toLower() + said.mid(1);
        QCOMPARE(form.statusBar()->currentMessage(), "Undid: " + undone + ". Ctrl+Y redoes it.");

        // Redo has two keys; between them an undo again.
        Press(form, Qt::Key_Y, Qt::ControlModifier);
        QTRY_COMPARE(ReadFile(path), after);
        QTRY_VERIFY(!form.InCommand());
        QCOMPARE(Captions(*form.LVDir), changed);
        QCOMPARE(Shown(form.Undo1), "Undo " + title);
        QVERIFY(!form.Redo1->isEnabled());
        Press(form, Qt::Key_Z, Qt::ControlModifier);
        QTRY_COMPARE(ReadFile(path), before);
        QTRY_VERIFY(!form.InCommand());
        Press(form, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QTRY_COMPARE(ReadFile(path), after);
        QTRY_VERIFY(!form.InCommand());
        QCOMPARE(Captions(*form.LVDir), changed);
        // Neither the change nor its undos and redos may ask a question or report an error, as
        // nobody else touched the file.
        QVERIFY(dialogs.Boxes.empty());
        QVERIFY(dialogs.Messages.isEmpty());
    }

    // Takes the dialog's answers from the script and checks what the window does with them: a
    // restore, a clearing that is refused, a clearing that is confirmed, and a look at the emptied
    // history.
    void TheHistoryDialogRestoresAChosenVersionAndClearEmptiesIt()
    {
        const std::string path = MakeContainer(*FDir, "h.gob", ckGOB, {{"A.TXT", "a"}, {"B.TXT", "b"}, {"C.TXT", "c"}});
        const std::string original = ReadFile(path);
        TScriptedDialogs dialogs;
        TQuiverForm form;
        ShowForm(form);
        QVERIFY(!form.History1->isEnabled());
        form.OpenContainer(Q(path));
        QVERIFY(form.History1->isEnabled());
        View(form)->setFocus();
        // A deletion stores the container as it was just before. Version 1 therefore holds A, B
        // and C, version 2 holds A and C, and the file itself ends with A alone.
        DeleteByKey(form, "B.TXT");
        DeleteByKey(form, "C.TXT");
        const std::string onlyA = ReadFile(path);

        // The oldest version is the container before both deletes.
        dialogs.HistoryAnswers.push_back({THistoryChoice::hcRestore, 1});
        Press(form, Qt::Key_H, Qt::ControlModifier);
        QTRY_COMPARE(ReadFile(path), original);
        QTRY_VERIFY(!form.InCommand());
        QCOMPARE(Captions(*form.LVDir), (QStringList{"A.TXT", "B.TXT", "C.TXT"}));
        QCOMPARE(dialogs.HistoryDialogs.size(), std::size_t(1));
        QCOMPARE(dialogs.HistoryDialogs[0].Container, QStringLiteral("h.gob"));
        const std::vector<THistoryRow>& rows = dialogs.HistoryDialogs[0].Rows;
        // The rows are those handed to the dialog when it opened, so the version that the restore
        // then adds is not among them. They run newest first: 2, then 1.
        QCOMPARE(rows.size(), std::size_t(2));
        QCOMPARE(rows[0].Number, std::uint64_t(2));
        QCOMPARE(rows[0].Summary, QStringLiteral("deleted C.TXT"));
        QCOMPARE(rows[1].Number, std::uint64_t(1));
        QCOMPARE(rows[1].Summary, QStringLiteral("deleted B.TXT"));
        QCOMPARE(form.statusBar()->currentMessage(), QStringLiteral("Restored version 1. Ctrl+Z undoes it."));
        // A restore is a change like the others and gets a title of its own. Undoing it leads back
        // to the file with A alone, the state just before the restore.
        QCOMPARE(Shown(form.Undo1), QStringLiteral("Undo Restore of version 1"));
        Press(form, Qt::Key_Z, Qt::ControlModifier);
        QTRY_COMPARE(ReadFile(path), onlyA);
        QTRY_VERIFY(!form.InCommand());

        // Clear asks first; No keeps every version.
        const std::size_t kept = HistoryOf(path).size();
        dialogs.HistoryAnswers.push_back({THistoryChoice::hcClear});
        // The assignment replaces the whole queue, so no answer left from before can reach this
        // box.
        dialogs.BoxAnswers = {idNo};
        Press(form, Qt::Key_H, Qt::ControlModifier);
        // Clearing does not alter the container, so there are no new bytes to wait for; the count
        // of boxes shows that the question was asked. The count runs on through the test, hence 2
        // after the second clearing.
        QTRY_COMPARE(dialogs.Boxes.size(), std::size_t(1));
        QTRY_VERIFY(!form.InCommand());
        QCOMPARE(dialogs.Boxes[0].Caption, QStringLiteral("Clear History"));
        QCOMPARE(HistoryOf(path).size(), kept);
        QVERIFY(form.Undo1->isEnabled());

        dialogs.HistoryAnswers.push_back({THistoryChoice::hcClear});
        dialogs.BoxAnswers = {idYes};
        Press(form, Qt::Key_H, Qt::ControlModifier);
        QTRY_COMPARE(dialogs.Boxes.size(), std::size_t(2));
        QTRY_VERIFY(!form.InCommand());
        QVERIFY(HistoryOf(path).empty());
        // Clearing drops the versions, not the present state: the container still holds A alone.
        QCOMPARE(ReadFile(path), onlyA);
        QCOMPARE(Shown(form.Undo1), QStringLiteral("Undo"));
        QVERIFY(!form.Undo1->isEnabled());
        QVERIFY(!form.Redo1->isEnabled());
        QCOMPARE(form.statusBar()->currentMessage(), QStringLiteral("The history of h.gob was cleared"));
        Press(form, Qt::Key_H, Qt::ControlModifier);
        // The fourth dialog of this test, after the restore, the refused clearing and the
        // confirmed one. A container without versions can still open it, with no rows.
        QTRY_COMPARE(dialogs.HistoryDialogs.size(), std::size_t(4));
        QVERIFY(dialogs.HistoryDialogs.back().Rows.empty());
        QVERIFY(dialogs.Messages.isEmpty());
    }

    // The button column holds the object name to look up in the form; an empty one stands for the
    // Escape key, which has to count as Close.
    void TheHistoryFormHandsBackWhatTheUserChose_data()
    {
        QTest::addColumn<int>("action");
        QTest::addColumn<QString>("button");
        QTest::newRow("Restore of the older version") << int(THistoryChoice::hcRestore) << "BNRestore";
        QTest::newRow("Clear History") << int(THistoryChoice::hcClear) << "BNClear";
        QTest::newRow("Close") << int(THistoryChoice::hcClose) << "BNClose";
        QTest::newRow("Escape") << int(THistoryChoice::hcClose) << QString();
    }

    // Runs the real THistoryForm, which the other tests replace by scripted answers, and works it
    // with the mouse and the keyboard.
    void TheHistoryFormHandsBackWhatTheUserChose()
    {
        QFETCH(int, action);
        QFETCH(QString, button);
        // Oldest first, as the history gives them; the dialog lists the newest first.
        std::vector<THistoryEntry> entries(2);
        // The numbers 4 and 7 differ from the places in the list, so a form that handed back a
        // row's index instead of its version number would be caught.
        entries[0].Number = 4;
        entries[0].Summary = "deleted B.TXT";
        entries[0].Size = 3000;
        entries[1].Number = 7;
        entries[1].Summary = "renamed A.TXT to Z.TXT";
        entries[1].Size = 40;
        // HistoryRows turns the order round: number 7 becomes row 0 and number 4 row 1.
        const std::vector<THistoryRow> rows = HistoryRows(entries);
        QCOMPARE(rows.size(), std::size_t(2));
        QCOMPARE(rows[0].Number, std::uint64_t(7));
        QCOMPARE(rows[1].Summary, QStringLiteral("deleted B.TXT"));

        THistoryForm form;
        // Starts as true, so the check after the dialog also fails if the callback never got to
        // read the button.
        bool restoreOffered = true;
        // ChooseVersion does not return until the dialog is closed, so the clicks have to be
        // arranged beforehand. The timer fires once an event loop runs, which is the dialog's own.
        QTimer::singleShot(0, &form, [&] {
            QTRY_VERIFY(form.isVisible());
            // Nothing is restored before a version is picked.
            restoreOffered = form.BNRestore->isEnabled();
            QTreeWidgetItem* older = form.LVVersions->topLevelItem(1);
            // visualItemRect is measured in the viewport, so the click has to go there and not to
            // the tree widget around it.
            QTest::mouseClick(form.LVVersions->viewport(), Qt::LeftButton, {},
                              form.LVVersions->visualItemRect(older).center());
            if (button.isEmpty())
                QTest::keyClick(&form, Qt::Key_Escape);
            else
                QTest::mouseClick(form.findChild<QPushButton*>(button), Qt::LeftButton);
        });
        const THistoryChoice choice = form.ChooseVersion(QStringLiteral("h.gob"), rows);
        QVERIFY(!restoreOffered);
        QCOMPARE(int(choice.Action), action);
        // The number means something for a restore alone; the other actions leave it unchecked.
        if (action == THistoryChoice::hcRestore)
            QCOMPARE(choice.Number, std::uint64_t(4));
        QCOMPARE(form.LVVersions->topLevelItem(0)->text(2), QStringLiteral("renamed A.TXT to Z.TXT"));
        QVERIFY(form.Label1->text().contains(QStringLiteral("h.gob")));

        // Without versions there is nothing to restore or clear.
        QTimer::singleShot(0, &form, [&] {
            // The same form is opened a second time, so a selection or an enabled button left from
            // the first run would show here.
            QTRY_VERIFY(form.isVisible());
            restoreOffered = form.BNRestore->isEnabled() || form.BNClear->isEnabled();
            QTest::mouseClick(form.BNClose, Qt::LeftButton);
        });
        QCOMPARE(int(form.ChooseVersion(QStringLiteral("h.gob"), {}).Action), int(THistoryChoice::hcClose));
        QVERIFY(!restoreOffered);
    }

    void AnUndoOverAnotherProgramsChangeAsksFirst_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("No leaves the other program's change") << int(idNo);
        QTest::newRow("Yes restores all the same") << int(idYes);
    }

    // Lets the window make one change, replaces the file from outside, and then asks for an undo,
    // which would throw away what the other program wrote.
    void AnUndoOverAnotherProgramsChangeAsksFirst()
    {
        QFETCH(int, answer);
        const std::string path = MakeContainer(*FDir, "o.gob", ckGOB, {{"A.TXT", "a"}, {"B.TXT", "b"}});
        const std::string original = ReadFile(path);
        // Built as a container of its own and read back, so that the overwritten file is still one
        // the window can open.
        const std::string outside =
            ReadFile(MakeContainer(*FDir, "other.gob", ckGOB, {{"A.TXT", "a"}, {"X.TXT", "from elsewhere"}}));
        TScriptedDialogs dialogs;
        TQuiverForm form;
        ShowForm(form);
        form.OpenContainer(Q(path));
        View(form)->setFocus();
        DeleteByKey(form, "B.TXT");
        WriteFile(path, outside);
        // The window reads the change by itself.
        QTRY_COMPARE(Captions(*form.LVDir), (QStringList{"A.TXT", "X.TXT"}));
        QTRY_VERIFY(!form.InCommand());
        // The version stored by the deletion still exists, so the undo stays on offer although the
        // file is no longer the one the window wrote.
        QVERIFY(form.Undo1->isEnabled());

        dialogs.BoxAnswers = {answer};
        View(form)->setFocus();
        Press(form, Qt::Key_Z, Qt::ControlModifier);
        QTRY_COMPARE(dialogs.Boxes.size(), std::size_t(1));
        QTRY_VERIFY(!form.InCommand());
        QVERIFY(dialogs.Boxes[0].Text.contains(QStringLiteral("was changed by another program")));
        // Compares the low four bits, where the choice of buttons lies, and ignores flags above
        // them.
        QCOMPARE(dialogs.Boxes[0].Flags & 0x0F, int(mbYesNo));
        if (answer == idNo) {
            QCOMPARE(ReadFile(path), outside);
            QCOMPARE(Captions(*form.LVDir), (QStringList{"A.TXT", "X.TXT"}));
            // After a No the history still has the one version of the deletion, and the same undo
            // can be asked for again.
            QCOMPARE(HistoryOf(path).size(), std::size_t(1));
            QCOMPARE(form.statusBar()->currentMessage(), QStringLiteral("o.gob was not changed"));
            QVERIFY(form.Undo1->isEnabled());
        } else {
            QCOMPARE(ReadFile(path), original);
            QCOMPARE(Captions(*form.LVDir), (QStringList{"A.TXT", "B.TXT"}));
            const std::vector<THistoryEntry> history = HistoryOf(path);
            // An undo adds a version instead of using one up: the deletion's version stays and the
            // newest is marked as an undo.
            QCOMPARE(history.size(), std::size_t(2));
            QVERIFY(history.back().IsUndo());
            // What the other program wrote is a version too: the undo can be taken back.
            QCOMPARE(ReadFile(THistory(path).VersionFile(history.back().Number)), outside);
        }
        QVERIFY(dialogs.Messages.isEmpty());
    }

    void CtrlZWhileAnotherCommandRunsChangesNothing_data()
    {
        QTest::addColumn<int>("running");
        QTest::newRow("an extraction") << int(crExtraction);
        QTest::newRow("an add") << int(crAdd);
    }

    // Presses Ctrl+Z at two moments in which a command is under way, then checks that the key was
    // neither obeyed at the time nor saved for later. An undo that got through would bring C.DAT
    // back.
    void CtrlZWhileAnotherCommandRunsChangesNothing()
    {
        QFETCH(int, running);
        const TEntries entries{{"A.DAT", Pattern(70000, 1)}, {"B.DAT", Pattern(3000, 2)}, {"C.DAT", "c"}};
        const std::string path = MakeContainer(*FDir, "j.gob", ckGOB, entries);
        const std::string original = ReadFile(path);
        TScriptedDialogs dialogs;
        TBoxNotices notices;
        TQuiverForm form;
        ShowForm(form);
        form.OpenContainer(Q(path));
        View(form)->setFocus();
        DeleteByKey(form, "C.DAT");
        const std::string afterDelete = ReadFile(path);

        // Ctrl+Z while the command's dialog is up, and again while its job asks a question.
        bool undoOfferedInJob = true;
        bool jobAsked = false;
        // Runs for the file dialog as well as for the box. While the file dialog is up no box has
        // been recorded, so it presses the key and leaves; with the box up it also notes whether a
        // job is running and whether Undo is enabled.
        dialogs.WhileShown = [&] {
            // The dialog would otherwise be the active window; making the form active gives its
            // shortcut the chance to fire.
            QApplication::setActiveWindow(&form);
            Press(form, Qt::Key_Z, Qt::ControlModifier);
            if (dialogs.Boxes.empty())
                return;
            jobAsked = form.JobRunning();
            undoOfferedInJob = form.Undo1->isEnabled();
        };
        fs::create_directory(FDir->Path() / "out");
        fs::create_directory(FDir->Path() / "in");
        if (running == crExtraction) {
            // B.DAT is there already: the job asks whether to replace it.
            WriteFile(FDir->File("out/B.DAT"), "old");
            // The answer names a place for A.DAT; B.DAT goes beside it, where the old file waits.
            dialogs.FileAnswers.push_back({Q(FDir->File("out/A.DAT"))});
            dialogs.BoxAnswers = {idYes};
            Press(form, Qt::Key_A, Qt::ControlModifier);
            Press(form, Qt::Key_E, Qt::ControlModifier);
        } else {
            // The FIFO is skipped with a notice while the job has yet to write the image.
            WriteFile(FDir->File("in/NEW.DAT"), Pattern(200000, 8));
            // A FIFO needs a POSIX call to create. It stands first in the answer, ahead of
            // NEW.DAT, so the notice about it comes up early in the job.
            QCOMPARE(mkfifo(FDir->File("in/PIPE").c_str(), 0600), 0);
            dialogs.FileAnswers.push_back({Q(FDir->File("in/PIPE")), Q(FDir->File("in/NEW.DAT"))});
            Press(form, Qt::Key_Insert);
        }
        QTRY_COMPARE(dialogs.Boxes.size(), std::size_t(1));
        QTRY_VERIFY(!form.InCommand());
        // Below, Ctrl+Z is meant to work, and the hook must not press it a second time.
        dialogs.WhileShown = nullptr;
        QVERIFY(jobAsked);
        QVERIFY(!undoOfferedInJob);

        std::vector<THistoryEntry> history = HistoryOf(path);
        if (running == crExtraction) {
            QCOMPARE(ReadFile(FDir->File("out/A.DAT")), entries[0].Data);
            QCOMPARE(ReadFile(FDir->File("out/B.DAT")), entries[1].Data);
            QCOMPARE(ReadFile(path), afterDelete);
            // Extracting leaves the container alone, so the deletion's version is still the sole
            // one; the add makes a second.
            QCOMPARE(history.size(), std::size_t(1));
        } else {
            QCOMPARE(ContainerNames(path), (QStringList{"A.DAT", "B.DAT", "NEW.DAT"}));
            QCOMPARE(history.size(), std::size_t(2));
            QCOMPARE(Q(history.back().Summary), QStringLiteral("added NEW.DAT"));
        }
        // An undo that had run would have left a version marked as one.
        QVERIFY(
            std::none_of(history.begin(), history.end(), [](const THistoryEntry& entry) { return entry.IsUndo(); }));

        // Once the command is over, Ctrl+Z takes back the changes newest first.
        View(form)->setFocus();
        // After the add there are two changes to take back. The first undo stores a version
        // itself, yet the next Ctrl+Z goes on to the deletion of C.DAT and does not undo the undo.
        if (running == crAdd) {
            QCOMPARE(Shown(form.Undo1), QStringLiteral("Undo Add of NEW.DAT"));
            Press(form, Qt::Key_Z, Qt::ControlModifier);
            QTRY_COMPARE(ReadFile(path), afterDelete);
            QTRY_VERIFY(!form.InCommand());
        }
        QCOMPARE(Shown(form.Undo1), QStringLiteral("Undo Delete of C.DAT"));
        Press(form, Qt::Key_Z, Qt::ControlModifier);
        QTRY_COMPARE(ReadFile(path), original);
        QTRY_COMPARE(Captions(*form.LVDir), (QStringList{"A.DAT", "B.DAT", "C.DAT"}));
        QVERIFY(dialogs.Messages.isEmpty());
    }

    void TheEditMenuReadsTheHistoryAsItOpens()
    {
        // The history is on disk, for quiver-cli to change as well: here it is emptied
        // while the container stays as it is, so nothing else reads it again.
        const std::string path = MakeContainer(*FDir, "c.gob", ckGOB, {{"A.TXT", "a"}, {"B.TXT", "b"}});
        TScriptedDialogs dialogs;
        TQuiverForm form;
        ShowForm(form);
        form.OpenContainer(Q(path));
        View(form)->setFocus();
        DeleteByKey(form, "A.TXT");
        QCOMPARE(Shown(form.Undo1), QStringLiteral("Undo Delete of A.TXT"));
        // Takes the versions away behind the window's back. No command runs and the container
        // keeps its bytes, so the Undo caption stays out of date until something reads the history
        // again.
        fs::remove_all(THistory(path).Directory());

        // Alt+E opens the menu as a user would; the opening itself has to refresh the captions,
        // which calling the action directly would not show.
        QTest::keyClick(&form, Qt::Key_E, Qt::AltModifier);
        QTRY_VERIFY(form.Edit1->isVisible());
        QCOMPARE(Shown(form.Undo1), QStringLiteral("Undo"));
        QVERIFY(!form.Undo1->isEnabled());
        // An open menu has the keyboard, so Escape is sent to it and not to the form.
        QTest::keyClick(form.Edit1, Qt::Key_Escape);
        QTRY_VERIFY(!form.Edit1->isVisible());
        QVERIFY(dialogs.Boxes.empty());
    }
};

QTEST_MAIN(UndoTest)
#include "UndoTest.moc"
