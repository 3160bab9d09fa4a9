// Long commands run as jobs: the window goes on answering while one runs, the progress
// dialog's Cancel (or Escape) stops it, and what it leaves is what a failure at that
// point leaves: no partial file, a container as it was.

#include "AppFixture.h"
#include "AppTestSupport.h"
#include "CommandRunner.h"
#include "Job.h"
#include "ProgressDialog.h"
#include "Quiver.h"
#include "Settings.h"
#include "containers/ContainerKinds.h"
#include "containers/Notices.h"
#include "formats/FormatTestSupport.h"
#include "support/TestSupport.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QStatusBar>
#include <QTreeView>
#include <QtTest>

#include <filesystem>

#include <sys/stat.h>

using namespace quiver;
using namespace quiver::test;

namespace {

using TEntries = std::vector<TNamedData>;
namespace fs = std::filesystem;

bool HasTemporaryFile(const fs::path& dir)
{
    for (const fs::directory_entry& entry : fs::directory_iterator(dir))
        if (entry.path().filename().string().find(".quiver-") != std::string::npos)
            return true;
    return false;
}

// The local files the clipboard offers.
QStringList ClipboardFiles()
{
    QStringList files;
    if (const QMimeData* data = QGuiApplication::clipboard()->mimeData())
        for (const QUrl& url : data->urls())
            files << url.toLocalFile();
    return files;
}

enum TCancelBy { cbButton, cbEscape, cbClosingTheWindow };

}  // namespace

class JobsTest : public QObject, private TWindowTestFiles {
    Q_OBJECT

private:
    std::int64_t FNow = 0;

    // The dialog shows as soon as a job begins, rather than two seconds later. Set just
    // before the command: shown on opening, it would take the focus the keys need.
    void ShowAtOnce(TProgress& progress)
    {
        progress.Clock = [this] { return FNow += 3000; };
    }

    static void Cancel(TQuiverForm& form, TProgress& progress, TCancelBy by)
    {
        switch (by) {
        case cbButton: QTest::mouseClick(progress.CancelButton, Qt::LeftButton); break;
        case cbEscape: QTest::keyClick(&progress, Qt::Key_Escape); break;
        case cbClosingTheWindow: form.close(); break;
        }
    }

private slots:
    void init()
    {
        Settings = TSettings();
        FDir = std::make_unique<TTempDir>();
    }
    void cleanup() { FDir.reset(); }

    // Copying a large selection out takes as long as extracting it: it runs as a job,
    // with the progress dialog and Cancel; a few small entries are copied at once.
    void ALargeCopyRunsAsAJob_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("jobs");
        QTest::newRow("a moment's work") << 4096 << 0;
        QTest::newRow("more than a few megabytes") << 5 * 1024 * 1024 << 1;
    }

    void ALargeCopyRunsAsAJob()
    {
        QFETCH(int, size);
        QFETCH(int, jobs);
        TScriptedDialogs dialogs;
        TQuiverForm form;
        ShowForm(form);
        const TEntries entries{{"A.DAT", Pattern(static_cast<std::size_t>(size), 1)},
                               {"B.DAT", Pattern(static_cast<std::size_t>(size), 2)}};
        form.OpenContainer(Q(Make(ckGOB, "big.gob", entries)));
        int started = 0;
        QVector<TCommandRunner::TJobAccess> accesses;
        auto* runner = form.findChild<TCommandRunner*>();
        QVERIFY(runner != nullptr);
        connect(runner, &TCommandRunner::JobStarted, this, [&](TCommandRunner::TJobAccess access) {
            ++started;
            accesses << access;
        });
        QGuiApplication::clipboard()->clear();
        QTest::keyClick(form.LVDir->ReportView(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(form.LVDir->ReportView(), Qt::Key_C, Qt::ControlModifier);
        QTRY_VERIFY(!form.InCommand());
        QCOMPARE(started, jobs);
        for (TCommandRunner::TJobAccess access : accesses)
            QCOMPARE(access, TCommandRunner::jaReads);
        const QStringList copies = ClipboardFiles();
        QCOMPARE(copies.size(), 2);
        QCOMPARE(ReadFile(copies[0].toStdString()), entries[0].Data);
        QCOMPARE(ReadFile(copies[1].toStdString()), entries[1].Data);
        QVERIFY(dialogs.Boxes.empty() && dialogs.Messages.isEmpty());
        QGuiApplication::clipboard()->clear();
    }

    void AnExtractionLetsTheWindowGoOnAndCancelKeepsWhatWasWritten_data()
    {
        QTest::addColumn<int>("by");
        QTest::newRow("Cancel button") << int(cbButton);
        QTest::newRow("Escape") << int(cbEscape);
        QTest::newRow("closing the window") << int(cbClosingTheWindow);
    }

    void AnExtractionLetsTheWindowGoOnAndCancelKeepsWhatWasWritten()
    {
        QFETCH(int, by);
        TScriptedDialogs dialogs;
        TQuiverForm form;
        TProgress progress(&form);
        ShowForm(form);
        const TEntries entries{{"A.DAT", Pattern(70000, 1)},
                               {"B.DAT", Pattern(3000, 2)},
                               {"C.DAT", Pattern(100000, 3)},
                               {"D.DAT", Pattern(50, 4)},
                               {"E.DAT", Pattern(90000, 5)}};
        form.OpenContainer(Q(Make(ckGOB, "x.gob", entries)));
        fs::create_directory(FDir->Path() / "out");
        // The last entry meets a file of that name: its question comes while the job
        // runs, and the user cancels while it is up.
        WriteFile(FDir->File("out/E.DAT"), "old");

        QAbstractItemView* view = form.LVDir->ReportView();
        bool timerFired = false;
        bool firedBeforeQuestion = false;
        bool runningThen = false;
        bool extractOffered = true;
        dialogs.FileAnswers.push_back({Q(FDir->File("out/A.DAT"))});
        dialogs.BoxAnswers = {idYes};
        QStringList copiedMeanwhile;
        std::string firstCopy;
        dialogs.WhileShown = [&] {
            if (dialogs.Boxes.empty())
                return;
            firedBeforeQuestion = timerFired;
            runningThen = form.JobRunning();
            extractOffered = form.Extractfiles->isEnabled();
            QVERIFY(progress.isVisible());
            // Reading entries leaves the container to the user too: a small copy is made
            // at once.
            QGuiApplication::clipboard()->clear();
            QApplication::setActiveWindow(&form);
            QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
            copiedMeanwhile = ClipboardFiles();
            if (!copiedMeanwhile.isEmpty())
                firstCopy = ReadFile(copiedMeanwhile.first().toStdString());
            Cancel(form, progress, static_cast<TCancelBy>(by));
        };
        view->setFocus();
        QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
        ShowAtOnce(progress);
        // Without a job, nothing else would run until the command had ended.
        QTimer::singleShot(0, &form, [&] { timerFired = true; });
        QTest::keyClick(view, Qt::Key_E, Qt::ControlModifier);

        QTRY_VERIFY(!form.JobRunning());
        QCOMPARE(dialogs.Boxes.size(), std::size_t(1));
        QVERIFY(firedBeforeQuestion);
        QVERIFY(runningThen);
        QVERIFY(!extractOffered);
        QVERIFY(form.Extractfiles->isEnabled());
        QVERIFY(!progress.isVisible());
        QCOMPARE(form.statusBar()->currentMessage(), QStringLiteral("Cancelled: 4 of 5 files were written"));
        // Closed while the job ran, the window goes once the command is over.
        QTRY_COMPARE(form.isVisible(), by != cbClosingTheWindow);
        for (std::size_t i = 0; i + 1 < entries.size(); ++i)
            QCOMPARE(ReadFile(FDir->File("out/" + entries[i].Name)), entries[i].Data);
        QCOMPARE(ReadFile(FDir->File("out/E.DAT")), std::string("old"));
        QVERIFY(!HasTemporaryFile(FDir->Path() / "out"));
        QVERIFY(dialogs.Messages.isEmpty());
        QCOMPARE(copiedMeanwhile.size(), qsizetype(5));
        QCOMPARE(firstCopy, entries.front().Data);
    }

    void EachWindowShowsItsOwnWorkAndQuestions()
    {
        TScriptedDialogs dialogs;
        TQuiverForm first;
        TProgress firstProgress(&first);
        TQuiverForm second;
        TProgress secondProgress(&second);
        ShowForm(first);
        ShowForm(second);
        first.OpenContainer(Q(Make(ckGOB, "first.gob", {{"A.DAT", "a"}})));
        second.OpenContainer(Q(Make(ckGOB, "second.gob", {{"B.DAT", "b"}, {"C.DAT", "c"}})));
        fs::create_directory(FDir->Path() / "out");
        WriteFile(FDir->File("out/C.DAT"), "old");
        dialogs.FileAnswers.push_back({Q(FDir->File("out/B.DAT"))});
        dialogs.BoxAnswers = {idYes};
        bool ownShown = false;
        bool otherShown = true;
        QWidget* owner = nullptr;
        dialogs.WhileShown = [&] {
            if (dialogs.Boxes.empty())
                return;
            ownShown = secondProgress.isVisible();
            otherShown = firstProgress.isVisible();
            owner = DialogOwner();
        };
        ShowAtOnce(secondProgress);
        ShowAtOnce(firstProgress);
        QWidget* before = DialogOwner();
        QAbstractItemView* view = second.LVDir->ReportView();
        QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(view, Qt::Key_E, Qt::ControlModifier);

        QTRY_VERIFY(!second.JobRunning());
        QCOMPARE(dialogs.Boxes.size(), std::size_t(1));
        QVERIFY(ownShown);
        QVERIFY(!otherShown);
        QCOMPARE(owner, &second);
        QCOMPARE(DialogOwner(), before);
        QCOMPARE(ReadFile(FDir->File("out/C.DAT")), std::string("c"));
    }

    void ACancelledAddLeavesTheContainerAsItWas()
    {
        TScriptedDialogs dialogs;
        TBoxNotices notices;
        TQuiverForm form;
        TProgress progress(&form);
        ShowForm(form);
        const std::string path = Make(ckGOB, "c.gob", {{"A.TXT", "a"}, {"B.TXT", Pattern(80000, 7)}});
        const std::string before = ReadFile(path);
        form.OpenContainer(Q(path));
        fs::create_directory(FDir->Path() / "in");
        WriteFile(FDir->File("in/NEW.DAT"), Pattern(200000, 8));
        // A FIFO among the files is skipped with a word to the user, while the job has yet
        // to write the new image.
        QCOMPARE(mkfifo(FDir->File("in/PIPE").c_str(), 0600), 0);
        dialogs.FileAnswers.push_back({Q(FDir->File("in/PIPE")), Q(FDir->File("in/NEW.DAT"))});
        QAbstractItemView* view = form.LVDir->ReportView();
        QStringList copiedMeanwhile;
        dialogs.WhileShown = [&] {
            if (dialogs.Boxes.empty())
                return;
            // Beside a rebuild, whose end swaps the file, a copy waits for the job.
            QApplication::setActiveWindow(&form);
            QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
            copiedMeanwhile = ClipboardFiles();
            Cancel(form, progress, cbButton);
        };
        view->setFocus();
        QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
        QGuiApplication::clipboard()->clear();
        ShowAtOnce(progress);
        QTest::keyClick(view, Qt::Key_Insert);

        QTRY_VERIFY(!form.JobRunning());
        QCOMPARE(dialogs.Boxes.size(), std::size_t(1));
        QVERIFY(dialogs.Boxes[0].Text.contains(QStringLiteral("it was skipped")));
        QCOMPARE(ReadFile(path), before);
        QVERIFY(!HasTemporaryFile(FDir->Path()));
        QCOMPARE(form.statusBar()->currentMessage(), QStringLiteral("Cancelled: c.gob was not changed"));
        QCOMPARE(Captions(*form.LVDir), (QStringList{"A.TXT", "B.TXT"}));
        QVERIFY(form.AddFiles->isEnabled());
        QVERIFY(copiedMeanwhile.isEmpty());
        QTRY_COMPARE(ClipboardFiles().size(), qsizetype(2));
    }

    void WhatARunningJobAllowsAndRefuses()
    {
        // A rename writes in place from its start: Cancel is refused, and says why.
        TProgress progress;
        ShowAtOnce(progress);
        TJob rename(QString{}, false);
        progress.WatchJob(&rename);
        QTest::mouseClick(progress.CancelButton, Qt::LeftButton);
        QVERIFY(!rename.CanStop());
        QCOMPARE(progress.Pmsg->text(),
                 QStringLiteral("Too late to cancel: the container is being written. It ends by itself."));
        progress.WatchJob(nullptr);

        // An extraction is counted as it goes, with the rate and the time left once a
        // second has passed.
        TJob extraction(QStringLiteral("Extracting files..."));
        extraction.EntriesTotal = 10;
        extraction.BytesTotal = 4 * 1024 * 1024;
        progress.WatchJob(&extraction);
        QCOMPARE(progress.windowTitle(), QStringLiteral("Progress - Extracting files..."));
        QVERIFY(progress.isVisible());
        QVERIFY(progress.CancelButton->isEnabled());
        progress.WatchJob(nullptr);
        QVERIFY(!progress.isVisible());
        QVERIFY(!progress.CancelButton->isVisible());
    }

    void TheProgressNamesTheWorkAndTheFileAndFitsItsText()
    {
        // Add Folder through the File menu's key: a FIFO in the folder is skipped with a
        // word while the job runs, which is when the dialog is looked at.
        TScriptedDialogs dialogs;
        TBoxNotices notices;
        TQuiverForm form;
        TProgress progress(&form);
        ShowForm(form);
        const std::string path = Make(ckGOB, "c.gob", {{"A.TXT", "a"}});
        form.OpenContainer(Q(path));
        fs::create_directory(FDir->Path() / "in");
        WriteFile(FDir->File("in/NEW.DAT"), "n");
        QCOMPARE(mkfifo(FDir->File("in/PIPE").c_str(), 0600), 0);
        dialogs.FileAnswers.push_back({Q(FDir->File("in"))});
        QString caption;
        dialogs.WhileShown = [&] {
            if (!dialogs.Boxes.empty())
                caption = progress.windowTitle();
        };
        ShowAtOnce(progress);
        QTest::keyClick(&form, Qt::Key_F, Qt::AltModifier);
        QTRY_VERIFY(form.File1->isVisible());
        QTest::keyClick(form.File1, Qt::Key_F);
        QTRY_VERIFY(!form.JobRunning());
        QCOMPARE(dialogs.Boxes.size(), std::size_t(1));
        QCOMPARE(caption, QStringLiteral("Progress - Adding files..."));
        // A GOB has no directories: the folder's file lands by its name.
        QCOMPARE(ContainerNames(path), (QStringList{"A.TXT", "NEW.DAT"}));

        // A large job's counts are read whole, and a long name is cut in its middle.
        TJob job(QStringLiteral("Extracting files..."));
        job.EntriesTotal = 60000;
        job.EntriesDone = 1234;
        job.BytesTotal = std::int64_t(3) << 40;
        job.Control.BytesCopied = std::int64_t(1) << 30;
        const std::string name = "textures\\" + std::string(300, 'w') + "\\last.bm";
        job.SetCurrent(name);
        progress.WatchJob(&job);
        QTRY_VERIFY(progress.Pcounts->text().contains(QStringLiteral("left")));
        QVERIFY2(progress.Pcounts->sizeHint().width() <= progress.Pcounts->width(),
                 qPrintable(progress.Pcounts->text()));
        QVERIFY(progress.rect().contains(progress.Pcounts->geometry()));
        QVERIFY(progress.rect().contains(progress.CancelButton->geometry()));
        QVERIFY(progress.Pmsg->text().endsWith(QStringLiteral("last.bm")));
        QVERIFY(progress.Pmsg->sizeHint().width() <= progress.Pmsg->width());
        progress.WatchJob(nullptr);
    }

    void CountsSayWhatIsDoneAndLeft_data()
    {
        QTest::addColumn<qint64>("entriesDone");
        QTest::addColumn<qint64>("entriesTotal");
        QTest::addColumn<qint64>("bytesDone");
        QTest::addColumn<qint64>("bytesTotal");
        QTest::addColumn<qint64>("elapsedMs");
        QTest::addColumn<QString>("text");
        QTest::newRow("too early for a rate")
            << qint64(1) << qint64(4) << qint64(0) << qint64(0) << qint64(500) << QStringLiteral("1 of 4 entries");
        QTest::newRow("by entries") << qint64(30) << qint64(90) << qint64(0) << qint64(0) << qint64(3000)
                                    << QStringLiteral("30 of 90 entries, 10 entries/s, about 6 s left");
        QTest::newRow("by bytes, minutes left")
            << qint64(2) << qint64(16) << qint64(10 * 1024 * 1024) << qint64(1024 * 1024 * 1024) << qint64(10000)
            << QStringLiteral("2 of 16 entries, 10.0 MB of 1.0 GB, 1.0 MB/s, about 16 min 54 s left");
        QTest::newRow("nothing copied yet") << qint64(0) << qint64(1) << qint64(0) << qint64(2048) << qint64(2000)
                                            << QStringLiteral("0 of 1 entries, 0 bytes of 2.0 kB, 0 bytes/s");
    }

    void CountsSayWhatIsDoneAndLeft()
    {
        QFETCH(qint64, entriesDone);
        QFETCH(qint64, entriesTotal);
        QFETCH(qint64, bytesDone);
        QFETCH(qint64, bytesTotal);
        QFETCH(qint64, elapsedMs);
        QFETCH(QString, text);
        QLocale::setDefault(QLocale::c());
        QCOMPARE(TProgress::CountsText(entriesDone, entriesTotal, bytesDone, bytesTotal, elapsedMs), text);
    }
};

QTEST_MAIN(JobsTest)
#include "JobsTest.moc"
