// Times the window opening a container until its list is filled, and scrolling that
// list, in process under whatever Qt platform is set (the suite uses offscreen).
//
//   quiver-bench-window CONTAINER [RUNS]
// Prints one line per measurement: name, median milliseconds, list rows.

#include "ListView.h"
#include "Quiver.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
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
        if (rows == 0) {
            std::fprintf(stderr, "quiver-bench-window: the list of %s stayed empty\n", argv[1]);
            return 1;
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
    return 0;
}
