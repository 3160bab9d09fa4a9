// Times the window opening a container until its list is filled, and scrolling that
// list, in process under whatever Qt platform is set (the suite uses offscreen).
// Then the finding: switching to All directories, and typing a filter into the list of
// every entry that gives, and sorting that list by name both ways and by size. With
// QUIVER_BENCH_COMPARE_WITH set to another container, Compare With... it and Only
// differences.
//
//   quiver-bench-window CONTAINER [RUNS [REFERENCE...]]
// Prints one line per measurement: name, median milliseconds, list rows. Each opening is
// made by a new window, built and shown before the clock starts and destroyed after it
// stops, so no run pays for tearing down the list of the one before. With a REFERENCE
// command (quiver-cli list of the same file), it runs in turn with the openings, its
// output discarded, one untimed round of both first; the lines then give both openings'
// and the reference's minimum, median and maximum, and the ratio of each round. Before
// each timed run the container is read through where fincore (util-linux) finds it not
// all in the page cache; the least share found after that is printed.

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
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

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

// The share of path's bytes in the page cache, as fincore tells it; 1 when it cannot.
double ResidentShare(const std::string& path)
{
    std::string command = "fincore --bytes --noheadings --output RES,SIZE '" + path + "' 2>/dev/null";
    std::FILE* out = ::popen(command.c_str(), "r");
    if (out == nullptr)
        return 1;
    long long resident = 0, size = 0;
    int fields = std::fscanf(out, "%lld %lld", &resident, &size);
    ::pclose(out);
    return fields == 2 && size > 0 ? static_cast<double>(resident) / static_cast<double>(size) : 1;
}

// Reads path through where it is not all in the page cache; the share found then.
double MakeResident(const std::string& path)
{
    if (ResidentShare(path) < 1) {
        if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
            std::vector<char> buffer(1 << 20);
            while (std::fread(buffer.data(), 1, buffer.size(), file) == buffer.size()) {
            }
            std::fclose(file);
        }
    }
    return ResidentShare(path);
}

// Runs the command, its output discarded, and returns its wall milliseconds; -1 when it
// could not be started or failed.
double TimedRun(const std::vector<char*>& command)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    QElapsedTimer timer;
    timer.start();
    pid_t child = 0;
    int started = posix_spawnp(&child, command[0], &actions, nullptr, command.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0)
        return -1;
    int status = 0;
    ::waitpid(child, &status, 0);
    double elapsed = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? elapsed : -1;
}

// A new window, shown and settled, as a user would have it before opening a file.
std::unique_ptr<quiver::TQuiverForm> NewForm()
{
    auto form = std::make_unique<quiver::TQuiverForm>();
    form->resize(1024, 768);
    form->show();
    Settle();
    return form;
}

void PrintSpread(const char* name, const std::vector<double>& values, int rows)
{
    if (values.empty())
        return;
    std::printf("%s_min_ms %.2f %d\n", name, *std::min_element(values.begin(), values.end()), rows);
    std::printf("%s_ms %.2f %d\n", name, Median(values), rows);
    std::printf("%s_max_ms %.2f %d\n", name, *std::max_element(values.begin(), values.end()), rows);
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
    std::vector<char*> reference(argv + std::min(argc, 3), argv + argc);
    reference.push_back(nullptr);
    const bool alternate = reference.size() > 1;

    std::vector<double> open, scroll, referenced, ratios;
    double leastResident = 1;
    int rows = 0;
    // One untimed round first: the file, the program and the fonts come in once.
    for (int run = alternate ? -1 : 0; run < runs; ++run) {
        double referenceMs = 0;
        if (alternate) {
            leastResident = std::min(leastResident, run < 0 ? 1 : MakeResident(argv[1]));
            referenceMs = TimedRun(reference);
            if (referenceMs < 0) {
                std::fprintf(stderr, "quiver-bench-window: the reference %s failed\n", reference[0]);
                return 1;
            }
        }
        std::unique_ptr<quiver::TQuiverForm> shown = NewForm();
        quiver::TQuiverForm& form = *shown;
        if (run >= 0)
            leastResident = std::min(leastResident, MakeResident(argv[1]));
        QElapsedTimer timer;
        timer.start();
        form.OpenContainer(path);
        Settle();
        double openMs = static_cast<double>(timer.nsecsElapsed()) / 1e6;
        rows = form.LVDir->Count();
        if (form.OpenedContainer() == nullptr) {
            std::fprintf(stderr, "quiver-bench-window: %s did not open\n", argv[1]);
            return 1;
        }
        if (run < 0)
            continue;
        open.push_back(openMs);
        if (alternate) {
            referenced.push_back(referenceMs);
            ratios.push_back(openMs / referenceMs);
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
    PrintSpread("open_until_filled", open, rows);
    std::printf("scroll_step_ms %.3f %d\n", Median(scroll), rows);
    if (alternate) {
        PrintSpread("reference", referenced, rows);
        std::printf("ratio_open_over_reference %.3f %.3f %.3f\n", Median(ratios),
                    *std::min_element(ratios.begin(), ratios.end()), *std::max_element(ratios.begin(), ratios.end()));
    }
    std::printf("resident_least_percent %.1f %d\n", 100 * leastResident, rows);
    const long peakOpen = PeakKb();

    // The finding and the sorts, in one more window that opened the container.
    std::unique_ptr<quiver::TQuiverForm> shown = NewForm();
    quiver::TQuiverForm& form = *shown;
    form.OpenContainer(path);
    Settle();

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

    // The list's own peak, before a comparison opens a second container.
    const long peakListed = PeakKb();

    // With QUIVER_BENCH_COMPARE_WITH naming another container: Compare With... it, as
    // the menu runs it (a job of its own), then Only differences ticked and cleared.
    const QString other = qEnvironmentVariable("QUIVER_BENCH_COMPARE_WITH");
    if (!other.isEmpty()) {
        std::vector<double> compared, only;
        int differing = 0;
        for (int run = 0; run < runs; ++run) {
            form.StopComparing1Click();
            Settle();
            QElapsedTimer timer;
            timer.start();
            form.RunCommand([&] { form.CompareWith(other); });
            Settle();
            compared.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
            timer.restart();
            form.FindBar->OnlyDifferences->setChecked(true);
            Settle();
            only.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
            differing = form.LVDir->Count();
            form.FindBar->OnlyDifferences->setChecked(false);
            Settle();
        }
        std::printf("compare_ms %.2f %d\n", Median(compared), rows);
        std::printf("only_differences_ms %.2f %d\n", Median(only), differing);
        std::printf("peak_compare_kb %ld %d\n", PeakKb(), rows);
    }
    std::printf("peak_open_kb %ld %d\n", peakOpen, rows);
    std::printf("peak_kb %ld %d\n", peakListed, allRows);
    return 0;
}
