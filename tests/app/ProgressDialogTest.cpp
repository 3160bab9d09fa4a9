/*
 * Checks the progress dialog that long operations report to: Begin sets the number of steps,
 * Advance counts one and may bring the dialog up, and Hide ends the operation. BeginSpan and
 * EndSpan put several such operations under one time limit. The tests swap the dialog's clock for
 * a counter they move by hand, so the two-second delay is tested without waiting. The clock has to
 * be swapped before Begin or BeginSpan, which start the timing.
 */
#include "ProgressDialog.h"

#include <QProgressBar>
#include <QtTest>

using namespace quiver;

class ProgressDialogTest : public QObject {
    Q_OBJECT

private:
    // The fake time in milliseconds. It stands still unless a test adds to it.
    std::int64_t FNow = 0;

    // The clock reads FNow through this object, so a test can move the time after handing over the
    // dialog.
    void UseFakeClock(TProgress& progress)
    {
        FNow = 1000000;
        progress.Clock = [this] { return FNow; };
    }

private slots:
    // Up to 5000 steps the range is 0 to steps - 1 and each Advance moves by one, stopping at the
    // end. Above that the range is 0 to 300 and the position is scaled and rounded down: 2500 *
    // 300 / 5001 is 149.97, shown as 149.
    void RangeFollowsTheNumberOfSteps_data()
    {
        QTest::addColumn<int>("steps");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<int>("advances");
        QTest::addColumn<int>("position");
        QTest::newRow("none") << 0 << 0 << 0 << 0;
        // A single step gives the range 0..0, so the bar cannot move.
        QTest::newRow("one") << 1 << 0 << 1 << 0;
        QTest::newRow("5000 steps move one by one") << 5000 << 4999 << 1234 << 1234;
        QTest::newRow("5000 steps end full") << 5000 << 4999 << 5000 << 4999;
        QTest::newRow("5001 steps are scaled") << 5001 << 300 << 2500 << 149;
        QTest::newRow("5001 steps end at 300") << 5001 << 300 << 5001 << 300;
        QTest::newRow("a million steps") << 1000000 << 300 << 500000 << 150;
    }

    void RangeFollowsTheNumberOfSteps()
    {
        QFETCH(int, steps);
        QFETCH(int, maximum);
        QFETCH(int, advances);
        QFETCH(int, position);
        TProgress progress;
        UseFakeClock(progress);
        progress.Begin(steps);
        QCOMPARE(progress.ProgressBar->minimum(), 0);
        QCOMPARE(progress.ProgressBar->maximum(), maximum);
        for (int i = 0; i < advances; ++i)
            progress.Advance();
        QCOMPARE(progress.ProgressBar->value(), position);
    }

    void AppearsOnlyAfterTwoSeconds()
    {
        TProgress progress;
        UseFakeClock(progress);
        progress.Begin(10);
        progress.Advance();
        // Exactly 2000 milliseconds is not yet enough; the step at 2001 brings the dialog up.
        FNow += 2000;
        progress.Advance();
        QVERIFY(!progress.isVisible());
        FNow += 1;
        progress.Advance();
        QVERIFY(progress.isVisible());
        QVERIFY(progress.Shown());
        // However quickly the rest goes, it stays until the caller hides it.
        progress.Begin(10);
        QVERIFY(!progress.isVisible());
        // The second Begin started a new count, so the delay has to pass again before a step shows
        // the dialog.
        FNow += 5000;
        progress.Advance();
        progress.Advance();
        QVERIFY(progress.isVisible());
        progress.Hide();
        QVERIFY(!progress.isVisible());
    }

    void TheOperationsOfOneCommandShareOneDialog()
    {
        TProgress progress;
        UseFakeClock(progress);
        // From here the time counts from the start of the span, not from each Begin.
        progress.BeginSpan();
        progress.Begin(10);
        FNow += 1500;
        progress.Advance();
        QVERIFY(!progress.isVisible());
        progress.Hide();
        // The list read after a rebuild: two and a half seconds into the command.
        FNow += 1000;
        progress.Begin(5);
        // This operation has only just begun, but the span is 2500 milliseconds old, so its first
        // step shows the dialog.
        progress.Advance();
        QVERIFY(progress.isVisible());
        progress.Hide();
        progress.Begin(3);
        // Once the span's two seconds are over, the next operation is visible from its Begin on,
        // before any step, with the bar back at 0.
        QVERIFY(progress.isVisible());
        QCOMPARE(progress.ProgressBar->value(), 0);
        progress.EndSpan();
        QVERIFY(!progress.isVisible());

        // After it each operation has its own two seconds again.
        progress.Begin(10);
        FNow += 1000;
        progress.Advance();
        QVERIFY(!progress.isVisible());
        progress.Hide();
    }

    void CaptionFollowsMessageAndHide()
    {
        TProgress progress;
        UseFakeClock(progress);
        QCOMPARE(progress.windowTitle(), QStringLiteral("Progress"));
        progress.Begin(3);
        progress.SetMessage(QStringLiteral("Extracting files..."));
        QCOMPARE(progress.windowTitle(), QStringLiteral("Progress - Extracting files..."));
        progress.Advance();
        progress.Hide();
        // Hide clears the message but keeps the dash, so the title does not return to the plain
        // "Progress" of a new dialog.
        QCOMPARE(progress.windowTitle(), QStringLiteral("Progress - "));
        // A listing after it shows nothing after the dash.
        progress.Begin(3);
        FNow += 3000;
        progress.Advance();
        QVERIFY(progress.isVisible());
        QCOMPARE(progress.windowTitle(), QStringLiteral("Progress - "));
        progress.Hide();
    }

    void BeginHidesADialogLeftVisible()
    {
        TProgress progress;
        UseFakeClock(progress);
        progress.Begin(3);
        progress.SetMessage(QStringLiteral("Extracting files..."));
        FNow += 3000;
        progress.Advance();
        QVERIFY(progress.isVisible());
        // The operation failed and left it shown; the next one starts hidden.
        progress.Begin(3);
        QVERIFY(!progress.isVisible());
        // The message of the failed operation must not stand over the next one.
        QCOMPARE(progress.windowTitle(), QStringLiteral("Progress - "));
        QCOMPARE(progress.ProgressBar->value(), 0);
    }

    void SizeFollowsTheScreenResolutionAndTheDialogIsModeless()
    {
        TProgress progress;
        // The sizes are given for 120 dots per inch. At 96 the scale is 0.8, which makes the width
        // 452 and the height 73 after rounding.
        const double scale = progress.logicalDpiY() / 120.0;
        QCOMPARE(progress.width(), qRound(565 * scale));
        QCOMPARE(progress.height(), qRound(91 * scale));
        QCOMPARE(progress.ProgressBar->width(), qRound(523 * scale));
        QVERIFY(!progress.isModal());
        // Building a dialog registers it as the global Progress that operations report to.
        QCOMPARE(Progress, &progress);
    }
};

// The dialog is a widget, so the tests run under a QApplication.
QTEST_MAIN(ProgressDialogTest)
#include "ProgressDialogTest.moc"
