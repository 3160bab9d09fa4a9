// What the list tells of its entries: the Type column, readable sizes, the hidden
// Offset column, sorting both ways that lasts, and the status bar beside the counts.

#include "AppFixture.h"
#include "AppTestSupport.h"
#include "FindBar.h"
#include "Quiver.h"
#include "Settings.h"
#include "TempDir.h"
#include "containers/ContainerKinds.h"
#include "formats/FormatTestSupport.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QTreeView>
#include <QTreeWidget>
#include <QtTest>

using namespace quiver;
using namespace quiver::test;

namespace {

using TEntries = std::vector<TNamedData>;

// A PWAD of the lumps, each holding its own name.
std::string BuildWad(const QStringList& lumps)
{
    // Two buffers grow side by side, the lump data and the directory that describes it, since the
    // header needs the directory's place before either can be written out.
    TByteBuilder data;
    TByteBuilder directory;
    // Lump data starts at 12, right after the header: four letters and two 32-bit numbers. The
    // offset is counted from the start of the file, not from the start of the data.
    std::int32_t offset = 12;
    for (const QString& lump : lumps) {
        const std::string name = lump.toStdString();
        data.Str(name);
        // The entry takes the offset before it moves past this lump. For THINGS alone the entry
        // says offset 12, size 6, and the offset then becomes 18.
        directory.LE32(offset).LE32(static_cast<std::int32_t>(name.size())).Fixed(name, 8);
        offset += static_cast<std::int32_t>(name.size());
    }
    // After the loop the offset is 12 plus the size of all the data, which is where the directory
    // lands, so the data must follow the header directly and the directory come last. With no
    // lumps it stays 12 and the count is 0.
    return TByteBuilder()
        .Str("PWAD")
        .LE32(static_cast<std::int32_t>(lumps.size()))
        .LE32(offset)
        .Str(data.Text())
        .Str(directory.Text())
        .Text();
}

// Clicks a column's header as the mouse would, which sorts by that field or turns the order round
// if it is sorted already. The form should be shown first, so that the header has been laid out.
void ClickHeader(TQuiverForm& form, TListField field)
{
    QHeaderView* header = form.LVDir->ReportView()->header();
    const int column = form.LVDir->Model()->ColumnOf(field);
    // The middle of the section, since a press near its edge would start a resize instead of a
    // sort. The position is in viewport coordinates, so the click goes to the header's viewport.
    const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, at);
}

}  // namespace

// QtTest runs each private slot as a test, apart from init and cleanup, which it calls around
// every one. A helper added here must therefore not be a slot. QObject has to stay the first base,
// as moc requires.
class ListColumnsTest : public QObject, private TWindowTestFiles {
    Q_OBJECT

private slots:
    void init()
    {
        // Settings outlives a test, and some tests change the sort or the tree width, so each
        // begins from the defaults whatever ran before it.
        Settings = TSettings();
        FDir = std::make_unique<TTempDir>();
    }
    // The test's forms are locals and are gone by now, so no window has a container open in the
    // directory being dropped.
    void cleanup() { FDir.reset(); }

    // Each lump holds just its own name, so the WAD types rest on names and places rather than on
    // real data: FLOOR1 is a flat between F_START and F_END. XYZZY matches nothing and has no
    // extension, which leaves plain "File".
    void TheTypeColumnSaysWhatEachEntryIs()
    {
        TScriptedDialogs dialogs;
        TQuiverForm form;
        const QStringList lumps{"PLAYPAL", "F_START",  "FLOOR1",   "F_END", "E1M1",
                                "THINGS",  "LINEDEFS", "DSPISTOL", "XYZZY"};
        WriteFile(Path("doom.wad"), BuildWad(lumps));
        form.OpenContainer(Q(Path("doom.wad")));
        QCOMPARE(Column(form, lfType),
                 (QStringList{"Palette (PLAYPAL)", "Doom marker", "Doom flat", "Doom marker", "Doom map marker",
                              "Doom map lump", "Doom map lump", "Sound (DMX)", "File"}));

        // Other kinds by extension; what the classifier does not know, by the extension.
        form.OpenContainer(Q(Make(ckGOB, "dark.gob", {{"WALL.BM", "b"}, {"SECBASE.PAL", "p"}, {"INTRO.XYZ", "f"}})));
        QCOMPARE(Column(form, lfType), (QStringList{"Dark Forces BM", "Palette (Dark Forces)", "XYZ file"}));
        for (int row = 0; row < form.LVDir->Count(); ++row)
            QVERIFY(!form.LVDir->Model()->index(row, 0).data(Qt::DecorationRole).value<QIcon>().isNull());
    }

    // 1468006 bytes over 1048576 is 1.4 MB, while 3 stays in bytes. The same two entries later
    // check the offsets: BIG.DAT at 8, and SMALL.TXT at 8 + 1468006 = 1468014.
    void SizesReadAsPeopleReadThemAndOffsetsWaitHidden()
    {
        TScriptedDialogs dialogs;
        TQuiverForm form;
        ShowForm(form, QSize(900, 500));
        form.OpenContainer(Q(Make(ckGOB, "s.gob", {{"BIG.DAT", std::string(1468006, 'x')}, {"SMALL.TXT", "abc"}})));
        QCOMPARE(Column(form, lfSize), (QStringList{"1.4 MB", "3 bytes"}));
        // The exact count is in the tooltip, digits grouped as the locale groups them.
        QCOMPARE(Column(form, lfSize, Qt::ToolTipRole).first().remove(QRegularExpression("[^0-9a-z ]")),
                 QStringLiteral("1468006 bytes"));
        const QModelIndex size = form.LVDir->Model()->index(0, form.LVDir->Model()->ColumnOf(lfSize));
        QCOMPARE(size.data(Qt::TextAlignmentRole).value<Qt::Alignment>(), Qt::AlignRight | Qt::AlignVCenter);

        // Hiding a column does not renumber it, so this index serves before and after the toggle
        // and for the next container too.
        const int offset = form.LVDir->Model()->ColumnOf(lfOffset);
        QVERIFY(form.LVDir->ReportView()->isColumnHidden(offset));
        form.OffsetColumn1->trigger();
        QVERIFY(!form.LVDir->ReportView()->isColumnHidden(offset));
        // It stays shown in the next container.
        form.OpenContainer(Q(Make(ckGOB, "s.gob", {{"BIG.DAT", std::string(1468006, 'x')}, {"SMALL.TXT", "abc"}})));
        QVERIFY(!form.LVDir->ReportView()->isColumnHidden(offset));
        // The GOB header comes first, then the data.
        QCOMPARE(Column(form, lfOffset), (QStringList{"8", "1468014"}));
        // Columns are fitted to what they hold: a long name is not cut.
        const QString longName = QStringLiteral("textures_of_the_second_episode_final.txt");
        form.OpenContainer(Q(Make(ckPAK, "long.pak", {{longName.toStdString(), "x"}})));
        // Strictly wider than the text alone, because the cell also needs room for its icon and
        // margins.
        QVERIFY(form.LVDir->ColumnWidth(0) > form.LVDir->fontMetrics().horizontalAdvance(longName));
    }

    void SortsGoBothWaysAndLastAcrossDirectoriesAndRuns()
    {
        TScriptedDialogs dialogs;
        // The root's files are stored as b, a, c, which is neither name order nor size order in
        // either direction, so an order seen below can only come from a sort.
        const std::string path = Make(ckPAK, "s.pak",
                                      {{"b.txt", "bb"},
                                       {"a.txt", "aaa"},
                                       {"c.txt", "c"},
                                       {"sub\\y.txt", "y"},
                                       {"sub\\x.txt", "xxx"},
                                       {"sub\\z.txt", "zz"}});
        {
            TQuiverForm form;
            ShowForm(form, QSize(900, 500));
            form.OpenContainer(Q(path));
            QHeaderView* header = form.LVDir->ReportView()->header();
            // Sizes are 1 for c, 2 for b and 3 for a, so the first click gives c, b, a.
            ClickHeader(form, lfSize);
            QCOMPARE(Captions(*form.LVDir), (QStringList{"c.txt", "b.txt", "a.txt"}));
            QVERIFY(header->isSortIndicatorShown());
            QCOMPARE(header->sortIndicatorSection(), form.LVDir->Model()->ColumnOf(lfSize));
            QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);
            ClickHeader(form, lfSize);
            QCOMPARE(Captions(*form.LVDir), (QStringList{"a.txt", "b.txt", "c.txt"}));
            QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);

            QList<QTreeWidgetItem*> found = form.TVDirs->findItems("sub", Qt::MatchExactly | Qt::MatchRecursive);
            QTest::mouseClick(form.TVDirs->viewport(), Qt::LeftButton, Qt::NoModifier,
                              form.TVDirs->visualItemRect(found.first()).center());
            // No header was clicked since the directory changed: the descending size sort carries
            // over, with x at 3 bytes, z at 2 and y at 1.
            QCOMPARE(Captions(*form.LVDir), (QStringList{"x.txt", "z.txt", "y.txt"}));

            // Another column starts ascending.
            ClickHeader(form, lfName);
            QCOMPARE(Captions(*form.LVDir), (QStringList{"x.txt", "y.txt", "z.txt"}));
            ClickHeader(form, lfName);
            QCOMPARE(Captions(*form.LVDir), (QStringList{"z.txt", "y.txt", "x.txt"}));
            // The window is closed and then destroyed at the end of this block, so the next one
            // can have the sort only from what outlived it.
            form.close();
        }
        TQuiverForm next;
        next.OpenContainer(Q(path));
        QCOMPARE(Captions(*next.LVDir), (QStringList{"c.txt", "b.txt", "a.txt"}));
        // The names alone would not prove the point: c, b, a is also the ascending size order. The
        // descending indicator tells that the name sort, the last one chosen, is what came back.
        QCOMPARE(next.LVDir->ReportView()->header()->sortIndicatorOrder(), Qt::DescendingOrder);
    }

    // Where order is meaning (WAD, LFD) the list shows it at first, with each entry's
    // place; a sort chosen there lasts for that container only, and Move Up brings the
    // order back so the move is seen where it happens.
    void KindsWhoseOrderIsMeaningShowItAndComeBackToIt()
    {
        TScriptedDialogs dialogs;
        const QStringList lumps{"THINGS", "E1M1", "PLAYPAL", "LINEDEFS"};
        // The lumps are stored out of name order on purpose, so directory order and a name sort
        // can't be mistaken for each other.
        WriteFile(Path("d.wad"), BuildWad(lumps));
        const std::string pak = Make(ckPAK, "p.pak", {{"b.txt", "b"}, {"a.txt", "a"}});
        TQuiverForm form;
        ShowForm(form, QSize(900, 500));
        form.OpenContainer(Q(Path("d.wad")));
        QCOMPARE(Captions(*form.LVDir), lumps);
        QVERIFY(!form.LVDir->ReportView()->isColumnHidden(form.LVDir->Model()->ColumnOf(lfOrder)));
        QCOMPARE(Column(form, lfOrder), (QStringList{"1", "2", "3", "4"}));

        ClickHeader(form, lfName);
        QCOMPARE(Captions(*form.LVDir), (QStringList{"E1M1", "LINEDEFS", "PLAYPAL", "THINGS"}));
        // The name order goes on where order is no meaning, without the place column...
        form.OpenContainer(Q(pak));
        QCOMPARE(Captions(*form.LVDir), (QStringList{"a.txt", "b.txt"}));
        QVERIFY(form.LVDir->ReportView()->isColumnHidden(form.LVDir->Model()->ColumnOf(lfOrder)));
        // ... but not in the WAD opened again.
        form.OpenContainer(Q(Path("d.wad")));
        QCOMPARE(Captions(*form.LVDir), lumps);

        // Arrange Icons brings it back after another sort; the place column sorts both ways.
        ClickHeader(form, lfSize);
        QVERIFY(Captions(*form.LVDir) != lumps);
        form.DirectoryOrder1->trigger();
        QCOMPARE(Captions(*form.LVDir), lumps);
        // The list is already in ascending place order here, so a single click turns it round to
        // 4, 3, 2, 1.
        ClickHeader(form, lfOrder);
        QCOMPARE(Captions(*form.LVDir), (QStringList{"LINEDEFS", "PLAYPAL", "E1M1", "THINGS"}));

        // Move Up from a name sort: the list turns to directory order, the lump one place up.
        ClickHeader(form, lfName);
        ClickRow(form, QStringLiteral("PLAYPAL"));
        QTest::keyClick(form.LVDir->ReportView(), Qt::Key_Up, Qt::ControlModifier);
        // The move runs as a command that may outlast the key press, so the file is read only once
        // it has ended.
        QTRY_VERIFY(!form.InCommand());
        const QStringList moved{"THINGS", "PLAYPAL", "E1M1", "LINEDEFS"};
        QCOMPARE(ContainerNames(Path("d.wad")), moved);
        QCOMPARE(Captions(*form.LVDir), moved);
        // The selection follows the lump to its new row, counted from 0, so pressing the key again
        // would move the same lump on.
        QCOMPARE(form.LVDir->SelectedRows(), std::vector<std::size_t>{1});
        QVERIFY(dialogs.Boxes.empty());
    }

    void TheTypeColumnSortsByWhatItSays()
    {
        TScriptedDialogs dialogs;
        TQuiverForm form;
        ShowForm(form, QSize(900, 500));
        form.OpenContainer(
            Q(Make(ckGOB, "t.gob",
                   {{"B.VOC", "b"}, {"A.TXT", "a"}, {"C.BM", "c"}, {"D.XYZ", "d"}, {"E.ABC", "e"}, {"F.TXT", "f"}})));
        // The order follows the shown text, not the extension: "ABC file" comes before "Dark
        // Forces BM", and B.VOC before the TXT files, though VOC sorts after TXT.
        ClickHeader(form, lfType);
        QCOMPARE(Captions(*form.LVDir), (QStringList{"E.ABC", "C.BM", "B.VOC", "A.TXT", "F.TXT", "D.XYZ"}));
        // Only the types turn round. A.TXT and F.TXT have the same type and keep their order
        // between them, where a plain reversal would put F.TXT first.
        ClickHeader(form, lfType);
        QCOMPARE(Captions(*form.LVDir), (QStringList{"D.XYZ", "A.TXT", "F.TXT", "B.VOC", "C.BM", "E.ABC"}));
    }

    void TheTreeFitsItsNamesUntilAWidthIsChosen()
    {
        TScriptedDialogs dialogs;
        const std::string path = Make(ckPAK, "t.pak", {{"a_rather_long_directory_name\\x.txt", "x"}});
        {
            TQuiverForm form;
            ShowForm(form, QSize(900, 500));
            form.OpenContainer(Q(path));
            QVERIFY(form.TreeWidth() > 105);
            // A long directory name may widen the tree, but only up to a third of the window, so
            // the list keeps its room.
            QVERIFY(form.TreeWidth() <= form.width() / 3);
        }
        // Set between the two windows so that only the second sees it. 90 is below the width the
        // first window had to exceed, so a tree still fitted to its names would fail the check.
        Settings.SizeBarPos = 90;
        TQuiverForm form;
        ShowForm(form, QSize(900, 500));
        form.OpenContainer(Q(path));
        QCOMPARE(form.TreeWidth(), 90);
    }

    void TheStatusBarTellsTheSelectionAndTheKind()
    {
        TScriptedDialogs dialogs;
        TQuiverForm form;
        ShowForm(form, QSize(900, 500));
        form.OpenContainer(
            Q(Make(ckPAK, "s.pak", {{"a.txt", "aaa"}, {"b.txt", std::string(2048, 'b')}, {"c.txt", ""}})));
        QCOMPARE(form.KindPanel->text(), QStringLiteral("PAK"));
        QCOMPARE(form.SelectionPanel->text(), QString());
        form.LVDir->ReportView()->setFocus();
        QTest::keyClick(form.LVDir->ReportView(), Qt::Key_A, Qt::ControlModifier);
        // 3 + 2048 + 0 = 2051 bytes, shown as 2.0 kB; the empty file counts as selected but adds
        // nothing. The panel is waited for, as it may be updated after the key press returns.
        QTRY_COMPARE(form.SelectionPanel->text(), QStringLiteral("3 selected, 2.0 kB"));
        QTest::keyClick(form.LVDir->ReportView(), Qt::Key_Home);
        QTRY_COMPARE(form.SelectionPanel->text(), QStringLiteral("1 selected, 3 bytes"));

        WriteFile(Path("doom.wad"), BuildWad({"THINGS"}));
        form.OpenContainer(Q(Path("doom.wad")));
        QCOMPARE(form.KindPanel->text(), QStringLiteral("WAD"));
        // The selection of the container before must not linger in the panel once another is open.
        QCOMPARE(form.SelectionPanel->text(), QString());
    }
    void ColumnsFitEachDirectoryAndKeepWhatTheUserDragged()
    {
        TScriptedDialogs dialogs;
        // The root holds no files: sized for it, the columns would cut every other one.
        const std::string path = Make(ckPAK, "c.pak",
                                      {{"maps\\a_map_with_a_rather_long_name_indeed.bsp", std::string(123456, 'm')},
                                       {"sound\\misc\\x.wav", "x"}});
        TQuiverForm form;
        ShowForm(form);
        form.OpenContainer(Q(path));
        QHeaderView* header = form.LVDir->ReportView()->header();
        const int name = form.LVDir->Model()->ColumnOf(lfName);
        const int size = form.LVDir->Model()->ColumnOf(lfSize);
        // True when no cell of the column is cut, by the width the view itself asks for each. An
        // empty list gives false, so a directory that failed to show can't pass as fitting.
        auto fits = [&](int column) {
            int widest = 0;
            for (int row = 0; row < form.LVDir->Count(); ++row)
                widest = std::max(
                    widest,
                    form.LVDir->ReportView()->sizeHintForIndex(form.LVDir->Model()->index(row, column)).width());
            return form.LVDir->Count() > 0 && header->sectionSize(column) >= widest;
        };
        // The node is looked up by name at each call, since reading the container again may
        // replace the tree's items. The lambda returns nothing because the QTRY macro leaves by a
        // bare return.
        auto showDir = [&](const QString& dir) {
            QTreeWidgetItem* node = form.TVDirs->findItems(dir, Qt::MatchExactly | Qt::MatchRecursive).first();
            QTest::mouseClick(form.TVDirs->viewport(), Qt::LeftButton, Qt::NoModifier,
                              form.TVDirs->visualItemRect(node).center());
            QTRY_COMPARE(form.TVDirs->currentItem(), node);
        };
        showDir("maps");
        QVERIFY(fits(name));
        QVERIFY(fits(size));
        // F5 reads the container again, at the root; the directory still fits after it.
        QTest::keyClick(form.LVDir->ReportView(), Qt::Key_F5);
        showDir("maps");
        QVERIFY(fits(name));
        QVERIFY(fits(size));
        // So does every directory at once.
        QTest::mouseClick(form.FindBar->AllDirectories, Qt::LeftButton, Qt::NoModifier,
                          QPoint(4, form.FindBar->AllDirectories->height() / 2));
        QVERIFY(fits(name));
        QVERIFY(fits(form.LVDir->Model()->ColumnOf(lfDirectory)));

        // The user drags the Name column's edge: that width stays in the next directory.
        const int edge = header->sectionViewportPosition(name) + header->sectionSize(name) - 1;
        const int dragged = header->sectionSize(name) - 60;
        QTest::mousePress(header->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(edge, header->height() / 2));
        // Built by hand so that it carries the held left button: QHeaderView takes a move with no
        // button down as hovering and would drop the resize. The button that caused the event is
        // none, as for any move.
        QMouseEvent move(QEvent::MouseMove, QPointF(edge - 60, header->height() / 2),
                         header->viewport()->mapToGlobal(QPointF(edge - 60, header->height() / 2)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(header->viewport(), &move);
        QTest::mouseRelease(header->viewport(), Qt::LeftButton, Qt::NoModifier,
                            QPoint(edge - 60, header->height() / 2));
        QCOMPARE(header->sectionSize(name), dragged);
        showDir("misc");
        // x.wav needs far less room than the map's name, so a column fitted anew would not keep
        // this width.
        QCOMPARE(header->sectionSize(name), dragged);
        QTest::keyClick(form.LVDir->ReportView(), Qt::Key_F5);
        QCOMPARE(header->sectionSize(name), dragged);
    }
};

// Supplies main with the application object that widgets need. The moc output is included below
// because the class with Q_OBJECT is declared in a source file, not in a header.
QTEST_MAIN(ListColumnsTest)
#include "ListColumnsTest.moc"
