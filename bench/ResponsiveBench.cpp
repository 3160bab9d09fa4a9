// How the window answers while it extracts a container of big entries: the longest time
// between two paints of the main window, and between two firings of a 5 ms timer that
// asks for those paints, from File > Extract until every file is written. The window is
// driven through its menu, as a user would, so the figures hold however the command does
// its work; an idle stretch before it gives the gaps of a window with nothing to do.
//
//   quiver-bench-responsive CONTAINER OUTDIR
// OUTDIR is made if missing and must be empty. Prints one line per figure: name, value.

#include "Dialogs.h"
#include "ListView.h"
#include "ProgressDialog.h"
#include "Quiver.h"
#include "containers/Container.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QPaintEvent>
#include <QTimer>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace {

// The directory chooser answered with the output directory, every question with Cancel;
// what the window said is kept for the report, since nothing should be said.
class TAnswers final : public quiver::TDialogs {
public:
    explicit TAnswers(QString directory) : FDirectory(std::move(directory)), FPrevious(quiver::SetDialogs(this)) {}
    ~TAnswers() override { quiver::SetDialogs(FPrevious); }
    TAnswers(const TAnswers&) = delete;
    TAnswers& operator=(const TAnswers&) = delete;

    int MsgBox(const QString& text, const QString&, int) override
    {
        Shown << text;
        return quiver::idCancel;
    }
    void ShowMessage(const QString& text) override { Shown << text; }
    QStringList RunFileDialog(const quiver::TFileDialogRequest& request) override
    {
        // A save dialog stands for the directory of the file named in it.
        if (request.Mode == quiver::TFileDialogRequest::fmSave)
            return {FDirectory + QLatin1Char('/') +
                    (request.FileName.isEmpty() ? QStringLiteral("file") : request.FileName)};
        return {FDirectory};
    }
    bool ChooseSubdirectory(const QStringList&, QString&) override { return false; }
    quiver::THistoryChoice ChooseVersion(const QString&, const std::vector<quiver::THistoryRow>&) override
    {
        return {};
    }
    bool ChooseItem(const QString&, const QString&, const QStringList&, int&) override { return false; }
    bool ShellOpen(const QString&) override { return false; }
    bool CanOpenWith() override { return false; }
    bool OpenWith(const QString&) override { return false; }

    QStringList Shown;

private:
    QString FDirectory;
    quiver::TDialogs* FPrevious;
};

// Notes the time of each paint of the window, while asked to.
class TPaintClock final : public QObject {
public:
    explicit TPaintClock(const QElapsedTimer& clock) : FClock(clock) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && Recording)
            Paints.push_back(FClock.nsecsElapsed());
        return QObject::eventFilter(watched, event);
    }

    bool Recording = false;
    std::vector<std::int64_t> Paints;

private:
    const QElapsedTimer& FClock;
};

// The longest time in milliseconds between two of the times, from and to included.
double LongestGapMs(std::vector<std::int64_t> times, std::int64_t from, std::int64_t to)
{
    times.erase(std::remove_if(times.begin(), times.end(), [&](std::int64_t t) { return t < from || t > to; }),
                times.end());
    times.insert(times.begin(), from);
    times.push_back(to);
    std::int64_t longest = 0;
    for (std::size_t i = 1; i < times.size(); ++i)
        longest = std::max(longest, times[i] - times[i - 1]);
    return static_cast<double>(longest) / 1e6;
}

void Settle()
{
    QApplication::processEvents();
    QApplication::processEvents();
}

}  // namespace

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    // Settings of a name of its own: the benchmark never touches the user's.
    QApplication::setOrganizationName(QStringLiteral("QuiverBench"));
    QApplication::setApplicationName(QStringLiteral("QuiverBench"));
    if (argc < 3) {
        std::fprintf(stderr, "usage: quiver-bench-responsive CONTAINER OUTDIR\n");
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    const QString outDir = QDir(QString::fromLocal8Bit(argv[2])).absolutePath();
    if (!QDir().mkpath(outDir) || !QDir(outDir).isEmpty()) {
        std::fprintf(stderr, "quiver-bench-responsive: %s is not an empty directory\n", argv[2]);
        return 2;
    }

    TAnswers answers(outDir);
    // Made as the program makes them, so long work reports to a progress dialog.
    quiver::TQuiverForm form;
    quiver::SetDialogOwner(&form);
    new quiver::TProgress(&form);
    form.resize(1024, 768);
    form.show();
    Settle();
    form.OpenContainer(path);
    Settle();
    if (!form.OpenedContainer() || form.OpenedContainer()->Files().Empty()) {
        std::fprintf(stderr, "quiver-bench-responsive: %s did not open, or holds nothing\n", argv[1]);
        return 1;
    }
    // Each entry lands by its file name in the output directory.
    std::vector<std::pair<QString, std::int64_t>> expected;
    std::int64_t bytes = 0;
    for (const quiver::TFileEntry& entry : form.OpenedContainer()->Files()) {
        std::string name(entry.Name.substr(entry.Name.find_last_of("\\/") + 1));
        expected.emplace_back(outDir + QLatin1Char('/') + QString::fromStdString(name), entry.Info->Size);
        bytes += entry.Info->Size;
    }
    auto written = [&expected] {
        return std::all_of(expected.begin(), expected.end(), [](const auto& file) {
            QFileInfo info(file.first);
            return info.isFile() && info.size() == file.second;
        });
    };
    form.SelectAll1->trigger();
    Settle();
    if (form.LVDir->SelectedRows().size() != expected.size()) {
        std::fprintf(stderr, "quiver-bench-responsive: the list does not show every entry\n");
        return 1;
    }

    QElapsedTimer clock;
    clock.start();
    TPaintClock paints(clock);
    form.installEventFilter(&paints);
    std::vector<std::int64_t> ticks;
    bool ticking = false;
    bool returned = false;
    std::int64_t end = -1;
    QEventLoop loop;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(5);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        if (ticking)
            ticks.push_back(clock.nsecsElapsed());
        form.update();
        // A command that hands its work on returns before the files are written;
        // one that said something and left them unwritten failed.
        if (returned && end < 0) {
            if (written()) {
                end = clock.nsecsElapsed();
                loop.quit();
            } else if (!answers.Shown.isEmpty()) {
                loop.quit();
            }
        }
    });

    // The window idle for half a second: the least gaps it shows.
    ticker.start();
    const std::int64_t idleStart = clock.nsecsElapsed();
    paints.Recording = ticking = true;
    QTimer::singleShot(500, &loop, &QEventLoop::quit);
    loop.exec();
    const std::int64_t idleEnd = clock.nsecsElapsed();
    const double idlePaintGap = LongestGapMs(paints.Paints, idleStart, idleEnd);
    const double idleTimerGap = LongestGapMs(ticks, idleStart, idleEnd);
    paints.Paints.clear();
    ticks.clear();

    // Started from the event loop, as a click on the menu would be, but from a timer: a
    // zero delay would make it a posted event, and Qt's GLib dispatcher does not deliver,
    // in a loop nested inside one, the events posted before it (the window's pending
    // paint among them) until something new is posted.
    std::int64_t start = 0;
    QTimer::singleShot(1, &loop, [&] {
        start = clock.nsecsElapsed();
        form.Extractfiles->trigger();
        returned = true;
        if (end < 0 && written()) {
            end = clock.nsecsElapsed();
            loop.quit();
        }
    });
    // However long the extraction, a stuck one ends the run.
    QTimer::singleShot(10 * 60 * 1000, &loop, [&] {
        std::fprintf(stderr, "quiver-bench-responsive: the extraction did not end in 10 minutes\n");
        loop.quit();
    });
    loop.exec();
    ticker.stop();
    paints.Recording = ticking = false;
    form.removeEventFilter(&paints);

    for (const QString& text : answers.Shown)
        std::fprintf(stderr, "quiver-bench-responsive: the window said: %s\n", qPrintable(text));
    if (end < 0) {
        std::fprintf(stderr, "quiver-bench-responsive: the files were not all written\n");
        return 1;
    }
    std::printf("extract_bytes %lld\n", static_cast<long long>(bytes));
    std::printf("extract_entries %zu\n", expected.size());
    std::printf("extract_s %.3f\n", static_cast<double>(end - start) / 1e9);
    std::printf("longest_paint_gap_ms %.1f\n", LongestGapMs(paints.Paints, start, end));
    std::printf("longest_timer_gap_ms %.1f\n", LongestGapMs(ticks, start, end));
    std::printf("paints %td\n", std::count_if(paints.Paints.begin(), paints.Paints.end(),
                                              [&](std::int64_t t) { return t >= start && t <= end; }));
    std::printf("idle_paint_gap_ms %.1f\n", idlePaintGap);
    std::printf("idle_timer_gap_ms %.1f\n", idleTimerGap);
    return 0;
}
