// quiver-cli export: pictures to PNG and sounds to WAV, written like extract writes.

#include "cli/Cli.h"
#include "cli/Commands.h"
#include "cli/EditSupport.h"
#include "cli/EntryFilter.h"
#include "containers/Errors.h"
#include "containers/Extract.h"
#include "containers/Opener.h"
#include "containers/Paths.h"
#include "containers/SafePath.h"
#include "convert/ExportFiles.h"
#include "decoders/Decode.h"
#include "decoders/EntryBytes.h"
#include "decoders/PaletteLookup.h"
#include "decoders/Preview.h"
#include "decoders/Sounds.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <optional>
#include <vector>

namespace quiver::cli {

namespace {

// Converts each entry as its file is written, and reports on standard error what could
// not be converted or written; --json lists what became of every entry.
class TExportReport final : public TExtractHandler {
public:
    // The container, types and converter are held by reference and must outlive the report.
    // FNotConverted gets one flag per entry of the whole container, because it is indexed by
    // directory position and not by place among the matched entries.
    TExportReport(const TCommandContext& context, TContainerFile& container, const std::vector<TEntryType>& types,
                  const TExportConverter& converter, std::string shownDir, bool overwrite, bool json)
        : FContext(context), FContainer(container), FTypes(types), FConverter(converter),
          FShownDir(std::move(shownDir)), FOverwrite(overwrite), FJson(json),
          FNotConverted(container.Files().Count(), false)
    {
    }

    bool AnyFailed() const { return FFailed; }
    // Whether an earlier frame of the entry could not be converted, so that its others
    // are neither tried nor reported again.
    bool NotConverted(std::size_t position) const { return FNotConverted[position]; }

    void EntryStarting(std::size_t) override { FContext.Progress.Advance(); }
    TExistingFileAnswer Existing(const TExtractTarget& target) override
    {
        if (FOverwrite)
            return efOverwrite;
        Fail(target.Position, JoinBelow(FShownDir, target.Components) + " exists; not overwritten (use --overwrite)");
        return efSkip;
    }
    void Refused(std::size_t position, const EQuiverError& error) override { Fail(position, error.what()); }
    bool Failed(const TExtractTarget& target, const std::exception& error) override
    {
        // A placeholder goes through Note, not Fail: it is reported and recorded, but it neither
        // sets FFailed nor marks the entry as not converted. By itself it leaves the exit status a
        // success.
        if (dynamic_cast<const EPlaceholder*>(&error) != nullptr) {
            Note(target.Position, error.what());
            return true;
        }
        Fail(target.Position, DescribeError(error));
        // Set during the run and read back through NotConverted, which is how the remaining frames
        // of this entry come to be skipped.
        FNotConverted[target.Position] = true;
        return true;
    }
    // This error belongs to no single entry, so npos is passed: Note then reports it but writes no
    // JSON record, which would need a valid position to index FTypes.
    void ChangedWhileRead(const EQuiverError& error) override { Fail(TFileList::npos, error.what()); }

    void WriteData(TFile& /*entry*/, TFile& file, const TExtractTarget& target) override
    {
        TPaletteUse used;
        // The whole result is built in memory before the first byte is written, so a conversion
        // that throws has put nothing into file here.
        const std::vector<std::uint8_t> bytes = FConverter.Convert(target.Position, used);
        if (used.Grey())
            WarnGrey(used);
        file.Fwrite(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    }

    void Written(const TExtractTarget& target) override
    {
        // One record for each file written, so an entry exported as several frames appears several
        // times with the same index.
        if (FJson)
            Record(target.Position, JsonString(JoinBelow(FShownDir, target.Components)), "null");
    }

    // An entry that was selected but is no picture or sound.
    void NotConvertible(std::size_t position)
    {
        Fail(position, PrintableName(FContainer.Files().Name(position)) + ": not converted: no picture or sound (" +
                           EntryTypeDescription(FTypes[position]) + ")");
    }

    void Finish()
    {
        // FFirst still being true means Record never ran and never wrote the opening bracket, so
        // the empty array is written whole. Otherwise only the closing bracket is missing.
        if (FJson)
            FContext.Out << (FFirst ? "[]\n" : "\n]\n");
    }

private:
    // A picture in grey levels is still written, and the export still succeeds; why it
    // lacks its colours is said once for all the pictures of one palette.
    void WarnGrey(const TPaletteUse& used)
    {
        // The palette's name is the key, with the empty name standing for a container without a
        // palette. Ten grey pictures that share one damaged palette thus give one message.
        if (std::find(FGreyPalettes.begin(), FGreyPalettes.end(), used.Name) != FGreyPalettes.end())
            return;
        FGreyPalettes.push_back(used.Name);
        if (used.Name.empty())
            FContext.Report(PrintableName(FContainer.Path()) +
                            " holds no palette; its pictures are in grey levels (--palette names one)");
        else
            FContext.Report(PrintableName(used.Name) + ": " + used.Reason +
                            "; the pictures that take their colours from it are in grey levels (--palette names "
                            "another)");
    }

    void Fail(std::size_t position, const std::string& message)
    {
        // Every message that must make the command fail comes through here; Note alone leaves
        // FFailed as it is.
        Note(position, message);
        FFailed = true;
    }

    // Reported, without failing the export.
    void Note(std::size_t position, const std::string& message)
    {
        FContext.Report(message);
        if (FJson && position != TFileList::npos)
            Record(position, "null", JsonString(message));
    }

    void Record(std::size_t position, const std::string& file, const std::string& error)
    {
        // file and error are inserted as they stand, so callers pass finished JSON: either the
        // word null or the result of JsonString. The format comes from the entry's type, so an
        // entry whose conversion failed still shows "png" or "wav" beside its error.
        const TConversion conversion = ConversionOf(FTypes[position]);
        FContext.Out << (FFirst ? "[\n" : ",\n") << "{\"index\": " << static_cast<std::int64_t>(position)
                     << ", \"name\": " << JsonString(FContainer.Files().Name(position))
                     << ", \"type\": " << JsonString(EntryTypeDescription(FTypes[position])) << ", \"format\": "
                     << (conversion == cvNone  ? "null"
                         : conversion == cvPng ? "\"png\""
                                               : "\"wav\"")
                     << ", \"file\": " << file << ", \"error\": " << error << '}';
        // From here on records are preceded by a comma, and Finish knows that the array is open.
        FFirst = false;
    }

    const TCommandContext& FContext;
    TContainerFile& FContainer;
    const std::vector<TEntryType>& FTypes;
    const TExportConverter& FConverter;
    std::string FShownDir;
    bool FOverwrite;
    bool FJson;
    bool FFailed = false;
    bool FFirst = true;
    std::vector<bool> FNotConverted;
    // The palettes already said to be missing or damaged; "" for none at all.
    std::vector<std::string> FGreyPalettes;
};

}  // namespace

// Checks the options and picks the entries first, then plans the files and converts them one by
// one through the report. Everything refused by a usage error is refused before ExportEntries
// writes anything. The result is a failure if the report recorded one or if a mask matched
// nothing, even when other entries were exported.
int RunExport(TCommandContext& context)
{
    const TArguments& args = context.Args;
    args.RequireOperands(1);
    std::unique_ptr<TContainerFile> container = CreateContainer(args.Operand(0));
    context.NoteDamage(*container);
    const TTargetFolder target = TargetFolder(context, args.Operand(0));
    const std::string& dir = target.Path;
    TConversion only = cvNone;
    if (const std::string* format = args.Value("--format")) {
        if (*format == "png")
            only = cvPng;
        else if (*format == "wav")
            only = cvWav;
        else
            throw EUsageError("--format takes png or wav, not '" + *format + "'");
    }
    // Declared out here because the converter is given a pointer to it, which must stay valid
    // until the export is done.
    std::optional<TChosenPalette> palette;
    if (const std::string* name = args.Value("--palette"))
        palette = ChosenPalette(*container, *name);

    const TFileList& files = container->Files();
    const std::vector<TEntryType> types = ExportTypes(*container);
    // Operand 0 is the container; whatever follows it is a mask.
    std::vector<std::string> masks(args.Operands().begin() + 1, args.Operands().end());
    const bool all = masks.empty();
    TEntryFilter filter(masks);
    std::vector<std::size_t> matched;
    std::vector<std::size_t> unconvertible;
    for (std::size_t i = 0; i < files.Count(); ++i) {
        if (!filter.Matches(files.Name(i)))
            continue;
        matched.push_back(i);
        // Entries that are no picture or sound are complained about only when a mask selected
        // them. Exporting a whole container passes over them silently and can still succeed.
        if (!all && ConversionOf(types[i]) == cvNone)
            unconvertible.push_back(i);
    }

    const bool json = args.Has("--json");
    TExportConverter converter(*container, types, palette ? &*palette : nullptr);
    TExportReport report(context, *container, types, converter, target.Shown, args.Has("--overwrite"), json);
    // These records are written before the export starts, so the JSON array need not be in index
    // order: with entry 5 unconvertible and entry 2 a picture, 5 comes first.
    for (std::size_t position : unconvertible)
        report.NotConvertible(position);
    const TExportPlan plan = PlanExport(*container, types, matched, only);
    context.Progress.Begin("Exporting files...", plan.FileCount);
    // The lambda asks the report anew at each call, since failures are added while the export
    // runs.
    ExportEntries(*container, types, plan, dir, epFullPath, {}, converter, report,
                  [&](std::size_t position) { return report.NotConverted(position); });
    context.Progress.End();
    // Must follow the export, as a record written after this would land behind the closing
    // bracket.
    report.Finish();
    bool failed = report.AnyFailed();
    // Asked only now, after the loop above has tried every entry name; earlier, masks would still
    // count as unmatched.
    for (const std::string& mask : filter.Unmatched()) {
        context.Report("No entry matches " + mask);
        failed = true;
    }
    return failed ? esFailure : esSuccess;
}

}  // namespace quiver::cli
