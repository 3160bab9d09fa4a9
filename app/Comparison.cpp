/*
 * Compares the shown container with another container or folder and words the outcome for the
 * window. CompareShownWith reads both sides afresh inside a job, gives the entries of the shown
 * container a mark by position and collects the names found only in the other. Once the job is
 * over it counts the marks, and SummaryText and RemovedText build their texts from those counts
 * and names.
 */
#include "Comparison.h"

#include "CommandRunner.h"
#include "DiskNames.h"
#include "Job.h"
#include "NameCodec.h"
#include "containers/Compare.h"
#include "containers/Container.h"
#include "containers/Errors.h"
#include "containers/Paths.h"

#include <QFileInfo>
#include <QLocale>

namespace quiver {

namespace {

// A tooltip of a million names would take the screen and the time of the user.
constexpr std::size_t RemovedShown = 40;

}  // namespace

QString TWindowComparison::SummaryText() const
{
    const QLocale locale;
    QStringList parts;
    const std::pair<std::size_t, const char*> counts[] = {
        {Changed, "changed"}, {Moved, "moved"}, {Added, "added"}, {Removed.size(), "removed"}, {Same, "same"}};
    // Kinds with a count of zero are left out: 3 changed, 0 moved and 120 same reads 3 changed,
    // 120 same.
    for (const auto& [count, word] : counts)
        if (count != 0)
            parts << locale.toString(static_cast<qulonglong>(count)) + QLatin1Char(' ') + QLatin1String(word);
    // A path that ends in a separator has no file name, so the path itself is shown.
    const QString name = QFileInfo(Other).fileName().isEmpty() ? Other : QFileInfo(Other).fileName();
    return QStringLiteral("Compared with ") + name + QStringLiteral(": ") +
           (Equal() ? QStringLiteral("no differences") : parts.join(QStringLiteral(", ")));
}

QString TWindowComparison::RemovedText() const
{
    if (Removed.empty())
        return {};
    QStringList lines;
    lines << QStringLiteral("Only in ") + QFileInfo(Other).fileName() + QLatin1Char(':');
    for (std::size_t i = 0; i < Removed.size() && i < RemovedShown; ++i)
        lines << DecodeName(Removed[i]);
    // With 43 removed entries the loop stops after 40 names and this line says and 3 more.
    if (Removed.size() > RemovedShown)
        lines << QStringLiteral("and %1 more")
                     .arg(QLocale().toString(static_cast<qulonglong>(Removed.size() - RemovedShown)));
    return lines.join(QLatin1Char('\n'));
}

TWindowComparison CompareShownWith(TCommandRunner& runner, const TContainerFile& shown, const QString& other)
{
    TWindowComparison comparison;
    comparison.Other = other;
    TJob job(QStringLiteral("Comparing..."));
    const std::string path = shown.Path();
    const std::size_t count = shown.Files().Count();
    runner.RunJob(job, TCommandRunner::jaReads, [&] {
        const std::string otherPath = DiskPath(other);
        const bool otherIsFolder = DirectoryExists(otherPath);
        // A side of its own, so the job reads nothing the window's lists point into;
        // named as extracted against a folder, so a container equals its extraction.
        std::unique_ptr<TCompareSide> a = ContainerSide(path, otherIsFolder);
        std::unique_ptr<TCompareSide> b = CompareSide(otherPath, false);
        // Marks are looked up by the entry's place in the shown container, so a fresh read with
        // another number of entries could not be matched to them.
        if (a->Count() != count)
            throw EQuiverError(path + " changed since it was read. File has be changed! reload.");
        TCompareOptions options;
        options.Progress = [&job](std::size_t done, std::size_t total) {
            job.EntriesTotal = static_cast<std::int64_t>(total);
            job.EntriesDone = static_cast<std::int64_t>(done);
        };
        const std::vector<TDifference> differences = CompareSides(*a, *b, options);
        // Entries the comparison does not mention are the same, so differences only overwrite this
        // start.
        comparison.Marks.assign(count, cmSame);
        for (const TDifference& difference : differences) {
            switch (difference.Kind) {
            case dkOnlyInA: comparison.Marks[difference.IndexA] = cmAdded; break;
            case dkChanged: comparison.Marks[difference.IndexA] = cmChanged; break;
            // A change says more than a new place.
            case dkMoved:
                // With the change case overwriting unconditionally, an entry both moved and
                // changed ends as changed, whichever comes first.
                if (comparison.Marks[difference.IndexA] == cmSame)
                    comparison.Marks[difference.IndexA] = cmMoved;
                break;
            case dkOnlyInB: comparison.Removed.emplace_back(b->Name(difference.IndexB)); break;
            }
        }
    });
    // Entries only the other holds have no mark; SummaryText takes their number from Removed.
    for (TCompareMark mark : comparison.Marks)
        switch (mark) {
        case cmSame: ++comparison.Same; break;
        case cmChanged: ++comparison.Changed; break;
        case cmMoved: ++comparison.Moved; break;
        case cmAdded: ++comparison.Added; break;
        default: break;
        }
    return comparison;
}

}  // namespace quiver
