// Finding entries: the filter box above the list, the list of every directory, and the
// commands on what they show, driven through the real widgets.

#include "AppFixture.h"
#include "AppTestSupport.h"
#include "FindBar.h"
#include "Quiver.h"
#include "Settings.h"
#include "TempDir.h"
#include "containers/ContainerKinds.h"
#include "containers/Opener.h"
#include "formats/FormatTestSupport.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QTreeView>
#include <QTreeWidget>
#include <QtTest>

#include <filesystem>

using namespace quiver;
using namespace quiver::test;

namespace {

using TEntries = std::vector<TNamedData>;

// Goes through Ctrl+F from the list rather than focusing the box directly, so each caller also
// checks that shortcut. Callers may type while older text is still in the box and count on the new
// text replacing it. A failed check here returns from this helper only; the calling test runs on.
void Type(TQuiverForm& form, const QString& text)
{
    QTest::keyClick(form.LVDir->ReportView(), Qt::Key_F, Qt::ControlModifier);
    QCOMPARE(QApplication::focusWidget(), form.FindBar->Filter);
    // One key event per character, so the list is filtered by each partial text before the whole
    // one.
    QTest::keyClicks(form.FindBar->Filter, text);
}

// Picks a directory with a real mouse click, so the tree's own selection handling runs.
void ClickNode(TQuiverForm& form, const QString& text)
{
    QTreeWidgetItem* node = Node(form, text);
    // Leaves before a null node reaches visualItemRect.
    QVERIFY(node != nullptr);
    // visualItemRect gives viewport coordinates, so the click has to go to the viewport and not to
    // the tree widget itself.
    QTest::mouseClick(form.TVDirs->viewport(), Qt::LeftButton, Qt::NoModifier,
                      form.TVDirs->visualItemRect(node).center());
}

// The order matters: expected lists follow the order stored here, not the alphabet. BIGWALL.BM is
// there for case and for a match in mid-name.
const TEntries Textures = {
    {"wall01.bm", "w"}, {"BIGWALL.BM", "bw"}, {"secbase.pal", "p"}, {"readme.txt", "r"}, {"walk.voc", "v"},
};

// Has files at the root, one level down and two levels down, so a test can tell a directory's own
// files from those beneath it.
const TEntries Sounds = {
    {"sound\\door.wav", "door"}, {"sound\\ambience\\wind.wav", "wind"},
    {"maps\\e1m1.bsp", "map"},   {"intro.wav", "intro"},
    {"readme.txt", "readme"},
};

}  // namespace

// QObject must stay the first base for moc. Each test builds its own form and container, so none
// depends on another having run.
class FindTest : public QObject, private TWindowTestFiles {
    Q_OBJECT

private slots:
    // Runs before every test and every data row. Settings is shared by the whole program, so it is
    // put back to defaults lest one test's choices reach the next.
    void init()
    {
        Settings = TSettings();
        FDir = std::make_unique<TTempDir>();
    }
    // The form is a local of the test, so it is already destroyed when the directory goes.
    void cleanup() { FDir.reset(); }

    void TheFilterNarrowsTheListAsItIsTyped_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("shown");
        const QStringList all{"wall01.bm", "BIGWALL.BM", "secbase.pal", "readme.txt", "walk.voc"};
        QTest::newRow("nothing") << "" << all;
        QTest::newRow("a word is found inside names, any case") << "WALL" << QStringList{"wall01.bm", "BIGWALL.BM"};
        QTest::newRow("masks") << "*.bm;*.pal" << QStringList{"wall01.bm", "BIGWALL.BM", "secbase.pal"};
        // The question mark takes exactly one character and the name must end there, so walk.voc,
        // with ".voc" left over, is not shown.
        QTest::newRow("a mask is matched whole") << "wal?" << QStringList{};
        // A mask is also tied to the start of the name: BIGWALL.BM contains "wall" but does not
        // begin with "wal".
        QTest::newRow("question marks") << "wal?*" << QStringList{"wall01.bm", "walk.voc"};
        // Parts are split at semicolons and a name needs to match only one of them.
        QTest::newRow("a word and a mask") << "read;*.voc" << QStringList{"readme.txt", "walk.voc"};
        QTest::newRow("no match") << "zzz" << QStringList{};
        QTest::newRow("blanks only") << "  " << all;
    }

    void TheFilterNarrowsTheListAsItIsTyped()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, shown);
        // Declared before the form so that it outlives it.
        TScriptedDialogs dialogs;
        TQuiverForm form;
        ShowForm(form, QSize(800, 500));
        form.OpenContainer(Q(Make(ckGOB, "t.gob", Textures)));
        Type(form, typed);
        QCOMPARE(Captions(*form.LVDir), shown);
        QVERIFY(dialogs.Boxes.empty());
    }

    void KeysMoveBetweenTheFilterAndTheList()
    {
        TScriptedDialogs dialogs;
        TQuiverForm form;
        ShowForm(form, QSize(800, 500));
        form.OpenContainer(Q(Make(ckGOB, "t.gob", Textures)));
        // A kind without directories has nothing to gather from them.
        QVERIFY(!form.FindBar->AllDirectories->isEnabled());
        Type(form, "wall");
        QCOMPARE(form.LVDir->Count(), 2);

        // Escape empties the box and brings every entry back.
        QTest::keyClick(form.FindBar->Filter, Qt::Key_Escape);
        QCOMPARE(form.FindBar->Filter->text(), QString());
        QCOMPARE(form.LVDir->Count(), 5);

        // Return and Down go to the first match, selected, ready for Enter or Delete.
        for (Qt::Key key : {Qt::Key_Return, Qt::Key_Down}) {
            // The second pass starts with walk.voc selected from the first, and must still land on
            // the first match. That is secbase.pal, which is stored before walk.voc although its
            // mask is typed second.
            Type(form, "*.voc;*.pal");
            QTest::keyClick(form.FindBar->Filter, key);
            QVERIFY(form.LVDir->ReportView()->hasFocus());
            QCOMPARE(SelectedCaptions(form), QStringList{"secbase.pal"});
            // Moving on by one shows that the list's current row was set too, not just its
            // selection.
            QTest::keyClick(form.LVDir->ReportView(), Qt::Key_Down);
            QCOMPARE(SelectedCaptions(form), QStringList{"walk.voc"});
        }
    }

    void CommandsTakeOnlyTheEntriesTheFilterShows()
    {
        TScriptedDialogs dialogs;
        TQuiverForm form;
        ShowForm(form, QSize(800, 500));
        std::string path = Make(ckGOB, "t.gob", Textures);
        form.OpenContainer(Q(path));
        Type(form, "*.bm");
        form.LVDir->ReportView()->setFocus();
        // Select all must reach the two shown entries only; if it took hidden ones, Delete would
        // empty the container.
        QTest::keyClick(form.LVDir->ReportView(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(form.LVDir->ReportView(), Qt::Key_Delete);
        QCOMPARE(ContainerNames(path), (QStringList{"secbase.pal", "readme.txt", "walk.voc"}));
        // The filter stays after the container is read again.
        QCOMPARE(form.FindBar->Filter->text(), QStringLiteral("*.bm"));
        QCOMPARE(form.LVDir->Count(), 0);

        // An entry selected and then filtered away is no longer told as selected.
        form.FindBar->Filter->clear();
        // The list was empty under the old filter. With it cleared, Home selects secbase.pal,
        // which the next filter hides.
        QTest::keyClick(form.LVDir->ReportView(), Qt::Key_Home);
        // Retried for a while, since the panel need not be updated by the time the key press
        // returns.
        QTRY_VERIFY(!form.SelectionPanel->text().isEmpty());
        Type(form, "*.voc");
        QTRY_COMPARE(form.SelectionPanel->text(), QString());
    }

    void TheFilterStaysAcrossDirectoriesAndKeepsTheSort()
    {
        TScriptedDialogs dialogs;
        TQuiverForm form;
        ShowForm(form, QSize(800, 500));
        // b.wav is stored before a.wav, so stored order and name order can be told apart.
        form.OpenContainer(Q(Make(
            ckPAK, "s.pak", {{"b.wav", ""}, {"a.wav", ""}, {"c.txt", ""}, {"sub\\y.wav", ""}, {"sub\\x.wav", ""}})));
        Type(form, "*.wav");
        QCOMPARE(Captions(*form.LVDir), (QStringList{"b.wav", "a.wav"}));
        form.ByName1->trigger();
        QCOMPARE(Captions(*form.LVDir), (QStringList{"a.wav", "b.wav"}));
        // Clearing shows the hidden entries in the order the sort gave them.
        form.FindBar->Filter->clear();
        // a.wav still leads, so clearing the filter did not fall back to stored order.
        QCOMPARE(Captions(*form.LVDir), (QStringList{"a.wav", "b.wav", "c.txt"}));
        Type(form, "wav");
        ClickNode(form, "sub");
        QCOMPARE(form.FindBar->Filter->text(), QStringLiteral("wav"));
        QCOMPARE(form.LVDir->Count(), 2);
    }

    void AllDirectoriesListsTheMatchesOfEveryDirectory()
    {
        TScriptedDialogs dialogs;
        TQuiverForm form;
        ShowForm(form, QSize(800, 500));
        form.OpenContainer(Q(Make(ckPAK, "s.pak", Sounds)));
        QVERIFY(form.FindBar->AllDirectories->isEnabled());
        ClickNode(form, "maps");
        Type(form, "*.wav");
        // The filter applies to the picked directory alone, and maps holds just e1m1.bsp.
        QCOMPARE(form.LVDir->Count(), 0);
        QTest::mouseClick(form.FindBar->AllDirectories, Qt::LeftButton);
        QCOMPARE(Captions(*form.LVDir), (QStringList{"door.wav", "wind.wav", "intro.wav"}));
        // The column gives the full path inside the container, and an empty text for the root.
        QCOMPARE(Column(form, lfDirectory), (QStringList{"sound", "sound\\ambience", ""}));
        QVERIFY(!form.LVDir->ReportView()->isColumnHidden(form.LVDir->Model()->ColumnOf(lfDirectory)));

        // A directory picked in the tree is listed alone again.
        ClickNode(form, "sound");
        QVERIFY(!form.FindBar->AllDirectories->isChecked());
        // wind.wav is missing because it lies in sound\ambience, and a directory lists only its
        // own files.
        QCOMPARE(Captions(*form.LVDir), QStringList{"door.wav"});
        QVERIFY(form.LVDir->ReportView()->isColumnHidden(form.LVDir->Model()->ColumnOf(lfDirectory)));
    }

    // The stages build on each other: each works on the container as the one before left it, so
    // their order cannot be changed.
    void CommandsWorkOnTheEntriesOfEveryDirectory()
    {
        TScriptedDialogs dialogs;
        TQuiverForm form;
        ShowForm(form, QSize(800, 500));
        std::string path = Make(ckPAK, "s.pak", Sounds);
        form.OpenContainer(Q(path));
        QTest::mouseClick(form.FindBar->AllDirectories, Qt::LeftButton);
        Type(form, "*.wav");
        form.LVDir->ReportView()->setFocus();
        QTest::keyClick(form.LVDir->ReportView(), Qt::Key_A, Qt::ControlModifier);

        // Extract: each file by its own name in the chosen directory.
        std::filesystem::create_directory(FDir->Path() / "out");
        // Answers are queued before the command that asks for them. Only the directory part of
        // out/x counts; no file named x is expected.
        dialogs.FileAnswers.push_back({Q(Path("out/x"))});
        form.Extractfiles->trigger();
        QCOMPARE(ReadFile(Path("out/door.wav")), std::string("door"));
        QCOMPARE(ReadFile(Path("out/wind.wav")), std::string("wind"));
        QCOMPARE(ReadFile(Path("out/intro.wav")), std::string("intro"));

        // Move: into the one directory, and the moved entries stay selected.
        dialogs.MoveAnswers.push_back(QStringLiteral("snd"));
        form.MoveFiles->trigger();
        // Entries keep their places in the container and only the directory part changes, so
        // sound\ambience\wind.wav becomes snd\wind.wav.
        QCOMPARE(ContainerNames(path),
                 (QStringList{"snd\\door.wav", "snd\\wind.wav", "maps\\e1m1.bsp", "snd\\intro.wav", "readme.txt"}));
        QVERIFY(form.FindBar->AllDirectories->isChecked());
        QCOMPARE(SelectedCaptions(form), (QStringList{"door.wav", "wind.wav", "intro.wav"}));

        // Rename: in the entry's own directory.
        form.LVDir->Selection()->clear();
        // Row 1 counts within the filtered list: door.wav, wind.wav, intro.wav.
        const QModelIndex wind = form.LVDir->Model()->index(1, 0);
        // setData returns false even though the rename goes through, so success is judged by the
        // container's names, with retries.
        QVERIFY(form.LVDir->Model()->setData(wind, QStringLiteral("gust.wav"), Qt::EditRole) == false);
        QTRY_VERIFY(ContainerNames(path).contains(QStringLiteral("snd\\gust.wav")));

        // Delete.
        Type(form, "door");
        form.LVDir->ReportView()->setFocus();
        QTest::keyClick(form.LVDir->ReportView(), Qt::Key_A, Qt::ControlModifier);
        // Only snd\door.wav matches "door", so the other sounds must survive.
        QTest::keyClick(form.LVDir->ReportView(), Qt::Key_Delete);
        QCOMPARE(ContainerNames(path),
                 (QStringList{"snd\\gust.wav", "maps\\e1m1.bsp", "snd\\intro.wav", "readme.txt"}));
        QVERIFY(dialogs.Boxes.empty());
    }
};

// Creates the QApplication that the widgets need before any test runs.
QTEST_MAIN(FindTest)
#include "FindTest.moc"
