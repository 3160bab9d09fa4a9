// The preview pane, driven through the window as a user would: a click on an entry
// shows it, the arrow keys move on, a preview the selection has left is never shown,
// the View menu hides the pane, and copying a shown picture offers it as an image.

#include "PreviewPane.h"
#include "AppTestSupport.h"
#include "Quiver.h"
#include "Settings.h"
#include "support/ContainerBytes.h"
#include "support/TestSupport.h"

#include <QClipboard>
#include <QLabel>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTreeView>
#include <QtTest>

using namespace quiver;
using namespace quiver::test;

namespace {

// Builds 14 palettes of 256 colours at three bytes each, 10752 bytes in all. Only the first has
// colours: index i is red i, green i / 2 and blue 0, so a picture pixel shows which index it came
// from. The other 13 are zeros.
std::string Playpal()
{
    std::string palette;
    for (int i = 0; i < 256; ++i)
        palette += {static_cast<char>(i), static_cast<char>(i / 2), 0};
    return palette + std::string(13 * 768, '\0');
}

}  // namespace

// A test opens one window on the same small WAD and drives it with mouse and key events. Previews
// are decoded in the background, so results are awaited with the QTRY macros.
class PreviewPaneTest : public QObject {
    Q_OBJECT

private:
    TTempDir FDir;
    TScriptedDialogs FDialogs;

    // The order of the entries fixes the rows the tests click: 2 is FLOOR, 4 is NOTES, 5 is BYTES.
    // FLOOR is 64 by 64 bytes, each of them colour index 9. A test may pass its own palette bytes
    // to see how a bad PLAYPAL is handled.
    void Open(TQuiverForm& form, const std::string& playpal = Playpal())
    {
        const std::string path = FDir.File("mod.wad");
        WriteFile(path, BuildWad({{"PLAYPAL", playpal},
                                  {"F_START", ""},
                                  {"FLOOR", std::string(64 * 64, '\x09')},
                                  {"F_END", ""},
                                  {"NOTES", "read me\n"},
                                  {"BYTES", std::string("\x01\x02", 2)}}));
        form.resize(900, 500);
        form.show();
        // Mouse clicks need a window that is on screen and laid out, or the row rectangles mean
        // nothing.
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.OpenContainer(QString::fromStdString(path));
        // Pins the row numbers that Click is given.
        QCOMPARE(Captions(*form.LVDir), (QStringList{"PLAYPAL", "F_START", "FLOOR", "F_END", "NOTES", "BYTES"}));
    }

    // An item view takes mouse events on its viewport, and visualRect is in viewport coordinates,
    // so the click goes there and not to the tree view itself.
    static void Click(TQuiverForm& form, int row)
    {
        QTreeView* view = form.LVDir->ReportView();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                          view->visualRect(form.LVDir->Model()->index(row, 0)).center());
    }

private slots:
    // Settings is global, and a window reads it when built and writes it when closed, so each test
    // starts from the defaults.
    void init() { Settings = TSettings(); }

    void AClickShowsTheEntryAndTheArrowKeysMoveOn()
    {
        TQuiverForm form;
        Open(form);
        QVERIFY(form.PreviewPane1->isChecked());
        QVERIFY(form.Preview->isVisible());

        Click(form, 2);
        // The click returns before the entry is decoded, hence the wait.
        QTRY_COMPARE(form.Preview->ShownKind(), std::optional<TPreviewKind>(pvPicture));
        QCOMPARE(form.Preview->ShownImage().size(), QSize(64, 64));
        // Colour index 9 of the first palette is red 9, green 9 / 2 = 4, blue 0.
        QCOMPARE(form.Preview->ShownImage().pixelColor(10, 10), QColor(9, 4, 0));
        QCOMPARE(form.Preview->DetailsText(), QStringLiteral("64 \u00d7 64, palette PLAYPAL"));

        // Two steps down lead from FLOOR at row 2 over F_END to NOTES at row 4.
        QTest::keyClick(form.LVDir->ReportView(), Qt::Key_Down);
        QTest::keyClick(form.LVDir->ReportView(), Qt::Key_Down);
        QTRY_COMPARE(form.Preview->ShownKind(), std::optional<TPreviewKind>(pvText));
        QCOMPARE(form.Preview->findChild<QPlainTextEdit*>(QStringLiteral("PreviewText"))->toPlainText(),
                 QStringLiteral("read me\n"));

        QTest::keyClick(form.LVDir->ReportView(), Qt::Key_Down);
        // The two bytes 01 02 are neither a picture nor text, so they are shown as a dump.
        QTRY_COMPARE(form.Preview->ShownKind(), std::optional<TPreviewKind>(pvHexDump));

        // Two entries selected: nothing to preview.
        QTest::keyClick(form.LVDir->ReportView(), Qt::Key_Up, Qt::ShiftModifier);
        QTRY_VERIFY(!form.Preview->ShownKind());
    }

    // Shapes in grey levels are better than no picture, but the caption says why.
    void APictureWhosePaletteIsCutShortIsGreyAndTheCaptionSaysWhy()
    {
        TQuiverForm form;
        // 100 bytes are fewer than the 768 of one palette, so no colour can be taken from it.
        Open(form, std::string(100, '\x20'));
        Click(form, 2);
        QTRY_COMPARE(form.Preview->ShownKind(), std::optional<TPreviewKind>(pvPicture));
        // Without a palette, index 9 becomes grey level 9 in all three channels.
        QCOMPARE(form.Preview->ShownImage().pixelColor(10, 10), QColor(9, 9, 9));
        QCOMPARE(form.Preview->DetailsText(),
                 QStringLiteral("64 \u00d7 64, grey levels (PLAYPAL: Doom PLAYPAL is damaged: its 100 bytes end "
                                "inside its first palette (768 bytes at offset 0))"));
        // And offers a palette to pick.
        bool offered = false;
        // The button has to be visible, not merely present among the pane's children.
        for (const QPushButton* button : form.Preview->findChildren<QPushButton*>())
            offered |= button->text() == QStringLiteral("Palette from File...") && button->isVisible();
        QVERIFY(offered);
    }

    void APreviewTheSelectionHasLeftIsNeverShown()
    {
        TQuiverForm form;
        Open(form);
        // The first decoding waits until the selection has moved on.
        QSemaphore release;
        // The hook runs off the window's thread, which goes on handling keys while the hook waits;
        // hence the atomic counter.
        std::atomic<int> decodings = 0;
        // Only the first decoding, that of FLOOR, stops at the semaphore. Later ones pass straight
        // through.
        form.Preview->BeforeDecode = [&] {
            if (decodings++ == 0)
                release.acquire();
        };
        QSignalSpy shown(form.Preview, &TPreviewPane::Shown);
        Click(form, 2);
        QTRY_VERIFY(form.Preview->Busy());
        // The first decoding must be inside the hook before the selection moves; otherwise nothing
        // would be held back to go stale.
        QTRY_COMPARE(decodings.load(), 1);
        QTest::keyClick(form.LVDir->ReportView(), Qt::Key_Down);
        QTest::keyClick(form.LVDir->ReportView(), Qt::Key_Down);
        // Gives the window time to act on both key presses while FLOOR is still held.
        QTest::qWait(100);
        release.release();
        QTRY_COMPARE(form.Preview->ShownKind(), std::optional<TPreviewKind>(pvText));
        // The released decoding of FLOOR may finish after the text is shown, so the pane is
        // checked again a little later.
        QTest::qWait(50);
        QCOMPARE(form.Preview->ShownKind(), std::optional<TPreviewKind>(pvText));
        // One signal, for NOTES: the result for FLOOR was dropped, not shown and then replaced.
        QCOMPARE(shown.count(), 1);
        QVERIFY(form.Preview->ShownImage().isNull());
    }

    void TheViewMenuHidesThePaneAndItsWidthIsKept()
    {
        // Set before the window is built, since the pane takes its width from Settings then.
        Settings.PreviewWidth = 250;
        {
            TQuiverForm form;
            Open(form);
            QCOMPARE(form.Preview->width(), 250);
            form.PreviewPane1->trigger();
            QVERIFY(!form.PreviewPane1->isChecked());
            QVERIFY(form.Preview->isHidden());
            // With the pane hidden, a selected entry sets off no preview.
            Click(form, 2);
            QTest::qWait(100);
            QVERIFY(!form.Preview->ShownKind());
            // Closing writes the pane's state to Settings, which the second window below starts
            // from.
            form.close();
        }
        QCOMPARE(Settings.PreviewShown, 0);
        TQuiverForm again;
        QVERIFY(!again.PreviewPane1->isChecked());
        // The second window is never shown, so the width kept for the pane is asked for, not the
        // size of the widget.
        QCOMPARE(again.PreviewWidth(), 250);
    }

    void CopyingAShownPictureOffersItAsAnImage()
    {
        TQuiverForm form;
        Open(form);
        Click(form, 2);
        QTRY_COMPARE(form.Preview->ShownKind(), std::optional<TPreviewKind>(pvPicture));
        // The copy carries two forms of the same entry: PNG data for programs that take pictures,
        // and one file URL for those that take files.
        QTest::keyClick(form.LVDir->ReportView(), Qt::Key_C, Qt::ControlModifier);
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        QVERIFY(data->hasFormat(QStringLiteral("image/png")));
        QImage pasted;
        // Loading the bytes again proves that they are a real PNG and not just a format name on
        // offer.
        QVERIFY(pasted.loadFromData(data->data(QStringLiteral("image/png")), "PNG"));
        QCOMPARE(pasted.size(), QSize(64, 64));
        QCOMPARE(data->urls().size(), 1);

        // Text is no picture: the files alone.
        Click(form, 4);
        QTRY_COMPARE(form.Preview->ShownKind(), std::optional<TPreviewKind>(pvText));
        QTest::keyClick(form.LVDir->ReportView(), Qt::Key_C, Qt::ControlModifier);
        QVERIFY(!QGuiApplication::clipboard()->mimeData()->hasFormat(QStringLiteral("image/png")));
    }
};

// The window, the clipboard and the simulated input need the QApplication that QTEST_MAIN creates.
QTEST_MAIN(PreviewPaneTest)
#include "PreviewPaneTest.moc"
