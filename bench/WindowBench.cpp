// Times the window opening a container until its list is filled, and scrolling that
// list, in process under whatever Qt platform is set (the suite uses offscreen).
// Then the finding: switching to All directories, and typing a filter into the list of
// every entry that gives, and sorting that list by name both ways and by size.
//
//   quiver-bench-window CONTAINER [RUNS]
// Prints one line per measurement: name, median milliseconds, list rows.

#include "FindBar.h"
#include "ListView.h"
#include "Quiver.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QScrollBar>

#include <algorithm>
#include <cstdio>
#include <tuple>
#include <vector>

namespace {

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The process's peak resident memory so far, in KiB; 0 where the system does not say.
long PeakKb()
{
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (status == nullptr)
        return 0;
    char line[256];
    long peak = 0;
    while (std::fgets(line, sizeof line, status) != nullptr)
        if (std::sscanf(line, "VmHWM: %ld kB", &peak) == 1)
            break;
    std::fclose(status);
    return peak;
}

// Lets the window handle everything queued, painting included.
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
    if (argc < 2) {
        std::fprintf(stderr, "usage: quiver-bench-window CONTAINER [RUNS]\n");
        return 2;
    }
    QString path = QString::fromLocal8Bit(argv[1]);
    int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;

    quiver::TQuiverForm form;
    form.resize(1024, 768);
    form.show();
    Settle();

    std::vector<double> open, scroll;
    int rows = 0;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        form.OpenContainer(path);
        Settle();
        open.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        rows = form.LVDir->Count();
        if (!form.Container) {
            std::fprintf(stderr, "quiver-bench-window: %s did not open\n", argv[1]);
            return 1;
        }
        // A container of directories lists an empty root: nothing to scroll.
        if (rows == 0) {
            scroll.push_back(0);
            continue;
        }

        // Page through the visible view from top to bottom and back, painting each step.
        timer.restart();
        int steps = 0;
        for (QAbstractItemView* view : form.LVDir->findChildren<QAbstractItemView*>()) {
            if (!view->isVisible())
                continue;
            QScrollBar* bar = view->verticalScrollBar()->maximum() > 0 ? view->verticalScrollBar()
                                                                       : view->horizontalScrollBar();
            int pages = 50;
            for (int i = 0; i <= pages; ++i, ++steps) {
                bar->setValue(bar->maximum() / pages * i);
                view->viewport()->repaint();
            }
            bar->setValue(0);
            view->viewport()->repaint();
        }
        scroll.push_back(steps > 0 ? static_cast<double>(timer.nsecsElapsed()) / 1e6 / steps : 0);
    }
    std::printf("open_until_filled_ms %.2f %d\n", Median(open), rows);
    std::printf("scroll_step_ms %.3f %d\n", Median(scroll), rows);
    const long peakOpen = PeakKb();

    // All directories: every entry of the container in the one list.
    std::vector<double> all, filter, unfilter;
    int allRows = 0;
    int filteredRows = 0;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        form.FindBar->AllDirectories->setChecked(true);
        Settle();
        all.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        allRows = form.LVDir->Count();

        // A word as typed, at once, as a paste would give it: every name is matched.
        timer.restart();
        form.FindBar->Filter->setText(QStringLiteral("7"));
        Settle();
        filter.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        filteredRows = form.LVDir->Count();
        timer.restart();
        form.FindBar->Filter->clear();
        Settle();
        unfilter.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);

        form.FindBar->AllDirectories->setChecked(false);
        Settle();
    }
    // The sorts of the list of every entry, one after another.
    std::vector<double> byName, byNameDescending, bySize;
    for (int run = 0; run < runs; ++run) {
        form.FindBar->AllDirectories->setChecked(true);
        Settle();
        for (auto [times, key, descending] :
             {std::tuple{&byName, quiver::skName, false}, std::tuple{&byNameDescending, quiver::skName, true},
              std::tuple{&bySize, quiver::skSize, false}}) {
            QElapsedTimer timer;
            timer.start();
            form.SortList(key, descending);
            Settle();
            times->push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        }
        form.SortList(quiver::skNone, false);
        form.FindBar->AllDirectories->setChecked(false);
        Settle();
    }
    std::printf("all_directories_ms %.2f %d\n", Median(all), allRows);
    std::printf("filter_ms %.2f %d\n", Median(filter), filteredRows);
    std::printf("filter_cleared_ms %.2f %d\n", Median(unfilter), allRows);
    std::printf("sort_name_ms %.2f %d\n", Median(byName), allRows);
    std::printf("sort_name_descending_ms %.2f %d\n", Median(byNameDescending), allRows);
    std::printf("sort_size_ms %.2f %d\n", Median(bySize), allRows);
    std::printf("peak_open_kb %ld %d\n", peakOpen, rows);
    std::printf("peak_kb %ld %d\n", PeakKb(), allRows);
    return 0;
}
