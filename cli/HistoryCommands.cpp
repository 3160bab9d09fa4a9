// The commands of a container's history: history, undo, redo, restore. The versions and
// how one is put back are the core's; these only show them and pick one.

#include "cli/Cli.h"
#include "cli/Commands.h"
#include "containers/Errors.h"
#include "containers/History.h"
#include "containers/Opener.h"

#include <ctime>

namespace quiver::cli {

namespace {

// Gives UTC in ISO form for JSON and local time for the listing. Both forms are at most 20
// characters for a four-digit year, so they fit the buffer with its terminator.
std::string TimeText(std::int64_t seconds, bool utc)
{
    std::time_t time = static_cast<std::time_t>(seconds);
    std::tm parts{};
#ifdef _WIN32
    utc ? gmtime_s(&parts, &time) : localtime_s(&parts, &time);
#else
    utc ? gmtime_r(&time, &parts) : localtime_r(&time, &parts);
#endif
    char text[32];
    std::strftime(text, sizeof text, utc ? "%Y-%m-%dT%H:%M:%SZ" : "%Y-%m-%d %H:%M:%S", &parts);
    return text;
}

// A history belongs to a file on disk: a container inside another one has none.
const std::string& ContainerOnDisk(const TCommandContext& context)
{
    const std::string& path = context.Args.Operand(0);
    if (IsNestedPath(path))
        throw EQuiverError(path + " is stored inside another container, which keeps no history of it");
    return path;
}

// Walks the entries from last to first in both forms. In the listing the summary goes through
// PlainName, so a tab or line break inside it cannot split the line into extra fields or rows; in
// JSON the same bytes are escaped instead.
void PrintEntries(TCommandContext& context, const std::vector<THistoryEntry>& entries)
{
    TOutput& out = context.Out;
    if (!context.Args.Has("--json")) {
        for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry)
            out << static_cast<std::int64_t>(entry->Number) << '\t' << TimeText(entry->Time, false) << '\t'
                << entry->Size << '\t' << PlainName(entry->Summary) << '\n';
        return;
    }
    out << '[';
    bool first = true;
    for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
        out << (first ? "\n" : ",\n") << "{\"number\": " << static_cast<std::int64_t>(entry->Number)
            << ", \"time\": " << JsonString(TimeText(entry->Time, true))
            << ", \"command\": " << JsonString(entry->Command) << ", \"summary\": " << JsonString(entry->Summary)
            << ", \"title\": " << JsonString(entry->Title) << ", \"size\": " << entry->Size
            << ", \"kind\": " << (entry->Kind == TVersionKind::Whole ? "\"whole\"" : "\"records\"")
            << ", \"takes_back\": ";
        // A zero in TakesBack means that the version takes none back, and JSON shows this as null.
        if (entry->TakesBack != 0)
            out << static_cast<std::int64_t>(entry->TakesBack);
        else
            out << "null";
        out << '}';
        first = false;
    }
    // With no entries only the bracket has been written, so this completes "[]"; otherwise the
    // closing bracket goes on its own line.
    out << (first ? "]\n" : "\n]\n");
}

// Shared by undo, redo and restore. Undo and redo pass 0 as number, because only a restore names
// its version. The message is printed after RestoreVersion has returned, so a throw from it leaves
// no claim of success on the output.
int Restore(TCommandContext& context, TRestoreRequest request, std::uint64_t number)
{
    THistoryEntry restored = RestoreVersion(ContainerOnDisk(context), request, number, context.Args.Has("--force"));
    switch (request) {
    case TRestoreRequest::Undo: context.Out << "undone: " << PlainName(restored.Summary) << '\n'; break;
    case TRestoreRequest::Redo: {
        // The history is read again after the restore, to look up the version that TakesBack names
        // and show its summary. If it is not among the entries, the summary of the restored
        // version is shown instead.
        std::vector<THistoryEntry> entries = THistory(context.Args.Operand(0)).Entries();
        const THistoryEntry* given = THistory::Find(entries, restored.TakesBack);
        context.Out << "redone: " << PlainName(given != nullptr ? given->Summary : restored.Summary) << '\n';
        break;
    }
    case TRestoreRequest::Restore:
        context.Out << "restored version " << static_cast<std::int64_t>(restored.Number) << '\n';
        break;
    }
    return esSuccess;
}

}  // namespace

int RunHistory(TCommandContext& context)
{
    context.Args.RequireOperands(1, 1);
    THistory history(ContainerOnDisk(context));
    if (context.Args.Has("--clear")) {
        // Checked before Clear, so that contradictory options leave the history untouched.
        if (context.Args.Has("--json"))
            throw EUsageError("give --clear or --json, not both");
        history.Clear();
        return esSuccess;
    }
    PrintEntries(context, history.Entries());
    return esSuccess;
}

int RunUndo(TCommandContext& context)
{
    context.Args.RequireOperands(1, 1);
    // Undo takes the container and nothing else; a version number as a second operand is refused
    // by the line above.
    return Restore(context, TRestoreRequest::Undo, 0);
}

int RunRedo(TCommandContext& context)
{
    context.Args.RequireOperands(1, 1);
    return Restore(context, TRestoreRequest::Redo, 0);
}

int RunRestore(TCommandContext& context)
{
    context.Args.RequireOperands(2, 2);
    std::size_t number = ParseIndex(context.Args.Operand(1), "version number");
    // Zero is refused here because undo and redo use it for "no number given".
    if (number == 0)
        throw EUsageError("versions are numbered from 1");
    return Restore(context, TRestoreRequest::Restore, number);
}

}  // namespace quiver::cli
