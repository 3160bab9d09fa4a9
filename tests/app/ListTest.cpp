// The list of entries: name decoding, the fill through masks, the sorts and the
// selection commands.

#include "AppFixture.h"
#include "AppTestSupport.h"
#include "Dialogs.h"
#include "ListView.h"
#include "MaskedDirectoryControl.h"
#include "NameCodec.h"
#include "ProgressDialog.h"
#include "containers/Opener.h"
#include "support/TestSupport.h"

#include <QItemSelectionModel>
#include <QListView>
#include <QProgressBar>
#include <QTreeView>
#include <QtTest>

using namespace quiver;
using namespace quiver::test;

// Byte columns hold std::string, and QTest::addColumn and QFETCH pass values through QVariant,
// which needs the type declared. The macro belongs at global scope, ahead of the first use.
Q_DECLARE_METATYPE(std::string)

namespace {

}  // namespace

// The listing tests share one path: a container file is written to FDir and opened, a
// TMaskedDirectoryControl is bound to a TListView, SetDir names the container and SetMask does the
// listing. SetDir alone does not change the rows, so a test that expects items calls both, in that
// order.
class ListTest : public QObject {
    Q_OBJECT

private:
    TFixtureReaders FReaders;
    TTempDir FDir;

    // The caller owns the container. The control gets a raw pointer from it, so the tests declare
    // the container before the control and keep it while the control lists.
    std::unique_ptr<TContainerFile> Open(const std::string& name, const std::vector<TTestEntry>& entries,
                                         ContainerKind kind)
    {
        // Several tests reuse a name such as x.gob in the one directory; each writes its own bytes
        // before it opens the file.
        std::string path = FDir.File(name);
        WriteFile(path, BuildKindContainer(kind, entries));
        return CreateContainer(path);
    }

private slots:
    // A name is read as UTF-8 only if the whole of it is well formed; otherwise each byte is taken
    // as Windows-1252. The last four rows fail as UTF-8 for different reasons.
    void NamesDecodeAsUtf8OrWindows1252_data()
    {
        QTest::addColumn<std::string>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("ascii") << std::string("DARK.GOB") << QStringLiteral("DARK.GOB");
        QTest::newRow("utf-8") << std::string("caf\xC3\xA9.txt") << QStringLiteral("caf\u00E9.txt");
        QTest::newRow("windows-1252") << std::string("caf\xE9.txt") << QStringLiteral("caf\u00E9.txt");
        // 0x80 to 0x9F is where Windows-1252 differs from Latin-1: 0x80 is the euro sign, not a
        // control character.
        QTest::newRow("1252 high range") << std::string("\x80\x99\x9F") << QStringLiteral("\u20AC\u2122\u0178");
        // Windows-1252 assigns nothing to these five bytes. They become the code points of the
        // same value, so that no byte is lost and the name can be encoded again.
        QTest::newRow("unassigned 1252 bytes")
            << std::string("\x81\x8D\x8F\x90\x9D") << QStringLiteral("\u0081\u008D\u008F\u0090\u009D");
        // C0 AF would be a two-byte spelling of "/", which one byte can hold. UTF-8 forbids such
        // forms, so both bytes are read from the code page.
        QTest::newRow("overlong utf-8 is not utf-8") << std::string("\xC0\xAF") << QStringLiteral("\u00C0\u00AF");
        // E2 announces three bytes but only 82 follows. The fallback covers the whole name, so 82
        // becomes U+201A, the low quotation mark.
        QTest::newRow("cut utf-8 sequence") << std::string("a\xE2\x82") << QStringLiteral("a\u00E2\u201A");
    }

    // The rows "utf-8" and "windows-1252" decode to the same text, so text alone cannot tell which
    // bytes it came from. EncodeName therefore takes the original bytes as its second argument.
    void NamesDecodeAsUtf8OrWindows1252()
    {
        QFETCH(std::string, bytes);
        QFETCH(QString, text);
        QCOMPARE(DecodeName(bytes), text);
        // An untouched name maps back to its own bytes.
        QCOMPARE(EncodeName(text, bytes), bytes);
    }

    // The column "original" is the name being replaced; its encoding decides how the typed text is
    // written, as long as the result still decodes to that text.
    void TypedNamesEncodeSoTheyReadBack_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<std::string>("original");
        QTest::addColumn<std::string>("bytes");
        // "old" is plain ASCII and fits both encodings, so it does not mark the name as code page
        // and UTF-8 is used.
        QTest::newRow("new utf-8 name") << QStringLiteral("\u00E9t\u00E9") << std::string("old")
                                        << std::string("\xC3\xA9t\xC3\xA9");
        // A lone E9 is not valid UTF-8, which marks the old name as Windows-1252. The new one then
        // takes one byte for each letter.
        QTest::newRow("keeps the code page it replaces")
            << QStringLiteral("\u00E9t\u00E9") << std::string("\xE9") << std::string("\xE9t\xE9");
        // U+4E2D has no byte in Windows-1252, so the name goes over to UTF-8 and its three bytes
        // E4 B8 AD.
        QTest::newRow("beyond the code page")
            << QStringLiteral("\u4E2D") << std::string("\xE9") << std::string("\xE4\xB8\xAD");
        // "Ã©" in Windows-1252 bytes would read back as "é": UTF-8 instead.
        QTest::newRow("code-page bytes that look like utf-8")
            << QStringLiteral("\u00C3\u00A9") << std::string("\xE9") << std::string("\xC3\x83\xC2\xA9");
    }

    // The second comparison is the rule behind the first: whichever encoding is chosen, decoding
    // the bytes must give what was typed.
    void TypedNamesEncodeSoTheyReadBack()
    {
        QFETCH(QString, typed);
        QFETCH(std::string, original);
        QFETCH(std::string, bytes);
        QCOMPARE(EncodeName(typed, original), bytes);
        QCOMPARE(DecodeName(bytes), typed);
    }

    // The string alternates descriptions and patterns, split at "|", with several patterns split
    // at ";" and blanks around them dropped. "*.*" has to become "*", because a Qt pattern with a
    // dot would leave out names without one. Each other pattern gets an upper-case twin.
    void DialogFilterStringsBecomeQtFiltersMatchingEitherCase()
    {
        QCOMPARE(QtNameFilters(QStringLiteral("All Files(*.*)|*.*|All Container Files|*.lfd;*.gob; *.goo")),
                 (QStringList{QStringLiteral("All Files(*.*) (*)"),
                              QStringLiteral("All Container Files (*.lfd *.LFD *.gob *.GOB *.goo *.GOO)")}));
        QVERIFY(QtNameFilters(QString()).isEmpty());
    }

    void FillListsTheGivenDirectoryThroughTheMask()
    {
        auto container =
            Open("x.pak", {{"a.txt", "1"}, {"B.TXT", "22"}, {"c.bm", "333"}, {"sub\\d.txt", "4444"}, {"", ""}}, ckPAK);
        TListView view;
        TMaskedDirectoryControl control(&view);
        control.SetDir(container.get());
        // The second argument is the directory, empty for the root. "*.txt" also takes B.TXT, and
        // the rows keep the container's order, not that of the patterns.
        control.SetMask("*.txt;*.bm", {});
        QCOMPARE(Captions(view), (QStringList{"a.txt", "B.TXT", "c.bm"}));
        QCOMPARE(view.Model()->index(1, 1).data().toString(), QStringLiteral("2 bytes"));
        // Each item carries the entry's own record.
        QCOMPARE(view.Model()->Item(2).Info, container->GetFileInfo("c.bm"));

        control.SetMask("*", {});
        QCOMPARE(view.Count(), 4);  // the empty name too; "sub" is a directory, not an item

        // Only entries directly under "sub" are listed, and their captions lose the "sub\" prefix.
        control.SetMask("*", "sub");
        QCOMPARE(Captions(view), QStringList{"d.txt"});
    }

    void ColumnsComeFromTheContainerInTheListFont()
    {
        auto container = Open("x.gob", {{"a", "1"}}, ckGOB);
        TListView view;
        QFont font = view.font();
        // The widths expected below, 104 and 80, are for an 8-point font, so the size is set
        // before SetDir makes the columns.
        font.setPointSize(8);
        view.setFont(font);
        TMaskedDirectoryControl control(&view);
        control.SetDir(container.get());
        // The container's two columns come first; the list's own follow.
        QVERIFY(view.Model()->columnCount() >= 2);
        QCOMPARE(view.Model()->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Name"));
        QCOMPARE(view.Model()->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Size"));
        QCOMPARE(view.ColumnWidth(0), 104);
        QCOMPARE(view.ColumnWidth(1), 80);
    }

    void WithoutAContainerNothingChanges()
    {
        auto container = Open("x.gob", {{"a", "1"}, {"b", "2"}}, ckGOB);
        TListView view;
        TMaskedDirectoryControl control(&view);
        // With no SetDir before it, SetMask has nothing to read and leaves the view empty.
        control.SetMask("*", {});
        QCOMPARE(view.Count(), 0);
        control.SetDir(container.get());
        control.SetMask("*", {});
        const int columns = view.Model()->columnCount();
        // Taking the container away does not clear the list; its rows and columns stay as last
        // filled.
        control.SetDir(nullptr);
        QCOMPARE(view.Count(), 2);
        QCOMPARE(view.Model()->columnCount(), columns);
        // The mask "a" would leave one row if a listing ran; two rows show that none did.
        control.SetMask("a", {});
        QCOMPARE(view.Count(), 2);
    }

    void FillKeepsTheViewStyleAndCountsEveryEntry()
    {
        auto container = Open("x.gob", {{"a", "1"}, {"b", "2"}, {"c", "3"}}, ckGOB);
        // The control is not handed this dialog. A TProgress makes itself the global Progress when
        // it is built, and the listing reports there.
        TProgress progress;
        TListView view;
        view.SetViewStyle(TListView::vsIcon);
        TMaskedDirectoryControl control(&view);
        control.SetDir(container.get());
        control.SetMask("b", {});
        QCOMPARE(view.ViewStyle(), TListView::vsIcon);
        QCOMPARE(view.Count(), 1);
        // Three steps for three entries, matching or not: a range of 0..2, moved to its end.
        QCOMPARE(progress.ProgressBar->maximum(), 2);
        QCOMPARE(progress.ProgressBar->value(), 2);
        QVERIFY(!progress.isVisible());

        // No entries give the range 0..0, so the bar stays at 0.
        auto empty = Open("empty.gob", {}, ckGOB);
        control.SetDir(empty.get());
        control.SetMask("*", {});
        QCOMPARE(view.Count(), 0);
        QCOMPARE(progress.ProgressBar->maximum(), 0);
        QCOMPARE(progress.ProgressBar->value(), 0);
    }

    void AListingErrorLeavesTheViewEmptyAndItsStyle()
    {
        std::string path = FDir.File("broken.gob");
        WriteFile(path, BuildKindContainer(ckGOB, {{"a", "1"}}));
        auto container = CreateContainer(path);
        TListView view;
        view.SetViewStyle(TListView::vsList);
        TMaskedDirectoryControl control(&view);
        control.SetDir(container.get());
        control.SetMask("*", {});
        QCOMPARE(view.Count(), 1);
        // Changed on disk into something unreadable: the re-read fails inside SetMask.
        WriteFile(path, "GOB\n\x05");
        // The exception reaches the caller. By then the old row is gone, and the view style is
        // back at vsList.
        QVERIFY_THROWS_EXCEPTION(std::exception, control.SetMask("*", {}));
        QCOMPARE(view.Count(), 0);
        QCOMPARE(view.ViewStyle(), TListView::vsList);
    }

    // The key is the text from the last dot on, dot included and in capitals. A backslash or colon
    // after that dot means it belongs to a directory or prefix, and the key is empty.
    void TypeKeysTakeTheLastExtension_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("key");
        QTest::newRow("plain") << "a.bm"
                               << ".BM";
        QTest::newRow("last dot") << "a.tar.gz"
                                  << ".GZ";
        QTest::newRow("none") << "readme"
                              << "";
        QTest::newRow("dot before a backslash") << "a.dir\\b"
                                                << "";
        QTest::newRow("dot before a colon") << "a.b:c"
                                            << "";
        // Only a to z are raised: "z" turns into "Z" while E9 stays E9, although Latin-1 has a
        // capital for it.
        QTest::newRow("only ascii folds") << QString::fromLatin1("x.\xE9z") << QString::fromLatin1(".\xE9Z");
    }

    void TypeKeysTakeTheLastExtension()
    {
        QFETCH(QString, name);
        QFETCH(QString, key);
        // toLatin1 gives TypeKey one byte for each character, so the last row really tests the
        // byte E9.
        QCOMPARE(QString::fromLatin1(TypeKey(name.toLatin1().toStdString())), key);
    }

    void SortsRearrangeTheItemsOnce()
    {
        auto container = Open("x.gob",
                              {{"b.bm", std::string(3000, 'x')},
                               {"readme", std::string(10, 'x')},
                               {"a.BM", std::string(200, 'x')},
                               {"z.PCX", std::string(200, 'x')}},
                              ckGOB);
        TListView view;
        TMaskedDirectoryControl control(&view);
        control.SetDir(container.get());
        control.SetMask("*", {});
        // Row 1 is "readme". The sorts below move it, and the selection is expected to go along.
        view.Selection()->select(view.Model()->index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);

        view.CustomSort(CompareByType);
        // No extension first; .BM and .bm are equal and keep their order.
        QCOMPARE(Captions(view), (QStringList{"readme", "b.bm", "a.BM", "z.PCX"}));
        QVERIFY(view.IsSelected(0));  // the selection stays with its item

        // The sizes are 10, 200, 200 and 3000. a.BM and z.PCX tie and keep the order the type sort
        // left them in, so each sort builds on the one before.
        view.CustomSort(CompareBySize);
        QCOMPARE(Captions(view), (QStringList{"readme", "a.BM", "z.PCX", "b.bm"}));

        // Letter case does not part the names here: a.BM comes before b.bm. The selected "readme"
        // is now at row 2.
        view.AlphaSort();
        QCOMPARE(Captions(view), (QStringList{"a.BM", "b.bm", "readme", "z.PCX"}));
        QCOMPARE(view.SelectedRows(), (std::vector<std::size_t>{2}));

        // The next listing shows the container's order again.
        control.SetMask("*", {});
        QCOMPARE(Captions(view), (QStringList{"b.bm", "readme", "a.BM", "z.PCX"}));
    }

    void SelectAllAndInvert()
    {
        auto container = Open("x.gob", {{"a", ""}, {"b", ""}, {"c", ""}, {"d", ""}, {"e", ""}}, ckGOB);
        TListView view;
        TMaskedDirectoryControl control(&view);
        control.SetDir(container.get());
        control.SetMask("*", {});
        // Inverting with nothing selected selects all five rows.
        view.InvertSelection();
        QCOMPARE(view.SelectedRows().size(), std::size_t(5));
        view.Selection()->clearSelection();
        // A selection made in the icon view covers the name only; it still counts.
        view.Selection()->select(view.Model()->index(1, 0), QItemSelectionModel::Select);
        view.Selection()->select(view.Model()->index(3, 0), QItemSelectionModel::Select);
        // Rows 1 and 3 were selected, so 0, 2 and 4 are left.
        view.InvertSelection();
        QCOMPARE(view.SelectedRows(), (std::vector<std::size_t>{0, 2, 4}));
        view.SelectAll();
        QCOMPARE(view.SelectedRows().size(), std::size_t(5));
        view.InvertSelection();
        QVERIFY(view.SelectedRows().empty());
    }

    // One selection model and one item model serve both views, so a change of view style loses no
    // selection and commands need not ask which view is shown.
    void BothViewsShareOneSelection()
    {
        TListView view;
        QCOMPARE(view.IconView()->selectionModel(), view.ReportView()->selectionModel());
        QCOMPARE(view.IconView()->model(), view.ReportView()->model());
    }
};

// QTEST_MAIN supplies the QApplication that the views need. The moc file is included below because
// the Q_OBJECT class is defined in this source file.
QTEST_MAIN(ListTest)
#include "ListTest.moc"
