// An entry opened in another program and saved there goes back into its container, in
// its place, when the user says so; a container changed meanwhile gets a new entry
// instead of a blind overwrite.

#include "AppFixture.h"
#include "AppTestSupport.h"
#include "EditedCopies.h"
#include "Quiver.h"
#include "Settings.h"
#include "TempDir.h"
#include "containers/ContainerKinds.h"
#include "containers/Opener.h"
#include "formats/FormatTestSupport.h"
#include "support/TestSupport.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QTreeView>
#include <QtTest>

#include <filesystem>

using namespace quiver;
using namespace quiver::test;

namespace {

using TEntries = std::vector<TNamedData>;

// Reads the container anew from disk and gives names with their bytes in stored order, so one
// comparison covers content, naming and position.
TEntries Entries(const std::string& path)
{
    return ListedEntries(*CreateContainer(path));
}

}  // namespace

// The tests play the editor: they open an entry, overwrite the copy the window put on disk, and
// let the window notice by itself. The answer queued for its question then decides whether the
// container is written. Answers are used up in order, so the lists in BoxAnswers have to follow
// the order of the saves.
class EditedEntryTest : public QObject, private TWindowTestFiles {
    Q_OBJECT

private:
    // Opens the entry as Enter on it does, and gives the copy's path.
    static QString OpenEntry(TQuiverForm& form, TScriptedDialogs& dialogs, const QString& caption)
    {
        QAbstractItemView* view = form.LVDir->ReportView();
        // The caption has to be in the list: indexOf gives -1 otherwise, and no row would be
        // clicked.
        const int row = static_cast<int>(Captions(*form.LVDir).indexOf(caption));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                          view->visualRect(form.LVDir->Model()->index(row, 0)).center());
        QTest::keyClick(view, Qt::Key_Return);
        // The path is worked out from the directory for opened copies and the caption; it is
        // returned whether or not the opening has happened yet, so the callers wait on
        // dialogs.Opened themselves.
        const QString copy = QDir(OpenedDir()).filePath(caption);
        // Opening may finish after the key event returns, so the event loop gets a moment to run.
        if (!dialogs.Opened.contains(copy))
            QTest::qWait(100);
        return copy;
    }

    // Touches nothing but the copy on disk and tells the form nothing, so whatever follows comes
    // from the form watching the file.
    static void Save(const QString& copy, const std::string& bytes)
    {
        // A later time than the copy's, as an editor's save has.
        QTest::qWait(20);
        WriteFile(copy.toStdString(), bytes);
    }

    // A save settles sooner than for a user, so the tests need not wait a second.
    static void Show(TQuiverForm& form)
    {
        ShowForm(form);
        form.EditedCopies->SetSettleTime(100);
    }

private slots:
    void init()
    {
        // Shared by the whole program, so it goes back to its defaults before each test.
        Settings = TSettings();
        FDir = std::make_unique<TTempDir>();
    }
    void cleanup() { FDir.reset(); }

    void ASavedCopyGoesBackInItsPlaceAsTheUserAnswers()
    {
        TScriptedDialogs dialogs;
        TQuiverForm form;
        Show(form);
        std::string path = Make(ckGOB, "e.gob", {{"A.TXT", "old"}, {"B.TXT", "b"}});
        form.OpenContainer(Q(path));
        const QString copy = OpenEntry(form, dialogs, QStringLiteral("A.TXT"));
        QTRY_COMPARE(dialogs.Opened, QStringList{copy});

        // One answer for each of the first three saves. The fourth save finds the list used up and
        // must not need it.
        dialogs.BoxAnswers = {idYes, idNo, idAlways};
        Save(copy, "new");
        QTRY_COMPARE(Entries(path), (TEntries{{"A.TXT", "new"}, {"B.TXT", "b"}}));
        QCOMPARE(dialogs.Boxes.size(), std::size_t(1));
        QCOMPARE(dialogs.Boxes[0].Text, QStringLiteral("A.TXT was changed. Put it back into e.gob?"));
        // The button set sits in the low four bits; the mask leaves out whatever other flags the
        // box carries.
        QCOMPARE(dialogs.Boxes[0].Flags & 0x0F, int(mbYesNoAlways));
        QCOMPARE(Captions(*form.LVDir), (QStringList{"A.TXT", "B.TXT"}));

        // No leaves the container alone; the next save is asked about again.
        Save(copy, "declined");
        QTRY_COMPARE(dialogs.Boxes.size(), std::size_t(2));
        // That nothing happens can't be waited for, so the test waits well past the 100 ms settle
        // time before it looks at the container.
        QTest::qWait(300);
        QCOMPARE(Entries(path), (TEntries{{"A.TXT", "new"}, {"B.TXT", "b"}}));

        // Always: this save and every later one without a question.
        Save(copy, "always");
        QTRY_COMPARE(Entries(path), (TEntries{{"A.TXT", "always"}, {"B.TXT", "b"}}));
        Save(copy, "and again");
        QTRY_COMPARE(Entries(path), (TEntries{{"A.TXT", "and again"}, {"B.TXT", "b"}}));
        // Four saves but three questions: the one after Always was written without asking.
        QCOMPARE(dialogs.Boxes.size(), std::size_t(3));
        QVERIFY(dialogs.Messages.isEmpty());
    }

    void AContainerChangedMeanwhileGetsANewEntryOnlyIfWanted()
    {
        TScriptedDialogs dialogs;
        TQuiverForm form;
        Show(form);
        std::string path = Make(ckGOB, "c.gob", {{"A.TXT", "old"}, {"B.TXT", "b"}});
        form.OpenContainer(Q(path));
        // Opened while A.TXT is the first entry, a position the window has to find changed later.
        const QString copy = OpenEntry(form, dialogs, QStringLiteral("A.TXT"));
        QTRY_COMPARE(dialogs.Opened, QStringList{copy});

        // Another program puts another entry first: A.TXT's place now holds it.
        const std::string other = Make(ckGOB, "other.gob", {{"Z.TXT", "z"}, {"A.TXT", "old"}, {"B.TXT", "b"}});
        // The rename puts a different file under the same path. A.TXT is still there with its old
        // bytes, but second and no longer first.
        std::filesystem::rename(other, path);
        // Yes to putting the copy back, then No to the follow-up question about a new entry.
        dialogs.BoxAnswers = {idYes, idNo};
        Save(copy, "mine");
        QTRY_COMPARE(dialogs.Boxes.size(), std::size_t(2));
        QCOMPARE(
            dialogs.Boxes[1].Text,
            QStringLiteral("c.gob has changed since A.TXT was opened. Add the file to it as a new entry instead?"));
        QCOMPARE(Entries(path), (TEntries{{"Z.TXT", "z"}, {"A.TXT", "old"}, {"B.TXT", "b"}}));

        // The earlier No did not end the watch over the copy: another save brings both questions
        // again.
        dialogs.BoxAnswers = {idYes, idYes};
        Save(copy, "mine again");
        // The name A.TXT is taken, so the new entry is numbered A~1.TXT and goes to the end, while
        // the old A.TXT keeps its bytes.
        QTRY_COMPARE(Entries(path),
                     (TEntries{{"Z.TXT", "z"}, {"A.TXT", "old"}, {"B.TXT", "b"}, {"A~1.TXT", "mine again"}}));
    }

    void TheCopyGoesToTheContainerItCameFrom()
    {
        TScriptedDialogs dialogs;
        TQuiverForm form;
        Show(form);
        std::string first = Make(ckGOB, "first.gob", {{"A.TXT", "old"}});
        // Both containers hold an A.TXT, so a copy written to whichever one is open would show up
        // here.
        std::string second = Make(ckGOB, "second.gob", {{"A.TXT", "second"}});
        form.OpenContainer(Q(first));
        const QString copy = OpenEntry(form, dialogs, QStringLiteral("A.TXT"));
        QTRY_COMPARE(dialogs.Opened, QStringList{copy});
        form.OpenContainer(Q(second));

        dialogs.BoxAnswers = {idYes};
        Save(copy, "edited");
        // The first container is written although the window has moved on to the second.
        QTRY_COMPARE(Entries(first), (TEntries{{"A.TXT", "edited"}}));
        QCOMPARE(dialogs.Boxes[0].Text, QStringLiteral("A.TXT was changed. Put it back into first.gob?"));
        QCOMPARE(Entries(second), (TEntries{{"A.TXT", "second"}}));
        // Putting the copy back must not switch the window to the other container.
        QCOMPARE(form.OpenedContainer()->Path(), second);
    }

    void ClosingTheWindowAsksAboutACopySavedJustBefore()
    {
        TScriptedDialogs dialogs;
        TQuiverForm form;
        Show(form);
        // The save has not settled when the window closes.
        form.EditedCopies->SetSettleTime(60000);
        std::string path = Make(ckGOB, "s.gob", {{"A.TXT", "old"}, {"B.TXT", "b"}});
        form.OpenContainer(Q(path));
        const QString a = OpenEntry(form, dialogs, QStringLiteral("A.TXT"));
        // A second copy that is opened and never saved, there to show that no question is asked
        // about it.
        OpenEntry(form, dialogs, QStringLiteral("B.TXT"));
        QTRY_COMPARE(dialogs.Opened.size(), 2);

        dialogs.BoxAnswers = {idYes};
        Save(a, "saved at the last moment");
        // Closes through the File menu by its keys, Alt+F and then C, so the close runs as a
        // command of the window.
        QTest::keyClick(&form, Qt::Key_F, Qt::AltModifier);
        QTRY_VERIFY(form.File1->isVisible());
        QTest::keyClick(form.File1, Qt::Key_C);
        // The window is hidden once the question is answered, so the container can be compared
        // right after this.
        QTRY_VERIFY(!form.isVisible());
        // Only the changed copy is asked about.
        QCOMPARE(dialogs.Boxes.size(), std::size_t(1));
        QCOMPARE(dialogs.Boxes[0].Text, QStringLiteral("A.TXT was changed. Put it back into s.gob?"));
        QCOMPARE(Entries(path), (TEntries{{"A.TXT", "saved at the last moment"}, {"B.TXT", "b"}}));
    }
};

// Supplies main() with a QApplication for the widgets the tests show.
QTEST_MAIN(EditedEntryTest)
#include "EditedEntryTest.moc"
