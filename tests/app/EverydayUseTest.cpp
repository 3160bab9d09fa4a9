// The window in everyday use, driven through real mouse and key events: clicks on the
// selection, work arriving while a command runs, and what the window shows after each
// command.

#include "AppFixture.h"
#include "AppTestSupport.h"
#include "GiveFiles.h"
#include "OpenWith.h"
#include "Quiver.h"
#include "Settings.h"
#include "TempDir.h"
#include "containers/ContainerKinds.h"
#include "containers/Opener.h"
#include "containers/Paths.h"
#include "containers/Rebuild.h"
#include "formats/FormatTestSupport.h"
#include "support/ContainerBytes.h"
#include "support/TestSupport.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>
#include <QtTest>

#include <filesystem>
#include <optional>

using namespace quiver;
using namespace quiver::test;

// Test data columns store their values in QVariant, which needs these types declared. The macro
// has to stand at global scope, outside the namespaces.
Q_DECLARE_METATYPE(quiver::TListView::TViewStyle)
Q_DECLARE_METATYPE(quiver::ContainerKind)

namespace {

using TEntries = std::vector<TNamedData>;

// The point is relative to the viewport of whichever view is shown, so it works in all view
// styles. The row is the first with this caption; for repeated names a row number is needed
// instead.
QPoint RowPoint(const TQuiverForm& form, const QString& caption)
{
    QAbstractItemView* view = ShownView(form);
    const int row = static_cast<int>(Captions(*form.LVDir).indexOf(caption));
    return view->visualRect(form.LVDir->Model()->index(row, 0)).center();
}

// The position is worked out anew for each click, because edits move the rows.
void Click(const TQuiverForm& form, const QString& caption, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTest::mouseClick(ShownView(form)->viewport(), Qt::LeftButton, modifiers, RowPoint(form, caption));
}

}  // namespace

// The tests keep to what a user could do and check three things against each other: the container
// read back from disk, what the window shows, and which dialogs came up. Work that has to arrive
// in the middle of a command is put into dialogs.WhileShown, which runs while a scripted dialog is
// up. PastDoubleClick separates clicks that would otherwise be taken as a pair.
class EverydayUseTest : public QObject, private TWindowTestFiles {
    Q_OBJECT

private:
    static void SetStyle(TQuiverForm& form, TListView::TViewStyle style)
    {
        // The style is used as the index, so the actions must stand in the order of the TViewStyle
        // values.
        QAction* actions[] = {form.LargeIcons, form.SmallIcons, form.List, form.Details};
        actions[style]->trigger();
        // The view is looked up after the switch, since another one may be showing now, and it
        // needs the focus for the key events that follow.
        ShownView(form)->setFocus();
    }

    // Longer than the view waits to tell a slow click from a double click.
    static void PastDoubleClick() { QTest::qWait(QApplication::doubleClickInterval() + 100); }

private slots:
    void init()
    {
        // Settings is shared by the whole program and also holds the recent list, so a test must
        // not find what an earlier one left there.
        Settings = TSettings();
        FDir = std::make_unique<TTempDir>();
    }
    void cleanup() { FDir.reset(); }

    // Not the data of a test of its own: Qt Test doesn't run slots ending in _data as tests, and
    // two other _data slots call this one for their rows.
    void ViewStyles_data()
    {
        QTest::addColumn<TListView::TViewStyle>("style");
        QTest::newRow("details") << TListView::vsReport;
        QTest::newRow("large icons") << TListView::vsIcon;
        QTest::newRow("list") << TListView::vsList;
    }

    // Qt Test finds the rows through the test's name plus _data, so sharing them takes this
    // forwarding slot.
    void AClickOnOneOfSeveralSelectedSelectsJustIt_data() { ViewStyles_data(); }

    void AClickOnOneOfSeveralSelectedSelectsJustIt()
    {
        QFETCH(TListView::TViewStyle, style);
        TScriptedDialogs dialogs;
        TQuiverForm form;
        ShowForm(form);
        std::string path = Make(ckPAK, "c.pak", {{"a.txt", "a"}, {"b.txt", "b"}, {"c.txt", "c"}});
        form.OpenContainer(Q(path));
        SetStyle(form, style);
        Click(form, "a.txt");
        Click(form, "c.txt", Qt::ControlModifier);
        // Makes sure two entries are selected, without which the next click would test something
        // else.
        QCOMPARE(SelectedCaptions(form), (QStringList{"a.txt", "c.txt"}));

        // A click without a drag takes the selection down to the item, and no rename
        // starts: two were selected when it came.
        PastDoubleClick();
        Click(form, "c.txt");
        QCOMPARE(SelectedCaptions(form), QStringList{"c.txt"});
        // A label edit would start after the double click time, so the check for none has to wait
        // that long.
        PastDoubleClick();
        QVERIFY(!Editing(form));
        // Delete shows that the selection is real and not just painted: were a.txt still selected,
        // it would be gone too.
        QTest::keyClick(ShownView(form), Qt::Key_Delete);
        QCOMPARE(ContainerNames(path), (QStringList{"a.txt", "b.txt"}));

        // A slow second click on the one selected entry edits its label.
        Click(form, "b.txt");
        // The first click alone must not start an edit, even after the wait; the wait also keeps
        // the second click from making a double click.
        PastDoubleClick();
        QVERIFY(!Editing(form));
        Click(form, "b.txt");
        QTRY_VERIFY(Editing(form));
        QVERIFY(dialogs.Boxes.empty());
    }

    // THINGS occurs twice with different bytes, so a move or a delete that looked the lump up by
    // name would hit the wrong one and show in the file.
    void WadLumpsMoveWithCtrlArrowsAndAreDeletedByPosition()
    {
        TScriptedDialogs dialogs;
        TQuiverForm form;
        ShowForm(form);
        const TEntries lumps = {{"MAP01", ""}, {"THINGS", "t1"}, {"LINEDEFS", "l"}, {"THINGS", "t2"}};
        std::string path = Make(ckWAD, "doom.wad", lumps);
        form.OpenContainer(Q(path));
        SetStyle(form, TListView::vsReport);
        QVERIFY(form.MoveUp1->isEnabled());
        QVERIFY(!form.LVDir->ReadOnly());
        QAbstractItemView* view = ShownView(form);
        // Click goes by caption and would find the first THINGS, so here the row number decides.
        auto clickRow = [&](int row) {
            QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                              view->visualRect(form.LVDir->Model()->index(row, 0)).center());
        };
        // Converts the rows to int so they compare with a plain vector of numbers.
        auto selected = [&] {
            std::vector<int> rows;
            for (std::size_t row : form.LVDir->SelectedRows())
                rows.push_back(static_cast<int>(row));
            return rows;
        };

        // The second THINGS up past LINEDEFS and the first THINGS; it stays selected.
        clickRow(3);
        QTest::keyClick(view, Qt::Key_Up, Qt::ControlModifier);
        QTest::keyClick(view, Qt::Key_Up, Qt::ControlModifier);
        // Traced by index into lumps: 0 1 2 3, after the first step 0 1 3 2, after the second 0 3
        // 1 2. The moved lump now stands in row 1.
        QCOMPARE(ReadFile(path), BuildWad({lumps[0], lumps[3], lumps[1], lumps[2]}));
        QCOMPARE(selected(), std::vector<int>{1});
        QTest::keyClick(view, Qt::Key_Down, Qt::ControlModifier);
        // One step back down gives 0 1 3 2, with the lump in row 2 and still selected. The next
        // key acts on it without a click in between.
        QCOMPARE(ReadFile(path), BuildWad({lumps[0], lumps[1], lumps[3], lumps[2]}));
        QCOMPARE(selected(), std::vector<int>{2});

        // Delete takes the selected lump alone, not the first of its name.
        QTest::keyClick(view, Qt::Key_Delete);
        // Row 2 held the THINGS with t2. The one with t1 in row 1 has to survive.
        QCOMPARE(ReadFile(path), BuildWad({lumps[0], lumps[1], lumps[2]}));

        // The first lump goes no higher, and the file is not rewritten.
        PastDoubleClick();
        clickRow(0);
        // A rewrite with the same lumps would leave the container looking the same, so the backup
        // beside it is compared as well.
        const std::string backup = ReadFile(BackupName(path));
        QTest::keyClick(view, Qt::Key_Up, Qt::ControlModifier);
        QCOMPARE(ReadFile(path), BuildWad({lumps[0], lumps[1], lumps[2]}));
        QCOMPARE(ReadFile(BackupName(path)), backup);
        QVERIFY(dialogs.Boxes.empty());
    }

    void ADropWhileACommandRunsIsRefusedAtTheDoor()
    {
        TScriptedDialogs dialogs;
        TQuiverForm form;
        ShowForm(form);
        std::string path = Make(ckPAK, "d.pak", {{"keep.txt", "k"}});
        form.OpenContainer(Q(path));
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(Q(Disk("in/new.txt", "new")))});
        QWidget* target = ShownView(form)->viewport();
        const QPoint at = target->rect().center();
        // Both flags start out true, so the test also fails if the code in WhileShown never runs.
        bool entered = true;
        bool dropped = true;
        // Runs while the box is up, which is in the middle of the command. Acceptance is read from
        // the event itself, as a file manager learns whether its drop was taken.
        dialogs.WhileShown = [&] {
            QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(&form, &enter);
            entered = enter.isAccepted();
            QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(&form, &drop);
            dropped = drop.isAccepted();
            // Lets work that the drop may have queued come up now, while the command is still
            // running.
            QCoreApplication::processEvents();
        };
        // Delete with nothing selected says so in a box: the command is running.
        QTest::keyClick(ShownView(form), Qt::Key_Delete);
        QCOMPARE(dialogs.Boxes.size(), std::size_t(1));
        QVERIFY(!entered);
        QVERIFY(!dropped);
        // A drop that was refused but remembered would show after the command, so the event loop
        // runs a little before the names are compared.
        QTest::qWait(50);
        QCOMPARE(ContainerNames(path), QStringList{"keep.txt"});

        // Once the command is over the same drop is taken.
        dialogs.WhileShown = nullptr;
        // Fresh events are needed, because the accepted flag of the first pair is already settled.
        QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&form, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&form, &drop);
        QVERIFY(drop.isAccepted());
        QTRY_COMPARE(ContainerNames(path), (QStringList{"keep.txt", "new.txt"}));
    }

    void APasteWhileACommandRunsIsDoneAfterIt()
    {
        TScriptedDialogs dialogs;
        TQuiverForm form;
        ShowForm(form);
        std::string path = Make(ckPAK, "p.pak", {{"keep.txt", "k"}});
        form.OpenContainer(Q(path));
        // On the heap, because the clipboard takes ownership of the data in setMimeData.
        auto* mime = new QMimeData;
        mime->setUrls({QUrl::fromLocalFile(Q(Disk("in/new.txt", "new")))});
        QGuiApplication::clipboard()->setMimeData(mime);
        // Unlike a drop, a paste in the middle of a command is not lost. It must not touch the
        // container while the box is up, which the comparison inside checks.
        dialogs.WhileShown = [&] {
            QTest::keyClick(ShownView(form), Qt::Key_V, Qt::ControlModifier);
            QCoreApplication::processEvents();
            QCOMPARE(ContainerNames(path), QStringList{"keep.txt"});
        };
        // Nothing is selected, so Delete shows its box, and that box is the running command the
        // paste arrives in.
        QTest::keyClick(ShownView(form), Qt::Key_Delete);
        QCOMPARE(dialogs.Boxes.size(), std::size_t(1));
        // Compared without waiting: the delayed paste is done by the time the Delete key's
        // handling returns.
        QCOMPARE(ContainerNames(path), (QStringList{"keep.txt", "new.txt"}));
        // The clipboard is shared between tests and still names a file in this test's directory.
        QGuiApplication::clipboard()->clear();
    }

    // Kinds with no rename in place take F2 all the same: the name is written through a
    // rebuild, the entry keeps its place and stays selected, and a name taken is refused.
    void F2RenamesKindsWithoutRenameInPlaceThroughARebuild_data()
    {
        QTest::addColumn<ContainerKind>("kind");
        QTest::addColumn<QString>("file");
        // The ending as the kind stores it: an LFD's type is four letters.
        QTest::addColumn<QString>("ending");
        // The ending is a column because the test builds all its names from it: "a" becomes a.txt
        // in the LAB and a.TEXT in the LFD.
        QTest::newRow("LAB") << ckLAB << "o.lab"
                             << ".txt";
        QTest::newRow("LFD") << ckLFD << "e.lfd"
                             << ".TEXT";
    }

    void F2RenamesKindsWithoutRenameInPlaceThroughARebuild()
    {
        QFETCH(ContainerKind, kind);
        QFETCH(QString, file);
        QFETCH(QString, ending);
        TScriptedDialogs dialogs;
        TQuiverForm form;
        ShowForm(form);
        auto name = [&](const char* stem) { return QString::fromLatin1(stem) + ending; };
        // Three entries, so that the renamed one has a neighbour on both sides and a change of
        // place shows.
        const std::string path =
            Make(kind, file.toStdString(),
                 {{name("a").toStdString(), "a"}, {name("b").toStdString(), "b"}, {name("c").toStdString(), "c"}});
        form.OpenContainer(Q(path));
        // Goes through the in-place editor: F2 opens it, the whole text is replaced, Return
        // commits. The rebuild runs as a command, so the lambda ends when no command is running
        // any more.
        auto rename = [&](const QString& from, const QString& to) {
            Click(form, from);
            QTest::keyClick(ShownView(form), Qt::Key_F2);
            QTRY_VERIFY(Editing(form));
            auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
            editor->selectAll();
            QTest::keyClicks(editor, to);
            QTest::keyClick(editor, Qt::Key_Return);
            QTRY_VERIFY(!form.InCommand());
        };
        rename(name("b"), name("new"));
        QTRY_COMPARE(ContainerNames(path), (QStringList{name("a"), name("new"), name("c")}));
        // The bytes are compared too, since a rebuild copies all entries: "b" must now stand under
        // the new name, with its neighbours untouched.
        QCOMPARE(ListedEntries(*CreateContainer(path)), (TEntries{{name("a").toStdString(), "a"},
                                                                  {name("new").toStdString(), "b"},
                                                                  {name("c").toStdString(), "c"}}));
        QCOMPARE(SelectedCaptions(form), QStringList{name("new")});
        QVERIFY(dialogs.Boxes.empty() && dialogs.Messages.isEmpty());

        // Without the pause the next click could be taken together with the one that began the
        // first rename.
        PastDoubleClick();
        rename(name("a"), name("c"));
        // The refusal may come as a box or as a message; together there must be exactly one.
        QTRY_COMPARE(dialogs.Boxes.size() + static_cast<std::size_t>(dialogs.Messages.size()), std::size_t(1));
        // The refused name leaves all three entries as the first rename left them.
        QCOMPARE(ContainerNames(path), (QStringList{name("a"), name("new"), name("c")}));
    }

    void ALabelEditEndedByACommandsDialogStillRenames()
    {
        TScriptedDialogs dialogs;
        TQuiverForm form;
        ShowForm(form);
        std::string path = Make(ckPAK, "r.pak", {{"old.txt", "o"}, {"other.txt", "x"}});
        form.OpenContainer(Q(path));
        // The edit is left open with new.txt typed in and not committed when the command starts.
        Click(form, "old.txt");
        QTest::keyClick(ShownView(form), Qt::Key_F2);
        QTRY_VERIFY(qobject_cast<QLineEdit*>(QApplication::focusWidget()));
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        editor->selectAll();
        QTest::keyClicks(editor, QStringLiteral("new.txt"));
        // A real dialog takes the focus, which ends the edit, and runs its own loop.
        dialogs.WhileShown = [&] {
            // Taking the focus away ends the edit while the command is running, so the rename
            // arrives at a moment when it can't be carried out at once.
            if (QApplication::focusWidget())
                QApplication::focusWidget()->clearFocus();
            QTest::qWait(20);
        };
        // Ctrl+O is sent to the line editor, where a user's key would go during an edit, and has
        // to reach the window's command from there.
        QTest::keyClick(editor, Qt::Key_O, Qt::ControlModifier);
        QCOMPARE(dialogs.FileDialogs.size(), std::size_t(1));
        // The rename is carried out after the dialog; had it been dropped, old.txt would still be
        // there.
        QTRY_COMPARE(ContainerNames(path), (QStringList{"new.txt", "other.txt"}));
        QVERIFY(dialogs.Messages.isEmpty());
    }

    void TheRealQuestionsAnswerCancelWhenClosedUnanswered_data()
    {
        QTest::addColumn<int>("flags");
        QTest::addColumn<int>("act");  // the button clicked; Escape or the close box without one
        QTest::addColumn<int>("answer");
        // Codes for the act column that no button uses: 0 presses Escape, a negative value closes
        // the box, a positive one is a QMessageBox button.
        const int escape = 0;
        const int close = -1;
        // The values are cast because QFETCH reads int columns, and the flags and answers are
        // enumerators or constants of other types.
        QTest::newRow("yes/no, escape") << int(mbYesNo) << escape << int(idCancel);
        QTest::newRow("yes/no, close box") << int(mbYesNo) << close << int(idCancel);
        // An explicit No has to stay distinct from a box closed unanswered, which answers idCancel
        // even when no Cancel button is offered.
        QTest::newRow("yes/no, no") << int(mbYesNo) << int(QMessageBox::No) << int(idNo);
        QTest::newRow("series, escape") << int(mbYesAllNoAllCancel) << escape << int(idCancel);
        QTest::newRow("series, yes to all")
            << int(mbYesAllNoAllCancel) << int(QMessageBox::YesToAll) << int(idYesToAll);
        QTest::newRow("series, no to all") << int(mbYesAllNoAllCancel) << int(QMessageBox::NoToAll) << int(idNoToAll);
        QTest::newRow("series, yes") << int(mbYesAllNoAllCancel) << int(QMessageBox::Yes) << int(idYes);
    }

    // No scripted dialogs here: MsgBox shows its real message box and blocks until that is
    // answered, so the answer has to come from a timer running in the box's own event loop.
    void TheRealQuestionsAnswerCancelWhenClosedUnanswered()
    {
        QFETCH(int, flags);
        QFETCH(int, act);
        QFETCH(int, answer);
        QList<QMessageBox::StandardButton> shown;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // The timer may fire before the box is up; it then simply tries again 10 ms later.
            if (box == nullptr || !box->isVisible())
                return;
            // Stopped before acting, so the box is answered once and its buttons are listed once.
            poll.stop();
            for (QAbstractButton* button : box->buttons())
                if (!button->isHidden())
                    shown << box->standardButton(button);
            if (act == 0)
                QTest::keyClick(box, Qt::Key_Escape);
            else if (act < 0)
                box->close();
            else
                box->button(QMessageBox::StandardButton(act))->click();
        });
        // Has to start before MsgBox is called, since nothing after that call runs until the box
        // is closed.
        poll.start(10);
        QCOMPARE(MsgBox(QStringLiteral("Replace it?"), QStringLiteral("Question"), flags), answer);
        // The order of the buttons depends on the platform's layout. Sorted by value it is fixed:
        // Yes, YesToAll, No, NoToAll, Cancel.
        std::sort(shown.begin(), shown.end());
        if (flags == mbYesNo)
            QCOMPARE(shown, (QList<QMessageBox::StandardButton>{QMessageBox::Yes, QMessageBox::No}));
        else
            QCOMPARE(shown,
                     (QList<QMessageBox::StandardButton>{QMessageBox::Yes, QMessageBox::YesToAll, QMessageBox::No,
                                                         QMessageBox::NoToAll, QMessageBox::Cancel}));
    }

    // A dropped container could be opened or added as a file. Cancel must do neither, so both the
    // entries and the window title are checked.
    void ADroppedContainerQuestionClosedUnansweredDoesNothing()
    {
        TScriptedDialogs dialogs;
        TQuiverForm form;
        ShowForm(form);
        std::string path = Make(ckPAK, "main.pak", {{"keep.txt", "k"}});
        std::string other = Make(ckGOB, "other.gob", {{"X", "x"}});
        form.OpenContainer(Q(path));
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(Q(other))});
        const QPoint at = ShownView(form)->viewport()->rect().center();
        // The answer a box gives when it is closed with Escape or its close button.
        dialogs.BoxAnswers = {idCancel};
        QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&form, &enter);
        QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&form, &drop);
        QTRY_COMPARE(dialogs.Boxes.size(), std::size_t(1));
        // Gives an unwanted open or add the time to happen before its absence is checked.
        QTest::qWait(50);
        QCOMPARE(ContainerNames(path), QStringList{"keep.txt"});
        QCOMPARE(form.windowTitle(), "Quiver - " + Q(path));
    }

    // The new name differs from the old one in case alone, so a check for taken names that ignores
    // case must not count the entry against itself.
    void ARenameMayChangeJustTheLetterCase()
    {
        TScriptedDialogs dialogs;
        TQuiverForm form;
        ShowForm(form);
        std::string path = Make(ckPAK, "l.pak", {{"loose\\red.png", "r"}, {"top.txt", "t"}});
        form.OpenContainer(Q(path));
        // The list shows one directory at a time, so the test first clicks loose in the tree to
        // bring red.png up.
        QTreeWidgetItem* node =
            form.TVDirs->findItems(QStringLiteral("loose"), Qt::MatchExactly | Qt::MatchRecursive).first();
        QTest::mouseClick(form.TVDirs->viewport(), Qt::LeftButton, Qt::NoModifier,
                          form.TVDirs->visualItemRect(node).center());
        // Inside a directory the caption is the last part of the name, without loose in front.
        QCOMPARE(Captions(*form.LVDir), QStringList{"red.png"});
        Click(form, "red.png");
        QTest::keyClick(ShownView(form), Qt::Key_F2);
        QTRY_VERIFY(qobject_cast<QLineEdit*>(QApplication::focusWidget()));
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        editor->selectAll();
        QTest::keyClicks(editor, QStringLiteral("RED.png"));
        QTest::keyClick(editor, Qt::Key_Return);
        // RED.png was typed without a directory and the entry stays in loose: the path in front is
        // kept.
        QTRY_COMPARE(ContainerNames(path), (QStringList{"loose\\RED.png", "top.txt"}));
        // The caption is checked as well, because the list could go on showing the old spelling
        // after the file has changed.
        QTRY_COMPARE(Captions(*form.LVDir), QStringList{"RED.png"});
        QVERIFY(dialogs.Boxes.empty());
    }

    void EntriesNamedLikeThePrivateDirectoriesOpenAfterACopy()
    {
        TScriptedDialogs dialogs;
        TQuiverForm form;
        ShowForm(form);
        // Two entries bear the names of directories the program itself uses for its copies, so
        // writing them out could collide with those directories.
        form.OpenContainer(Q(Make(ckGOB, "g.gob", {{"A.TXT", "a"}, {"given", "g"}, {"opened", "o"}})));
        Click(form, "A.TXT");
        QTest::keyClick(ShownView(form), Qt::Key_C, Qt::ControlModifier);
        // The copy puts A.TXT on disk, so the directory for given files exists before the entries
        // are opened.
        QVERIFY(QFileInfo::exists(TGiveFiles::Directory() + QStringLiteral("/A.TXT")));
        for (const QString& name : {QStringLiteral("given"), QStringLiteral("opened")}) {
            PastDoubleClick();
            Click(form, name);
            QTest::keyClick(ShownView(form), Qt::Key_Return);
            QTRY_VERIFY(dialogs.Opened.contains(QDir(OpenedDir()).filePath(name)));
            // Each entry's content is the first letter of its name, "g" for given and "o" for
            // opened, so left(1) is the expected text.
            QCOMPARE(ReadFile(QDir(OpenedDir()).filePath(name).toStdString()), name.left(1).toStdString());
        }
        // The message may be put together even when the check passes, so it must not read the
        // first box of an empty list.
        QVERIFY2(dialogs.Boxes.empty(), dialogs.Boxes.empty() ? "" : qPrintable(dialogs.Boxes[0].Text));
        // Copying left a file of this test on the shared clipboard.
        QGuiApplication::clipboard()->clear();
    }

    void TheStatusBarEmptiesWithTheList()
    {
        TScriptedDialogs dialogs;
        TQuiverForm form;
        ShowForm(form);
        std::string path = Make(ckGOB, "s.gob", {{"A.TXT", "a"}, {"B.TXT", "b"}});
        form.OpenContainer(Q(path));
        QCOMPARE(form.StatusPanel->text(), QStringLiteral("2 File(s)"));
        // A failed open, through the Open dialog.
        dialogs.FileAnswers.push_back({Q(Disk("notes.txt", "just text"))});
        // The file dialog takes the queued answer, a text file that no container reader accepts,
        // while s.gob is still open.
        QTest::keyClick(ShownView(form), Qt::Key_O, Qt::ControlModifier);
        QCOMPARE(dialogs.Messages.size(), 1);
        // A failed open leaves the list empty and doesn't fall back to the container before it, so
        // the counts must go as well.
        QCOMPARE(form.LVDir->Count(), 0);
        QCOMPARE(form.StatusPanel->text(), QString());

        // The open container made unreadable, then refreshed.
        form.OpenContainer(Q(path));
        QCOMPARE(form.StatusPanel->text(), QStringLiteral("2 File(s)"));
        // The path stays the same but its content can't be read as a container any more, which F5
        // then runs into.
        WriteFile(path, "no longer a container");
        QTest::keyClick(ShownView(form), Qt::Key_F5);
        // The second message, after the one from the failed open.
        QCOMPARE(dialogs.Messages.size(), 2);
        QCOMPARE(form.StatusPanel->text(), QString());
    }

    void ADamagedContainerSaysSoBesideTheCounts_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("counts");
        // Wraps the conversions, so that each row below can be given as plain text and bytes.
        auto row = [](const char* label, const char* file, const std::string& bytes, const char* damage,
                      const char* counts) {
            QTest::newRow(label) << Q(file) << QByteArray::fromStdString(bytes) << Q(damage) << Q(counts);
        };
        // The number after the tag says where the directory starts: 8, right behind the tag and
        // that number, which is where the count of -4 stands.
        row("GOB count", "DARK.GOB", TByteBuilder().Str("GOB\n").LE32(8).LE32(-4).Text(),
            "DARK.GOB is damaged: its entry count -4 is negative", "0 File(s)");
        // The count comes straight after the tag here, and 12 is the size of the header. With no
        // entry to list, the counts say 0.
        row("WAD count", "doom.wad", TByteBuilder().Str("PWAD").LE32(-1).LE32(12).Text(),
            "doom.wad is damaged: its entry count -1 is negative", "0 File(s)");
        // The length is that of one 64-byte directory entry with its sign turned. A PAK has
        // directories, so its counts also name the directory.
        row("PAK length", "pak0.pak", TByteBuilder().Str("PACK").LE32(12).LE32(-64).Text(),
            "pak0.pak is damaged: its directory length -64 is negative", "0 File(s) in directory (0 in file)");
        const std::string lfd = BuildLfd({{"one.TEXT", "abc"}, {"two.TEXT", "de"}});
        // The cut takes exactly the last block: a 16-byte header and the 2 bytes "de" make 18. The
        // resource map at the front still lists two resources, and the one block left is what the
        // window counts.
        row("LFD cut", "empire.lfd", lfd.substr(0, lfd.size() - 18),
            "empire.lfd is damaged: its resource map lists 2 resources, but 1 block follows", "1 File(s)");
    }

    // Opened or read again, a container read only in part says so in the status bar,
    // beside the counts of what lies before the damage.
    void ADamagedContainerSaysSoBesideTheCounts()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, damage);
        QFETCH(QString, counts);
        TScriptedDialogs dialogs;
        TQuiverForm form;
        ShowForm(form);
        const std::string path = Disk(file.toStdString(), bytes.toStdString());
        form.OpenContainer(Q(path));
        // Damage does not stop the container from opening; what lies before it is listed.
        QVERIFY(form.OpenedContainer());
        QCOMPARE(form.StatusPanel->text(), counts);
        QVERIFY(form.StatusPanel->isVisible());
        // The counts must keep enough room beside the long damage text to stay readable.
        QVERIFY(form.StatusPanel->width() >= 150);
        QCOMPARE(form.DamagePanel->text(), damage);
        QVERIFY(form.DamagePanel->isVisible());
        // The damage is told in the status bar alone, not in a message the user has to dismiss.
        QVERIFY(dialogs.Messages.isEmpty());

        // Repaired and read again by F5: nothing more to say.
        const ContainerKind kind = form.OpenedContainer()->Kind();
        // Builds an intact container of the same kind under another name and copies its bytes over
        // the damaged one, so path and kind stay as they were.
        WriteFile(path, ReadFile(Make(kind, "sound" + ExtensionOf(path), {{"A", "1"}})));
        QTest::keyClick(ShownView(form), Qt::Key_F5);
        QCOMPARE(form.LVDir->Count(), 1);
        QVERIFY(!form.DamagePanel->isVisible());

        // Damaged by another program: read again, and said so once its message is gone.
        WriteFile(path, bytes.toStdString());
        // No key is pressed this time: the window has to notice the change on disk itself.
        QTRY_COMPARE(form.DamagePanel->text(), damage);
        QVERIFY(form.statusBar()->currentMessage().endsWith(QStringLiteral("has been read again")));
        // A temporary message in a QStatusBar hides the ordinary widgets, so the damage panel can
        // be seen again after the message is cleared.
        form.statusBar()->clearMessage();
        QVERIFY(form.DamagePanel->isVisible());
        QCOMPARE(form.StatusPanel->text(), counts);

        form.OpenContainer(Q(Make(ckGOB, "other.gob", {{"A.TXT", "a"}})));
        // The damage belongs to one container and must not stay on display for the next.
        QVERIFY(!form.DamagePanel->isVisible());
    }

    void TheRecentListHoldsAbsolutePaths()
    {
        TScriptedDialogs dialogs;
        std::string path = Make(ckGOB, "jk.gob", {{"A.TXT", "a"}});
        const QString started = QDir::currentPath();
        // A relative name on the command line is resolved against this directory, which is the
        // case being tested.
        QDir::setCurrent(Q(FDir->Path().string()));
        {
            // The form lives in a block of its own, so it is gone before a second one is built
            // from the same Settings.
            TQuiverForm form(QStringList{QStringLiteral("jk.gob")});
            ShowForm(form);
            // The container from the arguments may be opened after the constructor has returned,
            // so it is waited for.
            QTRY_VERIFY(form.OpenedContainer());
            QCOMPARE(Settings.RecentList, QStringList{Q(path)});
        }
        // Done before the list is used again: had jk.gob been kept as a relative name, it would no
        // longer lead to the file.
        QDir::setCurrent(started);
        TQuiverForm form;
        ShowForm(form);
        QCOMPARE(form.ReopenContainer->actions().size(), 1);
        form.ReopenContainer->actions().first()->trigger();
        QVERIFY(form.OpenedContainer());
        // Opening from the list keeps one entry for the path and doesn't add a second.
        QCOMPARE(Settings.RecentList, QStringList{Q(path)});
        QVERIFY(dialogs.Messages.isEmpty());
    }

    void ARenameIntoANewDirectoryShowsItInTheTree()
    {
        TScriptedDialogs dialogs;
        TQuiverForm form;
        ShowForm(form);
        std::string path = Make(ckPAK, "n.pak", {{"loose\\red.png", "r"}, {"top.txt", "t"}});
        form.OpenContainer(Q(path));
        Click(form, "top.txt");
        QTest::keyClick(ShownView(form), Qt::Key_F2);
        QTRY_VERIFY(qobject_cast<QLineEdit*>(QApplication::focusWidget()));
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        editor->selectAll();
        // In a PAK the backslash separates directories, so this rename moves top.txt into a
        // directory that did not exist.
        QTest::keyClicks(editor, QStringLiteral("newdir\\top.txt"));
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_COMPARE(ContainerNames(path), (QStringList{"loose\\red.png", "newdir\\top.txt"}));
        QTRY_VERIFY(!form.TVDirs->findItems(QStringLiteral("newdir"), Qt::MatchExactly | Qt::MatchRecursive).isEmpty());
        // The window stays at the top level, whose one file has just left it. The other entry lies
        // in loose, so the list is empty.
        QVERIFY(Captions(*form.LVDir).isEmpty());
        QCOMPARE(form.CurrentDir(), std::string());
    }

    void EditsStayInTheDirectoryAndSelectWhatTheyBrought()
    {
        TScriptedDialogs dialogs;
        TQuiverForm form;
        ShowForm(form);
        std::string path = Make(ckPAK, "e.pak", {{"maps\\e1m1.bsp", "1"}, {"maps\\old.bsp", "o"}, {"top.txt", "t"}});
        form.OpenContainer(Q(path));
        QTreeWidgetItem* node =
            form.TVDirs->findItems(QStringLiteral("maps"), Qt::MatchExactly | Qt::MatchRecursive).first();
        QTest::mouseClick(form.TVDirs->viewport(), Qt::LeftButton, Qt::NoModifier,
                          form.TVDirs->visualItemRect(node).center());
        // Both entries of maps are listed without their directory, and top.txt is not among them.
        QCOMPARE(Captions(*form.LVDir), (QStringList{"e1m1.bsp", "old.bsp"}));

        // Insert: the new map lands here, and is what is selected.
        dialogs.FileAnswers.push_back({Q(Disk("in/e1m2.bsp", "2"))});
        // The click in the tree took the focus, and the list needs it back to get the Insert key.
        ShownView(form)->setFocus();
        QTest::keyClick(ShownView(form), Qt::Key_Insert);
        // A command that read the container again and went back to the top would fail here;
        // directory, list and tree are checked one after another.
        QCOMPARE(form.CurrentDir(), std::string("maps"));
        QCOMPARE(Captions(*form.LVDir), (QStringList{"e1m1.bsp", "old.bsp", "e1m2.bsp"}));
        // The selection moves to what the insert brought, so a following command would act on the
        // new map.
        QCOMPARE(SelectedCaptions(form), QStringList{"e1m2.bsp"});
        QCOMPARE(form.TVDirs->currentItem()->text(0), QStringLiteral("maps"));

        // Delete stays here too.
        Click(form, "old.bsp");
        QTest::keyClick(ShownView(form), Qt::Key_Delete);
        QCOMPARE(form.CurrentDir(), std::string("maps"));
        QCOMPARE(Captions(*form.LVDir), (QStringList{"e1m1.bsp", "e1m2.bsp"}));
        // Two entries remain in maps, and top.txt makes the third in the file.
        QCOMPARE(form.StatusPanel->text(), QStringLiteral("2 File(s) in directory (3 in file)"));

        // Move too, from the File menu: the moved entry has left the directory.
        Click(form, "e1m2.bsp");
        // Queued before the menu is used, since the Move question is asked while the command runs.
        dialogs.MoveAnswers.push_back(QStringLiteral("other"));
        QTest::keyClick(&form, Qt::Key_F, Qt::AltModifier);
        QTRY_VERIFY(form.File1->isVisible());
        // M picks the command inside the open File menu, which is why the menu has to be visible
        // first.
        QTest::keyClick(form.File1, Qt::Key_M);
        QTRY_COMPARE(Captions(*form.LVDir), QStringList{"e1m1.bsp"});
        // The view doesn't follow the moved entry into other.
        QCOMPARE(form.CurrentDir(), std::string("maps"));
        QCOMPARE(form.TVDirs->currentItem()->text(0), QStringLiteral("maps"));
        // The entry's directory has changed from maps to other; it stands last in the file, behind
        // top.txt.
        QCOMPARE(ContainerNames(path), (QStringList{"maps\\e1m1.bsp", "top.txt", "other\\e1m2.bsp"}));
        QVERIFY(dialogs.Boxes.empty());
    }

    void TheKeyboardOpensClimbsAndFindsInEveryStyle_data() { ViewStyles_data(); }

    void TheKeyboardOpensClimbsAndFindsInEveryStyle()
    {
        QFETCH(TListView::TViewStyle, style);
        TScriptedDialogs dialogs;
        TQuiverForm form;
        ShowForm(form);
        // maps holds a directory and no file of its own, which gives two levels to climb. Beta and
        // bravo share a first letter for the type-ahead.
        form.OpenContainer(Q(Make(
            ckPAK, "k.pak", {{"maps\\deep\\d.bsp", "d"}, {"alpha.txt", "a"}, {"beta.txt", "b"}, {"bravo.txt", "v"}})));
        SetStyle(form, style);
        // Goes to a directory by clicking it in the tree, then hands the focus back to the list so
        // the keys land there.
        auto into = [&](const QString& dir) {
            QTreeWidgetItem* node = form.TVDirs->findItems(dir, Qt::MatchExactly | Qt::MatchRecursive).first();
            QTest::mouseClick(form.TVDirs->viewport(), Qt::LeftButton, Qt::NoModifier,
                              form.TVDirs->visualItemRect(node).center());
            ShownView(form)->setFocus();
        };
        into(QStringLiteral("deep"));
        QCOMPARE(form.CurrentDir(), std::string("maps\\deep"));
        // Backspace and Alt+Up both climb one level: from maps\deep to maps, and from there to the
        // top, whose path is the empty string.
        QTest::keyClick(ShownView(form), Qt::Key_Backspace);
        QCOMPARE(form.CurrentDir(), std::string("maps"));
        QCOMPARE(form.TVDirs->currentItem()->text(0), QStringLiteral("maps"));
        QTest::keyClick(ShownView(form), Qt::Key_Up, Qt::AltModifier);
        QCOMPARE(form.CurrentDir(), std::string());
        QCOMPARE(Captions(*form.LVDir), (QStringList{"alpha.txt", "beta.txt", "bravo.txt"}));

        // Type-ahead: "b" finds beta, "br" typed on finds bravo.
        QTest::keyClicks(ShownView(form), QStringLiteral("b"));
        QCOMPARE(SelectedCaptions(form), QStringList{"beta.txt"});
        // Typed with no pause after the "b", so the two letters are searched for together. After a
        // pause the "r" would start a new search.
        QTest::keyClicks(ShownView(form), QStringLiteral("r"));
        QCOMPARE(SelectedCaptions(form), QStringList{"bravo.txt"});
        // Enter opens as the double click does.
        QTest::keyClick(ShownView(form), Qt::Key_Return);
        QTRY_COMPARE(dialogs.Opened, QStringList{QDir(OpenedDir()).filePath(QStringLiteral("bravo.txt"))});

        // F2 offers the base name for typing over.
        PastDoubleClick();
        Click(form, "alpha.txt");
        QTest::keyClick(ShownView(form), Qt::Key_F2);
        QTRY_VERIFY(qobject_cast<QLineEdit*>(QApplication::focusWidget()));
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        // The ending .txt stays outside the selection, so typing replaces the base name alone. The
        // selection may be set a moment after the editor appears, hence the wait.
        QTRY_COMPARE(editor->selectedText(), QStringLiteral("alpha"));
        // Leaves the edit without a rename, so no command follows it.
        QTest::keyClick(editor, Qt::Key_Escape);
        QVERIFY(dialogs.Boxes.empty());
    }

    void FlatKindsListAndExtractNamesWithBackslashes()
    {
        TScriptedDialogs dialogs;
        TQuiverForm form;
        ShowForm(form);
        // A WAD has no directories, so the backslash in VILE\1 is an ordinary character of the
        // name and must not split it.
        std::string path = Disk("sprites.wad", BuildWad({{"S_START", ""}, {"VILE\\1", "v1"}, {"VILEA1", "a"}}));
        form.OpenContainer(Q(path));
        QCOMPARE(Captions(*form.LVDir), (QStringList{"S_START", "VILE\\1", "VILEA1"}));
        // The plain form of the counts; kinds with directories say "in directory" as well.
        QCOMPARE(form.StatusPanel->text(), QStringLiteral("3 File(s)"));
        std::filesystem::create_directory(FDir->Path() / "out");
        Click(form, "VILE\\1");
        // The answer's last part, x, is not used as a name: the extracted file lands in out under
        // the entry's own.
        dialogs.FileAnswers.push_back({Q(Path("out/x"))});
        QTest::keyClick(ShownView(form), Qt::Key_E, Qt::ControlModifier);
        // The file's name contains the backslash itself, which works where the file system treats
        // it as an ordinary character.
        QCOMPARE(ReadFile(Path("out/VILE\\1")), std::string("v1"));
        QVERIFY(dialogs.Boxes.empty());
    }

    void NamesThatMeetOnDiskAreNumberedApart()
    {
        TScriptedDialogs dialogs;
        TQuiverForm form;
        ShowForm(form);
        // One name in the old code page and in UTF-8: the list shows both as CAF\u00c9.TXT.
        form.OpenContainer(Q(Make(ckGOB, "c.gob", {{"CAF\xc9.TXT", "1"}, {"CAF\xc3\x89.TXT", "2"}})));
        std::filesystem::create_directory(FDir->Path() / "out");
        ShownView(form)->setFocus();
        // Both entries go out in one extraction, which is when their names meet on disk.
        QTest::keyClick(ShownView(form), Qt::Key_A, Qt::ControlModifier);
        dialogs.FileAnswers.push_back({Q(Path("out/x"))});
        QTest::keyClick(ShownView(form), Qt::Key_E, Qt::ControlModifier);
        // The first entry gets the plain name, written as UTF-8 although it was stored in the old
        // code page. The second is numbered before its ending, and both contents survive.
        QCOMPARE(ReadFile(Path("out/CAF\xc3\x89.TXT")), std::string("1"));
        QCOMPARE(ReadFile(Path("out/CAF\xc3\x89~1.TXT")), std::string("2"));
        QVERIFY(dialogs.Boxes.empty());
    }

    void AContainerChangedOnDiskIsReadAgainAfterAnyCommand()
    {
        TScriptedDialogs dialogs;
        TQuiverForm form;
        ShowForm(form);
        std::string path = Make(ckPAK, "w.pak", {{"maps\\a.bsp", "a"}, {"maps\\b.bsp", "b"}, {"top.txt", "t"}});
        form.OpenContainer(Q(path));
        QTreeWidgetItem* node =
            form.TVDirs->findItems(QStringLiteral("maps"), Qt::MatchExactly | Qt::MatchRecursive).first();
        QTest::mouseClick(form.TVDirs->viewport(), Qt::LeftButton, Qt::NoModifier,
                          form.TVDirs->visualItemRect(node).center());
        // Selected before the change so that the selection can be looked for afterwards, when the
        // row below it is new.
        Click(form, "b.bsp");

        // Written over in place, as a tool that rewrites its file does.
        TEntries three{{"maps\\a.bsp", "a"}, {"maps\\b.bsp", "b"}, {"maps\\c.bsp", "c"}, {"top.txt", "t"}};
        // The new content is built under another path and its bytes are written into the watched
        // file, which stays the same file.
        WriteFile(path, ReadFile(Make(ckPAK, "three.pak", three)));
        QTRY_COMPARE(Captions(*form.LVDir), (QStringList{"a.bsp", "b.bsp", "c.bsp"}));
        QCOMPARE(form.CurrentDir(), std::string("maps"));
        // The selection is restored by entry: one row is still selected, and it is b.bsp.
        QCOMPARE(SelectedCaptions(form), QStringList{"b.bsp"});
        QCOMPARE(form.statusBar()->currentMessage(),
                 QStringLiteral("w.pak was changed by another program and has been read again"));

        // Replaced by a rename while a command waits for the user: read again only after it.
        TEntries four = three;
        four.push_back({"maps\\d.bsp", "d"});
        dialogs.WhileShown = [&] {
            // The path now leads to a different file, the way a program that writes a new file and
            // swaps it in leaves it.
            std::filesystem::rename(Make(ckPAK, "four.pak", four), path);
            // A full second, time enough for the change to be noticed; the list must still hold
            // three entries while the command is up.
            QTest::qWait(1000);
            QCOMPARE(Captions(*form.LVDir), (QStringList{"a.bsp", "b.bsp", "c.bsp"}));
        };
        // The file dialog gets no answer, so nothing is extracted; the command serves to keep the
        // window busy.
        QTest::keyClick(ShownView(form), Qt::Key_E, Qt::ControlModifier);
        QCOMPARE(dialogs.FileDialogs.size(), std::size_t(1));
        // The change noticed during the command is not forgotten: the fourth entry appears once
        // the command is over.
        QTRY_COMPARE(Captions(*form.LVDir), (QStringList{"a.bsp", "b.bsp", "c.bsp", "d.bsp"}));
        QCOMPARE(SelectedCaptions(form), QStringList{"b.bsp"});

        // Its own edits it reads again itself, saying only what the edit did.
        dialogs.WhileShown = nullptr;
        // Clears the text about the other program, so that finding it again at the end would mean
        // it was set anew.
        form.statusBar()->clearMessage();
        Click(form, "d.bsp");
        QTest::keyClick(ShownView(form), Qt::Key_Delete);
        QCOMPARE(Captions(*form.LVDir), (QStringList{"a.bsp", "b.bsp", "c.bsp"}));
        // The window's own write changes the file as well. After a second the message about the
        // deletion must still stand, not replaced by one about another program.
        QTest::qWait(1000);
        QCOMPARE(form.statusBar()->currentMessage(), QStringLiteral("Deleted maps\\d.bsp. Ctrl+Z undoes it."));
    }

    void AnEntryNoProgramOpensOffersTheDesktopsChoice()
    {
        TScriptedDialogs dialogs;
        TQuiverForm form;
        ShowForm(form);
        form.OpenContainer(Q(Make(ckGOB, "n.gob", {{"LEVEL.XYZ", "x"}})));
        // The scripted desktop refuses to start a program for the file but has a chooser to offer,
        // the case in which the error becomes a question.
        dialogs.ShellStarts = false;
        dialogs.OpenWithOffered = true;
        dialogs.BoxAnswers.push_back(idYes);
        Click(form, "LEVEL.XYZ");
        QTest::keyClick(ShownView(form), Qt::Key_Return);
        const QString copy = QDir(OpenedDir()).filePath(QStringLiteral("LEVEL.XYZ"));
        // The chooser is given the copy on disk, the same file that was tried first.
        QTRY_COMPARE(dialogs.OpenedWith, QStringList{copy});
        QCOMPARE(dialogs.Boxes.size(), std::size_t(1));
        // The failure and the offer share one box: a single question with the path in the
        // platform's own notation.
        QCOMPARE(dialogs.Boxes[0].Text, "Couldn't open file " + QDir::toNativeSeparators(copy) +
                                            " There is no application associated with the given filename "
                                            "extension.\n\nChoose a program to open it with?");
        // The failure is not reported a second time as a message.
        QVERIFY(dialogs.Messages.isEmpty());
    }

    void TheDesktopIsAskedWhetherAProgramOpensAFile()
    {
        // The test asks the real desktop tools, so without them it is skipped and not failed.
        if (QStandardPaths::findExecutable(QStringLiteral("xdg-mime")).isEmpty())
            QSKIP("xdg-mime is not installed");
        // A desktop that knows one program, for plain text only.
        const QString home = Q(Path("xdg"));
        // Makes the parent directory xdg too, in which mimeapps.list is written below.
        QDir().mkpath(home + QStringLiteral("/applications"));
        // The system's file types stay known.
        QString types;
        // Searched before the variables are changed, while the system's data directories are still
        // the ones looked through. The first directory holding the shared type definitions is
        // taken.
        for (const QString& dir : QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QStringLiteral("mime"),
                                                            QStandardPaths::LocateDirectory))
            if (types.isEmpty() && QFile::exists(dir + QStringLiteral("/packages/freedesktop.org.xml")))
                types = dir;
        if (types.isEmpty())
            QSKIP("the desktop's file types are not installed");
        // The data directories will point into the test's own directory, so the link makes the
        // system's types reachable from there.
        QFile::link(types, home + QStringLiteral("/mime"));
        WriteFile(Path("xdg/mimeapps.list"), "[Default Applications]\ntext/plain=editor.desktop\n");
        // The program it names is true, which does nothing and succeeds, so nothing opens should
        // it be started.
        WriteFile(Path("xdg/applications/editor.desktop"),
                  "[Desktop Entry]\nType=Application\nName=Editor\nExec=true %f\nMimeType=text/plain;\n");
        const char* const variables[] = {"XDG_CONFIG_HOME", "XDG_CONFIG_DIRS", "XDG_DATA_HOME", "XDG_DATA_DIRS",
                                         "XDG_CURRENT_DESKTOP"};
        // The optional keeps a variable that was not set apart from one set to an empty value, so
        // both can be restored as they were.
        std::vector<std::pair<QByteArray, std::optional<QByteArray>>> saved;
        for (const char* name : variables) {
            saved.emplace_back(name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt);
            // Points configuration and data lookups at the test's directory, so programs installed
            // on the machine don't influence the answers.
            qputenv(name, QFile::encodeName(home));
        }
        // Was in the list so that its value is saved. It names a desktop and no directory, so it
        // is removed, and no desktop's own defaults apply.
        qunsetenv("XDG_CURRENT_DESKTOP");
        // The answers are stored and checked after the variables are restored: a failed check
        // returns from the test at once and would leave the changed environment to the tests after
        // it.
        const bool text = HasAssociatedProgram(Q(Disk("notes.txt", "words")));
        // The length is given because the text starts with a zero byte. Binary content with an
        // unknown ending keeps the file from being taken for plain text, which does have a program
        // here.
        const bool level = HasAssociatedProgram(Q(Disk("LEVEL.XYZ", std::string("\0\1\2", 3))));
        // Removes what was not set before, which putting back an empty value would not do.
        for (const auto& [name, value] : saved)
            value ? qputenv(name.constData(), *value) : qunsetenv(name.constData());
        QVERIFY(text);
        QVERIFY(!level);
    }
};

// Supplies main() with a QApplication, which the windows, the clipboard and the real message boxes
// all need.
QTEST_MAIN(EverydayUseTest)
#include "EverydayUseTest.moc"
