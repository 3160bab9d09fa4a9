// The commands that only read a container: info, list, cat, extract, check.

#include "cli/Cli.h"
#include "cli/Commands.h"
#include "cli/EntryFilter.h"
#include "containers/Cancel.h"
#include "containers/ContainerKinds.h"
#include "containers/Errors.h"
#include "containers/Extract.h"
#include "containers/Opener.h"
#include "containers/Paths.h"
#include "containers/SafePath.h"

#include <cstdio>
#include <filesystem>
#include <memory>

namespace quiver::cli {

namespace {

// Callers require one operand before asking from 1, since a start past the end would be an invalid
// range. With just the container given, the list is empty.
std::vector<std::string> OperandsFrom(const TArguments& args, std::size_t first)
{
    return {args.Operands().begin() + static_cast<std::ptrdiff_t>(first), args.Operands().end()};
}

// The size of a disk file, or of the entry a nested path names.
std::int64_t ContainerFileSize(const std::string& path)
{
    return OpenFileByPath(path)->Fsize();
}

const char* YesNo(bool value)
{
    return value ? "yes" : "no";
}

const char* TrueFalse(bool value)
{
    return value ? "true" : "false";
}

// The filter learns which masks matched from the calls to Matches, so this belongs after every
// entry has been offered to it.
void ReportUnmatched(const TCommandContext& context, const TEntryFilter& filter)
{
    for (const std::string& mask : filter.Unmatched())
        context.Report("No entry matches " + mask);
}

// Every entry that cannot be written is reported on standard error, and the others are
// still extracted.
class TExtractReport final : public TExtractHandler {
public:
    // shownDir is used for messages alone; the folder written to is passed to ExtractEntries
    // separately. The context is held by reference and must outlive the report.
    TExtractReport(const TCommandContext& context, std::string shownDir, bool overwrite)
        : FContext(context), FShownDir(std::move(shownDir)), FOverwrite(overwrite)
    {
    }

    bool AnyFailed() const { return FFailed; }
    std::size_t WrittenCount() const { return FWritten; }

    // Steps are counted as entries start, not as they are written, so the progress count can run
    // ahead of WrittenCount.
    void EntryStarting(std::size_t) override { FContext.Progress.Advance(); }
    // A file left in place counts as a failure: the run goes on, but the command ends with
    // esFailure.
    TExistingFileAnswer Existing(const TExtractTarget& target) override
    {
        if (FOverwrite)
            return efOverwrite;
        // Asked only for a file: --overwrite would not replace a link or a directory.
        Fail(PrintableName(JoinBelow(FShownDir, target.Components)) + " exists; not overwritten (use --overwrite)");
        return efSkip;
    }
    void Refused(std::size_t, const EQuiverError& error) override { Fail(error.what()); }
    bool Failed(const TExtractTarget&, const std::exception& error) override
    {
        Fail(DescribeError(error));
        return true;
    }
    void ChangedWhileRead(const EQuiverError& error) override { Fail(error.what()); }
    void Written(const TExtractTarget&) override { ++FWritten; }

private:
    // Message and flag are set together, so whatever is reported through here also shows in the
    // exit status.
    void Fail(const std::string& message)
    {
        FContext.Report(message);
        FFailed = true;
    }

    const TCommandContext& FContext;
    std::string FShownDir;
    bool FOverwrite;
    bool FFailed = false;
    std::size_t FWritten = 0;
};

}  // namespace

// Digits alone are accepted, so "-1", "+5" and "0x10" are usage errors while "007" gives 7. The
// limit of 18 digits keeps std::stoll from overflowing: the largest text accepted,
// 999999999999999999, is below 2^63.
std::size_t ParseIndex(const std::string& text, const char* option)
{
    if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string::npos)
        throw EUsageError(std::string(option) + " needs a number from 0 up, not '" + text + "'");
    return static_cast<std::size_t>(std::stoll(text));
}

int RunInfo(TCommandContext& context)
{
    context.Args.RequireOperands(1, 1);
    const std::string& path = context.Args.Operand(0);
    std::unique_ptr<TContainerFile> container = CreateContainer(path);
    context.NoteDamage(*container);
    const TContainerKindInfo* kind = FindContainerKind(GetContainerType(path));
    // Tells whether the kind has a Creator, not whether this file's permissions allow writing.
    bool writable = kind != nullptr && kind->Creator != nullptr;
    // Measured on the stored file or nested entry itself, not summed from the entries it holds.
    std::int64_t size = ContainerFileSize(path);
    auto entries = static_cast<std::int64_t>(container->Files().Count());
    auto dirs = static_cast<std::int64_t>(container->Dirs().Count());
    TOutput& out = context.Out;
    std::string kindName = kind != nullptr ? kind->Name : "";
    if (context.Args.Has("--json")) {
        // The kind's name is the one text value and goes through JsonString; the rest are bare
        // numbers and booleans. A kind that was not found gives an empty string.
        out << "{\"kind\": " << JsonString(kindName) << ", \"entries\": " << entries << ", \"dirs\": " << dirs
            << ", \"size\": " << size << ", \"writable\": " << TrueFalse(writable)
            << ", \"can_rename\": " << TrueFalse(container->CanRename())
            << ", \"has_dirs\": " << TrueFalse(container->HasDirs()) << "}\n";
    } else {
        out << "kind: " << kindName << "\nentries: " << entries << "\ndirs: " << dirs << "\nsize: " << size
            << "\nwritable: " << YesNo(writable) << "\ncan_rename: " << YesNo(container->CanRename())
            << "\nhas_dirs: " << YesNo(container->HasDirs()) << '\n';
    }
    return esSuccess;
}

// Streams one row per matching entry: tab-separated size and name, or with --json an array of
// objects. The command succeeds even when no entry matches.
int RunList(TCommandContext& context)
{
    context.Args.RequireOperands(1);
    TEntryFilter filter(OperandsFrom(context.Args, 1));
    bool json = context.Args.Has("--json");
    TOutput& out = context.Out;
    std::int64_t index = 0;
    // True until a row has been written. It picks "[" or a comma before a JSON row, and at the end
    // tells an empty array from one that needs closing.
    bool first = true;
    // Each entry is written as the directory is read: nothing is kept per entry.
    auto row = [&](std::string_view name, const TFileInfo& info) {
        if (filter.Matches(name)) {
            if (json) {
                out << (first ? "[\n" : ",\n") << "{\"index\": " << index << ", \"name\": " << JsonString(name)
                    << ", \"size\": " << info.Size << ", \"offset\": " << info.Offset << '}';
            } else {
                (out << info.Size << '\t').PutPlainName(name) << '\n';
            }
            first = false;
        }
        // Counted for entries the masks leave out as well, so index is the place in the whole
        // container: if only the third entry matches, its row says 2.
        ++index;
    };
    // The entries before any damage are listed, and the container read tells the damage.
    context.NoteDamage(*VisitContainerEntries(context.Args.Operand(0), row));
    // With no rows the bracket was never opened, so both are written here: "[]".
    if (json)
        out << (first ? "[]\n" : "\n]\n");
    return esSuccess;
}

// Takes the entry in one of three ways: by --index, by a second operand holding its name, or by a
// single nested path. Each way leaves an open entry for the one copy at the end.
int RunCat(TCommandContext& context)
{
    const TArguments& args = context.Args;
    // Declared before the entry, so it is destroyed after it and the container stays alive while
    // the entry is read.
    std::unique_ptr<TContainerFile> container;
    std::unique_ptr<TFile> entry;
    if (const std::string* index = args.Value("--index")) {
        args.RequireOperands(1, 1);
        std::size_t position = ParseIndex(*index);
        container = CreateContainer(args.Operand(0));
        context.NoteDamage(*container);
        std::size_t count = container->Files().Count();
        // Checked before Info is asked for the record. Positions start at 0, so in a container of
        // 5 entries 4 is the last one accepted.
        if (position >= count)
            throw EQuiverError("There is no entry " + std::to_string(position) + ": " + args.Operand(0) + " holds " +
                               std::to_string(count) + " entries");
        entry = container->OpenFilebyFI(container->Files().Info(position));
    } else if (args.Operands().size() == 2) {
        container = CreateContainer(args.Operand(0));
        context.NoteDamage(*container);
        entry = container->OpenFile(args.Operand(1));
    } else {
        // Two operands were handled above, so what passes this check is a single path.
        args.RequireOperands(1, 2);
        if (!IsNestedPath(args.Operand(0)))
            throw EUsageError("give the entry's NAME, --index N, or a 'CONTAINER>NAME' path");
        entry = OpenFileByPath(args.Operand(0));
    }
    // The copy writes straight to the FILE beneath Out. Flushing first keeps text still held in
    // Out ahead of the entry's bytes.
    context.Out.Flush();
    TStandardOutputFile out(context.Out.File());
    CopyFileData(*entry, out, entry->Fsize());
    return esSuccess;
}

// Chooses the folder to extract into: an existing one from -C, the current one by default, or with
// --here a new one beside the container. The result pairs the path to write to with the path to
// show in messages, which is empty when no directory was named.
TTargetFolder TargetFolder(const TCommandContext& context, const std::string& container)
{
    const std::string* given = context.Args.Value("--directory");
    if (!context.Args.Has("--here")) {
        const std::string dir = given != nullptr ? *given : ".";
        if (!DirectoryExists(dir))
            throw EQuiverError("The directory " + dir + " does not exist");
        return {dir, given != nullptr ? dir : ""};
    }
    if (given != nullptr)
        throw EUsageError("give --here or -C DIR, not both");
    namespace fs = std::filesystem;
    // The container's own file: a nested path names the container it lies in.
    const std::size_t nested = container.find('>');
    const fs::path file(nested == std::string::npos ? container : container.substr(0, nested));
    const std::string stem = fs::path(PathName(container)).stem().string();
    const fs::path beside = file.parent_path();
    // create_directory fails on a name that exists, so a folder is never shared.
    for (std::size_t number = 0; number < 10000; ++number) {
        const fs::path folder = beside / (number == 0 ? stem : stem + "~" + std::to_string(number));
        std::error_code error;
        // A directory that exists already gives false without an error, and the next number is
        // tried. A real error, such as a missing permission, would meet every number alike, so it
        // ends the search at once.
        if (fs::create_directory(folder, error))
            return {folder.string(), folder.string()};
        if (error)
            throw EQuiverError("The folder " + folder.string() + " could not be made: " + error.message());
    }
    throw EQuiverError("Every folder name for " + stem + " beside " + file.string() + " is taken");
}

// Extracts the entries the masks select and goes on past single failures. The exit status is
// esFailure if an entry failed or was skipped because its file existed, or if a mask matched
// nothing.
int RunExtract(TCommandContext& context)
{
    const TArguments& args = context.Args;
    args.RequireOperands(1);
    std::unique_ptr<TContainerFile> container = CreateContainer(args.Operand(0));
    context.NoteDamage(*container);
    // Chosen after the container has opened, because --here creates the folder: a file that cannot
    // be opened leaves no empty folder behind.
    const TTargetFolder target = TargetFolder(context, args.Operand(0));
    const std::string& dir = target.Path;

    const TFileList& files = container->Files();
    TEntryFilter filter(OperandsFrom(args, 1));
    // Collected before extraction starts, which gives the progress line its total and shows the
    // filter every entry before Unmatched is asked.
    std::vector<std::size_t> selected;
    for (std::size_t i = 0; i < files.Count(); ++i)
        if (filter.Matches(files.Name(i)))
            selected.push_back(i);

    // The path as the user gave it: no "./" when no directory was named.
    TExtractReport report(context, target.Shown, args.Has("--overwrite"));
    context.Progress.Begin("Extracting files...", static_cast<std::int64_t>(selected.size()));
    try {
        ExtractEntries(*container, selected, dir, TExtractLayout(*container, epFullPath), report);
    } catch (const ECancelled&) {
        // A stop keeps the entries already written, so their number is told. The exception is
        // passed on so the caller sees a cancelled run instead of an ordinary exit status.
        context.Report("Stopped: " + std::to_string(report.WrittenCount()) + " of " + std::to_string(selected.size()) +
                       " entries were written");
        throw;
    }
    // Takes the progress line away before the unmatched masks are reported.
    context.Progress.End();
    bool failed = report.AnyFailed();
    if (!filter.Unmatched().empty()) {
        ReportUnmatched(context, filter);
        failed = true;
    }
    return failed ? esFailure : esSuccess;
}

// Gathers every problem before printing, so one bad entry does not hide the next. A container that
// cannot be opened is itself a problem, and the checks of its entries are then skipped.
int RunCheck(TCommandContext& context)
{
    context.Args.RequireOperands(1, 1);
    const std::string& path = context.Args.Operand(0);
    // A missing file or one of no known kind cannot be checked at all: that is a failure,
    // reported like any other, not a list of problems.
    ContainerKind kind = GetContainerType(path);
    // Called for the error it throws, and outside the try below so that the error leaves the
    // command.
    if (kind == ckNotFound || kind == ckNone)
        CreateContainer(path);
    std::int64_t fileSize = ContainerFileSize(path);

    std::vector<std::string> problems;
    std::unique_ptr<TContainerFile> container;
    try {
        container = CreateContainer(path);
    } catch (const std::exception& error) {
        problems.push_back(DescribeError(error));
    }
    // Reported here as one of the problems, on standard output, rather than noted.
    if (container && !container->Damage().empty())
        problems.push_back(DamagedText(container->Path(), container->Damage()));
    if (container) {
        const TFileList& files = container->Files();
        for (std::size_t i = 0; i < files.Count(); ++i) {
            std::string_view name = files.Name(i);
            const TFileInfo& info = *files.Info(i);
            std::string label = "entry " + std::to_string(i) + " \"" + PrintableName(name) + "\": ";
            // Negative values are ruled out first, so the subtraction in the next test cannot
            // overflow, as adding offset and size could. In a 100-byte file, offset 90 with size
            // 10 fits and size 11 is reported; an empty entry at offset 100 fits too.
            if (info.Offset < 0 || info.Size < 0)
                problems.push_back(label + "negative offset " + std::to_string(info.Offset) + " or size " +
                                   std::to_string(info.Size));
            else if (info.Offset > fileSize || info.Size > fileSize - info.Offset)
                problems.push_back(label + std::to_string(info.Size) + " bytes at offset " +
                                   std::to_string(info.Offset) + " run past the end of the " +
                                   std::to_string(fileSize) + "-byte file");
            // The same verdict on every platform: only what is unsafe everywhere.
            std::string reason = UnsafeEntryNameReason(name, container->HasDirs(), TPathRules::Posix);
            if (!reason.empty())
                problems.push_back(label + reason);
            else if (PlainName(name) != name)
                problems.push_back(label + "the name holds control characters");
        }
    }
    for (const std::string& problem : problems)
        context.Out << problem << '\n';
    if (problems.empty())
        context.Out << "no problems found\n";
    else
        context.Out << static_cast<std::int64_t>(problems.size())
                    << (problems.size() == 1 ? " problem found\n" : " problems found\n");
    return problems.empty() ? esSuccess : esFailure;
}

}  // namespace quiver::cli
