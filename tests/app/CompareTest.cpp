// Compare With...: the list marks each entry of the container shown against another
// container or a folder, "Only differences" narrows it to what differs, and extracting
// that selection works as on any other; Stop Comparing or another container ends it.

#include "AppFixture.h"
#include "AppTestSupport.h"
#include "CommandRunner.h"
#include "FindBar.h"
#include "ProgressDialog.h"
#include "Quiver.h"
#include "Settings.h"
#include "containers/ByteIO.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTreeView>
#include <QtTest>

#include <filesystem>
#include <map>

using namespace quiver;
using namespace quiver::test;

namespace {

using TEntries = std::vector<TNamedData>;
namespace fs = std::filesystem;

// Chooses action from the menu bar's menu with the mouse, as the user does.
void ChooseFromMenu(TQuiverForm& form, QMenu* menu, QAction* action)
{
    QMenuBar* bar = form.menuBar();
    // The click goes to the centre of the menu's title in the bar, so the menu opens as a popup.
    // The second click needs the popup on screen, hence the wait. A failed check here returns from
    // this helper only, not from the test that called it.
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->actionGeometry(menu->menuAction()).center());
    QTRY_VERIFY(menu->isVisible());
    // A click on a disabled item does nothing and reports nothing, so the state is checked first.
    QVERIFY(action->isEnabled());
    QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(action).center());
}

// What the Compared column says of each row, by the row's caption.
std::map<QString, QString> MarksByCaption(const TQuiverForm& form)
{
    // Captions and the column are read in the same row order and paired by index. A caption that
    // occurs twice keeps only the mark of its last row, so tests with repeated names read the
    // column directly.
    std::map<QString, QString> marks;
    const QStringList captions = Captions(*form.LVDir);
    const QStringList column = Column(form, lfCompared);
    for (qsizetype row = 0; row < captions.size(); ++row)
        marks[captions[row]] = column[row];
    return marks;
}

// Each name is followed by a semicolon, so {"a", "b"} gives "a;b;" and an empty list gives an
// empty string. Comparing two such strings makes a failure print both lists in full.
std::string Joined(const std::vector<std::string>& names)
{
    std::string joined;
    for (const std::string& name : names)
        joined += name + ";";
    return joined;
}

// A WAD's directory as its header and records give it: name and size, and where the
// bytes lie, read here without the program's readers.
struct TLump {
    // At most eight characters, without the zero padding of the record.
    std::string Name;
    // Counted from the start of the file, not from the directory.
    std::int64_t Offset;
    std::int64_t Size;
};

// Reads the number of lumps at byte 4 and the directory's offset at byte 8, then one record of 16
// bytes for each lump, kept in directory order. The string has to hold a whole WAD, since the
// offsets are used as they are found.
std::vector<TLump> WadDirectory(const std::string& bytes)
{
    // Little-endian: bytes 10 27 00 00 (hex) give 16 + 39 * 256 = 10000. Each char passes through
    // uint8_t because a plain char may be signed, and a negative one would spill ones over the
    // higher bits. The top byte is widened to uint32_t before its shift so that it cannot land in
    // the sign bit of an int.
    auto read32 = [&](std::size_t at) {
        return static_cast<std::int64_t>(static_cast<std::uint8_t>(bytes[at]) |
                                         static_cast<std::uint8_t>(bytes[at + 1]) << 8 |
                                         static_cast<std::uint8_t>(bytes[at + 2]) << 16 |
                                         static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[at + 3])) << 24);
    };
    std::vector<TLump> lumps;
    const std::int64_t count = read32(4);
    const std::int64_t directory = read32(8);
    for (std::int64_t i = 0; i < count; ++i) {
        // With the directory at 12, record 2 starts at 12 + 16 * 2 = 44: offset at 44, size at 48,
        // name at 52.
        const auto at = static_cast<std::size_t>(directory + 16 * i);
        std::string name = bytes.substr(at + 8, 8);
        // A shorter name is padded with zeros and is cut at the first. A name that fills all eight
        // bytes has none: find gives npos and substr keeps the whole name.
        name = name.substr(0, name.find('\0'));
        lumps.push_back({name, read32(at), read32(at + 4)});
    }
    return lumps;
}

}  // namespace

// Qt Test runs the private slots, and a slot ending in _data fills the rows its namesake fetches.
// The tests share one pattern: queue the answer a dialog will need, start the command, wait until
// InCommand is false, then look at the list and the panel.
class CompareTest : public QObject, private TWindowTestFiles {
    Q_OBJECT

private slots:
    void init()
    {
        // Settings outlives a single test, so it goes back to its defaults and no choice carries
        // over to the next row.
        Settings = TSettings();
        // Qt Test calls init before each data row too, so rows may use the same file name, as GOB
        // and GOB 2.0 do with c.gob, without meeting each other's files.
        FDir = std::make_unique<TTempDir>();
    }
    void cleanup() { FDir.reset(); }

    // Every kind: an entry kept, one grown, one with the same size and other bytes, one
    // only in the container shown and one only in the other. Only the differing rows
    // stay with "Only differences", and Extract takes exactly those.
    void EveryKindMarksWhatDiffersAndExtractsTheDifferences_data()
    {
        // The test takes names by place: the entry kept, the one grown, the one with other bytes,
        // the one only in the container shown, the one only in the other. The kind travels as an
        // int and is cast back there.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("GOB") << int(ckGOB) << "c.gob"
                             << QStringList{"SAME.TXT", "GROWN.DAT", "BYTES.DAT", "NEW.TXT", "GONE.TXT"};
        QTest::newRow("LFD") << int(ckLFD) << "c.lfd"
                             << QStringList{"same.TEXT", "grown.DATA", "bytes.DATA", "new.TEXT", "gone.TEXT"};
        QTest::newRow("LAB") << int(ckLAB) << "c.lab"
                             << QStringList{"same.txt", "grown.dat", "bytes.dat", "new.txt", "gone.txt"};
        QTest::newRow("WAD") << int(ckWAD) << "c.wad" << QStringList{"SAME", "GROWN", "BYTES", "NEW", "GONE"};
        QTest::newRow("GOB 2.0") << int(ckGOB2) << "c.gob"
                                 << QStringList{"same.cog", "grown.mat", "bytes.mat", "new.txt", "gone.txt"};
        QTest::newRow("PAK") << int(ckPAK) << "c.pak"
                             << QStringList{"same.txt", "grown.bsp", "bytes.wav", "new.txt", "gone.txt"};
        QTest::newRow("WAD2") << int(ckWAD2) << "c.wad" << QStringList{"same", "grown", "bytes", "new", "gone"};
    }

    void EveryKindMarksWhatDiffersAndExtractsTheDifferences()
    {
        QFETCH(int, kind);
        QFETCH(QString, file);
        QFETCH(QStringList, names);
        const std::string same = names[0].toStdString(), grown = names[1].toStdString(), bytes = names[2].toStdString(),
                          added = names[3].toStdString(), removed = names[4].toStdString();
        // Two folders let both containers carry the same file name.
        fs::create_directories(FDir->Path() / "a");
        fs::create_directories(FDir->Path() / "b");
        const auto containerKind = static_cast<ContainerKind>(kind);
        // Against the container below, "two" and "twelve" differ in size already, while "abc" and
        // "abd" are both three bytes and only reading them tells them apart.
        const std::string a = Make(containerKind, "a/" + file.toStdString(),
                                   {{same, "one"}, {grown, "two"}, {bytes, "abc"}, {added, "new"}});
        const std::string b = Make(containerKind, "b/" + file.toStdString(),
                                   {{same, "one"}, {grown, "twelve"}, {bytes, "abd"}, {removed, "gone"}});
        // Declared before the form, so it is destroyed after it and can answer for as long as the
        // window lives.
        TScriptedDialogs dialogs;
        TQuiverForm form;
        ShowForm(form);
        form.OpenContainer(Q(a));
        QVERIFY(!form.StopComparing1->isEnabled());
        QVERIFY(form.FindBar->OnlyDifferences->isHidden());

        // Queued before the click, because the command asks for its file while it runs.
        dialogs.FileAnswers.push_back({Q(b)});
        ChooseFromMenu(form, form.File1, form.CompareWith1);
        QTRY_VERIFY(!form.InCommand());
        QCOMPARE(dialogs.FileDialogs.back().Mode, TFileDialogRequest::fmOpen);
        QVERIFY(dialogs.Messages.isEmpty());
        const std::map<QString, QString> marks = MarksByCaption(form);
        // The removed entry has no row here, since the list shows only what the open container
        // holds. It appears in the panel's count and its tool tip instead.
        const std::map<QString, QString> expected{
            {names[0], "Same"}, {names[1], "Changed"}, {names[2], "Changed"}, {names[3], "Added"}};
        QCOMPARE(marks, expected);
        QVERIFY(form.ComparePanel->isVisible());
        QCOMPARE(form.ComparePanel->text(),
                 QStringLiteral("Compared with ") + file + QStringLiteral(": 2 changed, 1 added, 1 removed, 1 same"));
        QVERIFY(form.ComparePanel->toolTip().contains(names[4]));
        QVERIFY(form.StopComparing1->isEnabled());

        // The same rows stay in the list, greyed; the check leaves the others.
        QVERIFY(form.FindBar->OnlyDifferences->isVisible());
        // Of the four rows only the "Same" one goes, which leaves two changed and one added.
        QTest::mouseClick(form.FindBar->OnlyDifferences, Qt::LeftButton);
        QTRY_COMPARE(form.LVDir->Count(), 3);
        QVERIFY(!Captions(*form.LVDir).contains(names[0]));

        fs::create_directory(FDir->Path() / "out");
        // Only the folder of this answer counts. A file named x would turn up in the listing below
        // and fail the comparison of names.
        dialogs.FileAnswers.push_back({Q(FDir->File("out/x"))});
        QTreeView* view = form.LVDir->ReportView();
        // Focus takes effect only in the active window, and both shortcuts are sent to the list.
        QApplication::setActiveWindow(&form);
        view->setFocus();
        // Select All has to reach just the rows still shown. Were the hidden "Same" row selected
        // too, the count of three and the files written would both be off.
        QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(view, Qt::Key_E, Qt::ControlModifier);
        QTRY_VERIFY(!form.InCommand());
        QCOMPARE(SelectedCaptions(form).size(), qsizetype(3));
        QVERIFY(dialogs.Messages.isEmpty());
        std::vector<std::string> written;
        for (const fs::directory_entry& entry : fs::directory_iterator(FDir->Path() / "out"))
            written.push_back(entry.path().filename().string());
        // A directory iterator gives its entries in no set order, so both lists are sorted before
        // they are compared.
        std::sort(written.begin(), written.end());
        std::vector<std::string> differing{grown, bytes, added};
        std::sort(differing.begin(), differing.end());
        QCOMPARE(QString::fromStdString(Joined(written)), QString::fromStdString(Joined(differing)));
        // "two" is the content in the container shown; "twelve" here would mean the bytes came
        // from the other one.
        QCOMPARE(ReadFile(FDir->File("out/" + grown)), std::string("two"));

        // Stop Comparing gives the list back as it was.
        ChooseFromMenu(form, form.File1, form.StopComparing1);
        // All four rows are back although "Only differences" was checked when the comparison
        // ended.
        QTRY_COMPARE(form.LVDir->Count(), 4);
        QVERIFY(!form.LVDir->Model()->Comparing());
        // The column stays in the model and is hidden in the view, so its index can still be asked
        // for.
        QVERIFY(form.LVDir->ReportView()->isColumnHidden(form.LVDir->Model()->ColumnOf(lfCompared)));
        QVERIFY(form.ComparePanel->isHidden());
        QVERIFY(form.FindBar->OnlyDifferences->isHidden());
        QVERIFY(!form.StopComparing1->isEnabled());
    }

    // Where order is meaning, an entry in another place is told apart from a change;
    // where it is not, the same entries in another order are the same.
    void OrderCountsWhereItIsMeaning_data()
    {
        // firstMark is what the entry FIRST must show; the other two entries must be "Same" for
        // both kinds.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("firstMark");
        QTest::newRow("WAD") << int(ckWAD) << "o.wad"
                             << "Moved";
        QTest::newRow("GOB") << int(ckGOB) << "o.gob"
                             << "Same";
    }

    void OrderCountsWhereItIsMeaning()
    {
        QFETCH(int, kind);
        QFETCH(QString, file);
        QFETCH(QString, firstMark);
        fs::create_directories(FDir->Path() / "a");
        fs::create_directories(FDir->Path() / "b");
        const auto containerKind = static_cast<ContainerKind>(kind);
        const std::string a = Make(containerKind, "a/" + file.toStdString(),
                                   {{"FIRST", "1"}, {"SECOND", "2"}, {"THIRD", "3"}});
        // FIRST goes from the front to the end. SECOND and THIRD slip from places 1 and 2 to 0 and
        // 1 but keep their order relative to each other, so they must not count as moved: the mark
        // follows relative order, not the bare index.
        const std::string b = Make(containerKind, "b/" + file.toStdString(),
                                   {{"SECOND", "2"}, {"THIRD", "3"}, {"FIRST", "1"}});
        TScriptedDialogs dialogs;
        TQuiverForm form;
        ShowForm(form);
        form.OpenContainer(Q(a));
        dialogs.FileAnswers.push_back({Q(b)});
        ChooseFromMenu(form, form.File1, form.CompareWith1);
        QTRY_VERIFY(!form.InCommand());
        const std::map<QString, QString> marks = MarksByCaption(form);
        QCOMPARE(marks.at("FIRST"), firstMark);
        QCOMPARE(marks.at("SECOND"), QStringLiteral("Same"));
        QCOMPARE(marks.at("THIRD"), QStringLiteral("Same"));
    }

    // What Extract All wrote, compared with the container it came from, is the same
    // entry for entry: directories, and names a kind repeats, as extraction names them.
    void AContainerEqualsItsOwnExtraction_data()
    {
        // The names go into the container in this order. The repeated THINGS and the backslash
        // paths are the cases where a file on disk cannot simply carry the entry's name in one
        // flat folder.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("GOB") << int(ckGOB) << "e.gob" << QStringList{"A.TXT", "B.DAT", "C.BM"};
        QTest::newRow("LFD") << int(ckLFD) << "e.lfd" << QStringList{"a.TEXT", "b.DATA"};
        QTest::newRow("LAB") << int(ckLAB) << "e.lab" << QStringList{"a.txt", "b.dat"};
        QTest::newRow("WAD with a repeated name")
            << int(ckWAD) << "e.wad" << QStringList{"MAP01", "THINGS", "MAP02", "THINGS"};
        QTest::newRow("GOB 2.0 with directories")
            << int(ckGOB2) << "e.gob" << QStringList{"cog\\a.cog", "mat\\b.mat", "c.txt"};
        QTest::newRow("PAK with directories")
            << int(ckPAK) << "e.pak" << QStringList{"maps\\a.bsp", "sound\\doors\\b.wav", "c.txt"};
        QTest::newRow("WAD3") << int(ckWAD3) << "e.wad" << QStringList{"ONE", "TWO"};
    }

    void AContainerEqualsItsOwnExtraction()
    {
        QFETCH(int, kind);
        QFETCH(QString, file);
        QFETCH(QStringList, names);
        TEntries entries;
        // Pattern gets other arguments for each entry: 100 and 0, then 137 and 1, then 174 and 2.
        // The two THINGS at places 1 and 3 are thus given 137 and 211, so pairing them the wrong
        // way round would show as a change.
        for (qsizetype i = 0; i < names.size(); ++i)
            entries.push_back({names[i].toStdString(), Pattern(100 + static_cast<std::size_t>(i) * 37, unsigned(i))});
        const std::string path = Make(static_cast<ContainerKind>(kind), file.toStdString(), entries);
        const std::string out = FDir->File("out");
        fs::create_directory(out);
        TScriptedDialogs dialogs;
        TQuiverForm form;
        ShowForm(form);
        form.OpenContainer(Q(path));
        // The same folder is answered twice: here as the target of the extraction, further down as
        // the other side of the comparison.
        dialogs.FileAnswers.push_back({Q(out)});
        form.ExtractAll1->trigger();
        QTRY_VERIFY(!form.InCommand());
        QVERIFY(dialogs.Messages.isEmpty());

        dialogs.FileAnswers.push_back({Q(out)});
        ChooseFromMenu(form, form.File1, form.CompareWithFolder1);
        QTRY_VERIFY(!form.InCommand());
        // Comparing with a folder must ask for a directory, where Compare With asks for a file.
        QCOMPARE(dialogs.FileDialogs.back().Mode, TFileDialogRequest::fmDirectory);
        QVERIFY2(dialogs.Messages.isEmpty(), qPrintable(dialogs.Messages.join('\n')));
        QCOMPARE(form.ComparePanel->text(), QStringLiteral("Compared with out: no differences"));
        // Read row by row, not through the map by caption, which would merge the two THINGS.
        for (const QString& mark : Column(form, lfCompared))
            QCOMPARE(mark, QStringLiteral("Same"));
        QTest::mouseClick(form.FindBar->OnlyDifferences, Qt::LeftButton);
        // With nothing differing the narrowed list is empty.
        QTRY_COMPARE(form.LVDir->Count(), 0);
    }

    // While the comparison runs the window stays the user's to browse; Cancel, or
    // closing the window, leaves the list as it was, and Compare is not offered twice.
    void CancelLeavesTheListUnmarked_data()
    {
        QTest::addColumn<bool>("closing");
        QTest::newRow("Cancel button") << false;
        QTest::newRow("closing the window") << true;
    }

    void CancelLeavesTheListUnmarked()
    {
        QFETCH(bool, closing);
        TEntries entries;
        // The same entries go into both containers, so a comparison that ran to its end would mark
        // every row "Same". Any mark left after the cancel is therefore a real leftover.
        for (int i = 0; i < 50; ++i)
            entries.push_back({"F" + std::to_string(i) + ".DAT", Pattern(20000, unsigned(i))});
        fs::create_directories(FDir->Path() / "b");
        const std::string a = Make(ckGOB, "a.gob", entries);
        const std::string b = Make(ckGOB, "b/a.gob", entries);
        TScriptedDialogs dialogs;
        TQuiverForm form;
        TProgress progress(&form);
        ShowForm(form);
        form.OpenContainer(Q(a));
        auto* runner = form.findChild<TCommandRunner*>();
        QVERIFY(runner != nullptr);
        // Both flags start at the value that fails. If JobStarted never came, the checks after the
        // wait would catch it.
        bool offeredMeanwhile = true;
        bool browsed = false;
        // Connected after the container is opened, so only jobs started from here on run this. It
        // acts while the comparison is under way, which is the one moment the test is about.
        connect(runner, &TCommandRunner::JobStarted, this, [&] {
            offeredMeanwhile = form.CompareWith1->isEnabled() || form.CompareWithFolder1->isEnabled();
            // Typed while the entries are read: the filter narrows the list at once.
            QTest::keyClicks(form.FindBar->Filter, "F1*");
            // F1* fits F1.DAT and F10.DAT to F19.DAT, 11 of the 50. The count is read at once,
            // without waiting, so the list must have narrowed while the job was still running.
            browsed = form.LVDir->Count() < 50;
            if (closing) {
                form.close();
            } else {
                // The test shows its own progress dialog by hand, so the click on Cancel does not
                // depend on when one would come up.
                progress.show();
                QTest::mouseClick(progress.CancelButton, Qt::LeftButton);
            }
        });
        dialogs.FileAnswers.push_back({Q(b)});
        ChooseFromMenu(form, form.File1, form.CompareWith1);
        QTRY_VERIFY(!form.InCommand());
        QVERIFY(!offeredMeanwhile);
        QVERIFY(browsed);
        QVERIFY(!form.LVDir->Model()->Comparing());
        QVERIFY(form.ComparePanel->isHidden());
        QVERIFY(dialogs.Messages.isEmpty());
        // The window may go only after the command has ended, hence the retry. After Cancel it has
        // to stay open.
        QTRY_COMPARE(form.isVisible(), !closing);
        if (!closing)
            QCOMPARE(form.statusBar()->currentMessage(), QStringLiteral("Cancelled"));
    }

    // Another container opened ends the comparison of the last one.
    void OpeningAnotherContainerEndsTheComparison()
    {
        fs::create_directories(FDir->Path() / "b");
        const std::string a = Make(ckGOB, "a.gob", {{"A.TXT", "a"}});
        const std::string b = Make(ckGOB, "b/a.gob", {{"B.TXT", "b"}});
        TScriptedDialogs dialogs;
        TQuiverForm form;
        ShowForm(form);
        form.OpenContainer(Q(a));
        dialogs.FileAnswers.push_back({Q(b)});
        ChooseFromMenu(form, form.File1, form.CompareWith1);
        QTRY_VERIFY(!form.InCommand());
        // Checked first, since the checks at the end would prove nothing had no comparison been
        // running.
        QVERIFY(form.LVDir->Model()->Comparing());
        // The container just compared against is now the one to open, so its single entry shows
        // that the list really changed.
        dialogs.FileAnswers.push_back({Q(b)});
        ChooseFromMenu(form, form.File1, form.Openanothercontainer1);
        QTRY_VERIFY(!form.InCommand());
        QCOMPARE(Captions(*form.LVDir), QStringList{"B.TXT"});
        QVERIFY(!form.LVDir->Model()->Comparing());
        QVERIFY(form.ComparePanel->isHidden());
        QVERIFY(form.LVDir->ReportView()->isColumnHidden(form.LVDir->Model()->ColumnOf(lfCompared)));
    }

    // Two real IWADs: the marks agree with a reference made here from their directories
    // (lumps matched by name and rank among their namesakes, bytes compared).
    void FreedoomOneAgainstFreedoomTwo()
    {
        const std::string folder = QUIVER_FREEDOOM_DIR;
        if (folder.empty() || !fs::exists(folder + "/freedoom1.wad") || !fs::exists(folder + "/freedoom2.wad"))
            QSKIP("the freedoom package is not installed");
        // The second game is the one shown, so "Added" means a lump that only it has, and
        // "removed" counts those only in the first.
        const std::string pathA = folder + "/freedoom2.wad";
        const std::string pathB = folder + "/freedoom1.wad";
        const std::string bytesA = ReadFile(pathA);
        const std::string bytesB = ReadFile(pathB);
        const std::vector<TLump> lumpsA = WadDirectory(bytesA);
        const std::vector<TLump> lumpsB = WadDirectory(bytesB);
        // For each name, the places of its lumps in B in directory order, so that index n is the
        // n-th namesake.
        std::map<std::string, std::vector<std::size_t>> ranksB;
        for (std::size_t j = 0; j < lumpsB.size(); ++j)
            ranksB[lumpsB[j].Name].push_back(j);
        std::map<std::string, std::size_t> seenA;
        std::vector<QString> expected(lumpsA.size());
        std::size_t matched = 0;
        for (std::size_t i = 0; i < lumpsA.size(); ++i) {
            const TLump& lump = lumpsA[i];
            // The rank counts from 0 and goes up with each use. The third THINGS in A has rank 2
            // and pairs with the third in B; if B has only two, 2 >= 2 makes it "Added".
            const std::size_t rank = seenA[lump.Name]++;
            // A name missing from B gets an empty list here, so rank 0 is already past its end and
            // the lump counts as added.
            const std::vector<std::size_t>& inB = ranksB[lump.Name];
            if (rank >= inB.size()) {
                expected[i] = "Added";
                continue;
            }
            ++matched;
            const TLump& other = lumpsB[inB[rank]];
            // Sizes are compared first and the bytes only when they agree. Two empty lumps are the
            // same.
            const bool same = lump.Size == other.Size &&
                              bytesA.compare(static_cast<std::size_t>(lump.Offset), static_cast<std::size_t>(lump.Size),
                                             bytesB, static_cast<std::size_t>(other.Offset),
                                             static_cast<std::size_t>(other.Size)) == 0;
            expected[i] = same ? "Same" : "Changed";
        }
        // Each match uses up a different lump of B, so what is left over is what A lacks.
        const std::size_t removed = lumpsB.size() - matched;

        TScriptedDialogs dialogs;
        TQuiverForm form;
        ShowForm(form);
        form.OpenContainer(Q(pathA));
        dialogs.FileAnswers.push_back({Q(pathB)});
        ChooseFromMenu(form, form.File1, form.CompareWith1);
        // Both files are read in full, which can take longer than the usual wait.
        QTRY_VERIFY_WITH_TIMEOUT(!form.InCommand(), 60000);
        QVERIFY(dialogs.Messages.isEmpty());
        // Taken as a column, because lump names repeat and a map by caption would lose rows.
        const QStringList marks = Column(form, lfCompared);
        QCOMPARE(static_cast<std::size_t>(marks.size()), lumpsA.size());
        for (int row = 0; row < form.LVDir->Count(); ++row) {
            // The list may be in another order than the directory, so the expected mark is looked
            // up by the entry's own position, not by its row.
            const std::size_t position = form.LVDir->Model()->Item(static_cast<std::size_t>(row)).Position;
            // An entry in another place that is otherwise the same is told as moved.
            if (marks[row] == "Moved" && expected[position] == "Same")
                continue;
            QCOMPARE(marks[row], expected[position]);
        }
        // The number goes through QLocale so that it has the same digit grouping as the panel,
        // such as 1,234 in an English locale.
        QVERIFY(form.ComparePanel->text().contains(QLocale().toString(static_cast<qulonglong>(removed)) +
                                                   QStringLiteral(" removed")));
        // The two games share most of their lumps; an empty comparison would pass the rest.
        QVERIFY(std::count(expected.begin(), expected.end(), QStringLiteral("Same")) > 100);
    }
};

// Supplies main with a QApplication, which the widgets need. The moc include follows because a
// class with Q_OBJECT defined in a .cpp file needs its generated code in the same file.
QTEST_MAIN(CompareTest)
#include "CompareTest.moc"
