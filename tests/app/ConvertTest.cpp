// Pictures and sounds through the window: Export as PNG/WAV, Import as and Replace from
// File from the list's pop-up menu, and the question a dropped PNG file asks, all
// driven as a user drives them.

#include "AppFixture.h"
#include "AppTestSupport.h"
#include "Quiver.h"
#include "Settings.h"
#include "containers/Opener.h"
#include "convert/Png.h"
#include "decoders/DecoderTestSupport.h"
#include "decoders/Encode.h"
#include "decoders/Pictures.h"
#include "formats/FormatTestSupport.h"
#include "support/ContainerBytes.h"
#include "support/TestSupport.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QtTest>

#include <filesystem>

using namespace quiver;
using namespace quiver::test;

namespace fs = std::filesystem;

namespace {

// The brace return picks the iterator-range constructor, so zero bytes inside patch or PNG data
// are kept and the result compares directly with what ReadFile and Entry give.
std::string Text(const std::vector<std::uint8_t>& bytes)
{
    return {bytes.begin(), bytes.end()};
}

// A sprite of ordinary indices with a see-through column, standing at its own offsets.
TIndexedPicture Sprite(int seed)
{
    TIndexedPicture picture;
    picture.Width = 6;
    picture.Height = 9;
    for (int y = 0; y < picture.Height; ++y)
        for (int x = 0; x < picture.Width; ++x) {
            // The remainder is taken before the 1 is added, so an index lies between 1 and 200,
            // fits a byte and is never 0. At x=1, y=1 Sprite(0) has 1 + 20 = 21 and Sprite(5) has
            // 26, so sprites of different seeds can't pass for one another.
            picture.Indices.push_back(static_cast<std::uint8_t>(1 + (x * 7 + y * 13 + seed) % 200));
            // Opaque runs parallel to Indices, row by row, 54 values each. Column 2 is see-through
            // from top to bottom, which makes a lost transparency show in the byte comparisons.
            picture.Opaque.push_back(x == 2 ? 0 : 1);
        }
    // Two different values, neither of them 0, so that dropped or swapped offsets change the
    // encoded bytes.
    picture.Offsets = {3, 8};
    return picture;
}

// The PNG file an export writes of the picture: indices, palette, offsets.
std::string SpritePng(const TIndexedPicture& picture)
{
    // The picture goes through the patch format and back before it becomes a PNG, just as a stored
    // sprite does on export. The palette has to be the one SpriteWad stores as PLAYPAL, or the
    // export test's byte comparison fails.
    const std::vector<std::uint8_t> patch = EncodeDoomPatch(picture);
    return Text(EncodePng(DecodeDoomPatch(patch, DistinctPalette())));
}

// PLAYPAL, a sprite section with TROOA1, and a text lump.
std::string SpriteWad()
{
    // The order matters: TROOA1 lies between the two empty markers and README after them, and the
    // tests compare the whole list of names in this order.
    return BuildWad({{"PLAYPAL", PaletteBytes(DistinctPalette())},
                     {"S_START", ""},
                     {"TROOA1", Text(EncodeDoomPatch(Sprite(0)))},
                     {"S_END", ""},
                     {"README", "read me"}});
}

// Reads the names from the file on disk, not from the window's list, so a comparison shows what
// was really stored.
QStringList Names(const std::string& path)
{
    return ContainerNames(path);
}

}  // namespace

// Each test builds a small container in a fresh directory, opens it in a real window, queues the
// answers for the dialogs and then acts through mouse, key or drop events. What came of it is read
// back from disk and compared byte for byte with the encoders' own output. Qt Test runs the
// private slots, once per data row where a slot has a _data partner. The dialogs object is
// declared before the form, so it outlives it.
class ConvertTest : public QObject, private TWindowTestFiles {
    Q_OBJECT

private:
    // Opens the list's pop-up menu on the row of caption and clicks action in it.
    static void ChooseFromPopup(TQuiverForm& form, const QString& caption, QAction* action)
    {
        QAbstractItemView* view = ShownView(form);
        // With its default flags match() takes the first row whose text starts with the caption.
        // value(0) gives an invalid index when nothing matches, which the next check reports.
        const QModelIndex index = view->model()->match(view->model()->index(0, 0), Qt::DisplayRole, caption).value(0);
        QVERIFY(index.isValid());
        const QPoint at = view->visualRect(index).center();
        // The view's mouse positions are relative to its viewport, so the event carries that point
        // and its global twin, and is sent to the viewport.
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
        QApplication::sendEvent(view->viewport(), &event);
        // sendEvent returns once the event is handled, so this line is reached with the menu still
        // open because showing it does not block.
        QTRY_VERIFY(form.PopupMenu1->isVisible());
        // A click on a disabled action would do nothing and the test would fail much later, at a
        // wait that runs out.
        QVERIFY(action->isEnabled());
        // The click lands on the action's own rectangle in the menu, so the menu handles it as it
        // would a user's, which trigger() would bypass.
        QTest::mouseClick(form.PopupMenu1, Qt::LeftButton, Qt::NoModifier,
                          form.PopupMenu1->actionGeometry(action).center());
    }

    // Drops files onto the list as a file manager does.
    static void Drop(TQuiverForm& form, const QStringList& paths)
    {
        QMimeData mime;
        QList<QUrl> urls;
        for (const QString& path : paths)
            urls << QUrl::fromLocalFile(path);
        mime.setUrls(urls);
        const QPoint at = ShownView(form)->viewport()->rect().center();
        // A drag enters before it drops, as with a real file manager. Both events go straight to
        // the form and share the same data, which lives until this function returns.
        QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&form, &enter);
        QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&form, &drop);
    }

    // Opens the container anew from its path for each call, so the bytes come from the file and
    // not from anything the window still holds.
    static std::string Entry(const std::string& container, const std::string& name)
    {
        return ReadEntry(*CreateContainer(container), name);
    }

private slots:
    void init()
    {
        // Settings is shared by the whole program: without the reset, a "don't ask again" from one
        // data row would silence the question in the next.
        Settings = TSettings();
        FDir = std::make_unique<TTempDir>();
        // The export test answers the directory dialog with this directory, so it has to exist
        // beforehand.
        fs::create_directory(FDir->Path() / "out");
    }
    // Runs after each test and each data row, failed ones too, so the next starts with a directory
    // of its own.
    void cleanup() { FDir.reset(); }

    void ExportWritesPicturesAndSoundsAndListsTheRest()
    {
        TScriptedDialogs dialogs;
        TQuiverForm form;
        ShowForm(form, QSize(800, 500));
        const std::string wad = Disk("sprites.wad", SpriteWad());
        form.OpenContainer(Q(wad));
        // All five entries are selected. The pop-up then opens on one of them and the command
        // works on the whole selection, as the message about README shows.
        QTest::keyClick(ShownView(form), Qt::Key_A, Qt::ControlModifier);
        // Answers are queued before the command starts, because the dialog asks for them while the
        // command runs.
        dialogs.FileAnswers.push_back({Q(Path("out"))});
        ChooseFromPopup(form, "TROOA1", form.ExportFiles1);

        QTRY_VERIFY(fs::exists(Path("out/TROOA1.png")));
        // With several entries selected the user is asked for a directory and not for a file name.
        QCOMPARE(dialogs.FileDialogs.back().Mode, TFileDialogRequest::fmDirectory);
        // The very file quiver-cli export writes: indices, palette and offsets.
        QCOMPARE(ReadFile(Path("out/TROOA1.png")), SpritePng(Sprite(0)));
        // What is no picture or sound is said at the end; the rest was written.
        QTRY_COMPARE(dialogs.Boxes.size(), std::size_t(1));
        QVERIFY2(dialogs.Boxes[0].Text.contains("README: not converted: no picture or sound"),
                 qPrintable(dialogs.Boxes[0].Text));
        // The refused entry must not leave a file behind, not even an empty one.
        QVERIFY(!fs::exists(Path("out/README.png")));
    }

    void ImportAsMakesTheChosenKind_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("error");
        // The names in stored order when nothing was added, for rows in which the import fails.
        const QStringList untouched = {"PLAYPAL", "S_START", "TROOA1", "S_END", "README"};
        QTest::newRow("a sprite after the selection")
            << "TROOB1.png" << QByteArray::fromStdString(SpritePng(Sprite(5)))
            << QStringList{"PLAYPAL", "S_START", "TROOA1", "TROOB1", "S_END", "README"} << QString();
        // The file has the right ending but no PNG content, so the failure comes from decoding. A
        // non-empty error column sends the test down its second branch.
        QTest::newRow("not a PNG") << "bad.png" << QByteArray("no picture") << untouched
                                   << "bad.png: not converted to a Doom patch";
    }

    // The new entry takes its name from the file, TROOB1.png giving TROOB1, and its place from the
    // selected row. So TROOB1 must follow TROOA1 and stay ahead of S_END.
    void ImportAsMakesTheChosenKind()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, names);
        QFETCH(QString, error);
        TScriptedDialogs dialogs;
        TQuiverForm form;
        ShowForm(form, QSize(800, 500));
        const std::string wad = Disk("sprites.wad", SpriteWad());
        // Sprite(5) differs from the Sprite(0) already stored, so the final byte check can't be
        // met by a copy of TROOA1.
        const std::string source = Disk(file.toStdString(), bytes.toStdString());
        form.OpenContainer(Q(wad));
        ClickRow(form, "TROOA1");
        // The kinds offered, the one this container takes first; patch chosen.
        dialogs.ItemAnswers.push_back(0);
        dialogs.FileAnswers.push_back({Q(source)});
        ChooseFromPopup(form, "TROOA1", form.ImportAs1);

        QTRY_COMPARE(dialogs.ItemDialogs.size(), std::size_t(1));
        // Offered is the index of the preselected kind within Items; value() gives an empty string
        // if it is out of range, which fails here without a crash.
        QCOMPARE(dialogs.ItemDialogs[0].Items.value(dialogs.ItemDialogs[0].Offered), QStringLiteral("Doom patch"));
        QCOMPARE(dialogs.FileDialogs.back().Filter, QStringLiteral("PNG Pictures|*.png|All Files|*.*"));
        if (error.isEmpty()) {
            QTRY_COMPARE(Names(wad), names);
            // Byte for byte the lump it was exported from.
            QCOMPARE(Entry(wad, "TROOB1"), Text(EncodeDoomPatch(Sprite(5))));
        } else {
            // The box is waited for first. The names equal the expected ones from the start, so
            // comparing them earlier would prove nothing.
            QTRY_COMPARE(dialogs.Boxes.size(), std::size_t(1));
            QVERIFY2(dialogs.Boxes[0].Text.contains(error), qPrintable(dialogs.Boxes[0].Text));
            QCOMPARE(Names(wad), names);
        }
    }

    void ReplaceFromFileKeepsTheEntrysPlace_data()
    {
        // The bytes column is what the file on disk holds, stored is what the container must hold
        // afterwards. They differ for the PNG, which is turned back into a patch, and agree for
        // the text.
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QString>("filter");
        // A picture becomes the entry's own format; anything else goes in as it is.
        QTest::newRow("a sprite from a PNG")
            << "TROOA1"
            << "new.png" << QByteArray::fromStdString(SpritePng(Sprite(9)))
            << QByteArray::fromStdString(Text(EncodeDoomPatch(Sprite(9)))) << "PNG Pictures|*.png|All Files|*.*";
        QTest::newRow("a text lump from a file")
            << "README"
            << "notes.txt" << QByteArray("new notes") << QByteArray("new notes") << "All Files|*.*";
    }

    // The file's name plays no part here: new.png goes into TROOA1 and notes.txt into README, and
    // both keep their names.
    void ReplaceFromFileKeepsTheEntrysPlace()
    {
        QFETCH(QString, entry);
        QFETCH(QString, file);
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, stored);
        QFETCH(QString, filter);
        TScriptedDialogs dialogs;
        TQuiverForm form;
        ShowForm(form, QSize(800, 500));
        const std::string wad = Disk("sprites.wad", SpriteWad());
        const std::string source = Disk(file.toStdString(), bytes.toStdString());
        form.OpenContainer(Q(wad));
        ClickRow(form, entry);
        dialogs.FileAnswers.push_back({Q(source)});
        ChooseFromPopup(form, entry, form.ReplaceFromFile1);

        QTRY_COMPARE(QByteArray::fromStdString(Entry(wad, entry.toStdString())), stored);
        QCOMPARE(dialogs.FileDialogs.back().Filter, filter);
        // The same names in the same order rule out a delete followed by an append, which would
        // move TROOA1 behind README.
        QCOMPARE(Names(wad), (QStringList{"PLAYPAL", "S_START", "TROOA1", "S_END", "README"}));
        QCOMPARE(SelectedCaptions(form), QStringList{entry});
        QVERIFY(dialogs.Boxes.empty());
    }

    void ADroppedPictureAsksWhetherToConvert_data()
    {
        // Each row stands for two drops: the answer given to the question, the names afterwards,
        // whether IMP is stored as a patch, the setting left behind and the number of questions
        // asked.
        QTest::addColumn<int>("answer");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<bool>("converted");
        QTest::addColumn<int>("setting");
        QTest::addColumn<int>("asked");
        const QStringList before = {"PLAYPAL", "S_START", "TROOA1", "S_END", "README"};
        // Dropped files land at the end, behind README and so outside the S_START and S_END pair.
        const QStringList after = before + QStringList{"IMP", "IMP2"};
        // A plain Yes or No leaves the setting at dpAsk, so the second drop asks again and the
        // count is 2.
        QTest::newRow("yes") << int(idYes) << after << true << int(dpAsk) << 2;
        QTest::newRow("no") << int(idNo) << after << false << int(dpAsk) << 2;
        // Not asked for the second drop: the answer stands from now on.
        QTest::newRow("yes, don't ask again") << int(idYes | idDontAskAgain) << after << true << int(dpConvert) << 1;
        QTest::newRow("no, don't ask again") << int(idNo | idDontAskAgain) << after << false << int(dpAsTheyAre) << 1;
        // Closed unanswered: nothing is added, and it is asked again.
        QTest::newRow("closed") << int(idCancel) << before << false << int(dpAsk) << 2;
    }

    void ADroppedPictureAsksWhetherToConvert()
    {
        QFETCH(int, answer);
        QFETCH(QStringList, names);
        QFETCH(bool, converted);
        QFETCH(int, setting);
        QFETCH(int, asked);
        TScriptedDialogs dialogs;
        TQuiverForm form;
        ShowForm(form, QSize(800, 500));
        const std::string wad = Disk("sprites.wad", SpriteWad());
        const std::string png = SpritePng(Sprite(3));
        form.OpenContainer(Q(wad));
        // Two answers are queued even for rows that ask once; the second then stays unused.
        dialogs.BoxAnswers = {answer, answer};
        Drop(form, {Q(Disk("imp.png", png))});
        QTRY_VERIFY(!dialogs.Boxes.empty());
        // The first command has to be over before the second drop, because a drop during a command
        // is refused.
        QTRY_COMPARE(form.InCommand(), false);
        Drop(form, {Q(Disk("imp2.png", png))});
        QTRY_COMPARE(Names(wad), names);
        QTRY_COMPARE(form.InCommand(), false);

        // In the "closed" row the names are right from the beginning, so the wait above ends at
        // once. Waiting for the number of questions is what makes sure the second drop was
        // handled.
        QTRY_COMPARE(int(dialogs.Boxes.size()), asked);
        QTRY_COMPARE(form.InCommand(), false);
        // Compared again now that the last question is answered and its command done.
        QCOMPARE(Names(wad), names);
        QCOMPARE(dialogs.Boxes[0].Text, QStringLiteral("Convert pictures to the container's format?"));
        QVERIFY(dialogs.Boxes[0].Flags & mbDontAskAgain);
        QCOMPARE(Settings.DroppedPictures, setting);
        // Outside the sprite section a graphic, with the offsets the file carries.
        if (names.contains("IMP"))
            QCOMPARE(Entry(wad, "IMP"), converted ? Text(EncodeDoomPatch(Sprite(3))) : png);
    }

    void OnlyContainersThatTakePicturesAsk_data()
    {
        // The kind travels as an int and is cast back in the test, which keeps the column a plain
        // type.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("name");
        QTest::addColumn<std::vector<TNamedData>>("entries");
        QTest::addColumn<int>("asked");
        // The first two rows differ in nothing but the entry: a GOB asks when it already holds a
        // name ending in .BM, although the content here is a single letter.
        QTest::newRow("a GOB without BMs") << int(ckGOB) << "c.gob" << std::vector<TNamedData>{{"TEXT.TXT", "t"}} << 0;
        QTest::newRow("a GOB with BMs") << int(ckGOB) << "c.gob" << std::vector<TNamedData>{{"WALL.BM", "b"}} << 1;
        QTest::newRow("a PAK") << int(ckPAK) << "c.pak" << std::vector<TNamedData>{{"readme.txt", "r"}} << 1;
        QTest::newRow("a LAB") << int(ckLAB) << "c.lab" << std::vector<TNamedData>{{"readme.txt", "r"}} << 0;
    }

    void OnlyContainersThatTakePicturesAsk()
    {
        QFETCH(int, kind);
        QFETCH(QString, name);
        QFETCH(std::vector<TNamedData>, entries);
        QFETCH(int, asked);
        TScriptedDialogs dialogs;
        TQuiverForm form;
        ShowForm(form, QSize(800, 500));
        const std::string path = Make(static_cast<ContainerKind>(kind), name.toStdString(), entries);
        form.OpenContainer(Q(path));
        // Answered No: added as they are.
        dialogs.BoxAnswers = {idNo};
        // The content is no PNG at all, so the rows that ask show that the question goes by the
        // file's name.
        Drop(form, {Q(Disk("imp.png", "png bytes"))});
        // The file is added in all four rows, asked about or not. Waiting for it first makes a
        // count of 0 questions mean that none came.
        QTRY_COMPARE(Names(path).size(), qsizetype(entries.size() + 1));
        QCOMPARE(int(dialogs.Boxes.size()), asked);
    }
};

// Supplies main() with a QApplication. The .moc file has to follow because the Q_OBJECT class is
// declared in this source file.
QTEST_MAIN(ConvertTest)
#include "ConvertTest.moc"
