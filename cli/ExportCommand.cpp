// quiver-cli export: pictures to PNG and sounds to WAV, written like extract writes.

#include "cli/Cli.h"
#include "cli/Commands.h"
#include "cli/EditSupport.h"
#include "cli/EntryFilter.h"
#include "cli/Png.h"
#include "containers/Errors.h"
#include "containers/Extract.h"
#include "containers/Opener.h"
#include "containers/Paths.h"
#include "containers/SafePath.h"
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

const char* ExtensionFor(TConversion conversion)
{
    return conversion == cvPng ? ".png" : ".wav";
}

// The lumps that stand in for a sound or picture a WAD leaves out (freedoom has a few):
// 4 zero bytes, too few for any of the formats.
constexpr std::size_t PlaceholderSize = 4;

bool IsPlaceholder(const TEntryBytes& data)
{
    const TBytes bytes = data.View();
    return data.FullSize == static_cast<std::int64_t>(PlaceholderSize) && bytes.size() == PlaceholderSize &&
           std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t byte) { return byte == 0; });
}

// A placeholder selected for conversion: reported as a note, no failure of the export.
class EPlaceholder : public EQuiverError {
public:
    explicit EPlaceholder(const std::string& message) : EQuiverError(message) {}
};

// Converts each entry as its file is written, and reports on standard error what could
// not be converted or written; --json lists what became of every entry.
class TExportReport final : public TExtractHandler {
public:
    TExportReport(const TCommandContext& context, TContainerFile& container, const std::vector<TEntryType>& types,
                  const std::optional<TChosenPalette>& palette, std::string shownDir, bool overwrite, bool json)
        : FContext(context), FContainer(container), FTypes(types), FPalettes(container.Files(), types),
          FPalette(palette), FShownDir(std::move(shownDir)), FOverwrite(overwrite), FJson(json),
          FNotConverted(container.Files().Count(), false)
    {
    }

    bool AnyFailed() const { return FFailed; }
    // Which frame of each picture the files written next hold.
    void WriteFrame(std::size_t frame) { FFrame = frame; }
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
        if (dynamic_cast<const EPlaceholder*>(&error) != nullptr) {
            Note(target.Position, error.what());
            return true;
        }
        Fail(target.Position, DescribeError(error));
        FNotConverted[target.Position] = true;
        return true;
    }
    void ChangedWhileRead(const EQuiverError& error) override { Fail(TFileList::npos, error.what()); }

    void WriteData(TFile& /*entry*/, TFile& file, const TExtractTarget& target) override
    {
        const TEntryType type = FTypes[target.Position];
        TPreviewSource source = ReadPreviewSource(FContainer, FTypes, FPalettes, target.Position, DefaultDecodeBytes);
        std::string name = PrintableName(source.Name);
        if (IsPlaceholder(source.Data))
            throw EPlaceholder(name + ": not converted: a " + std::to_string(PlaceholderSize) +
                               "-byte placeholder (a note, not a failure)");
        if (source.Data.CutShort())
            throw EQuiverError(name + ": too large to convert (" + ShortSize(source.Data.FullSize) + ")");
        std::vector<std::uint8_t> bytes;
        TPaletteUse used;
        try {
            if (type == etPng)
                bytes = std::move(source.Data.Bytes);
            else if (ConversionOf(type) == cvPng)
                bytes = EncodePng(Frame(DecodeSourceFrames(source, FPalette ? &*FPalette : nullptr, &used)));
            else
                bytes = EncodeWav(DecodeSound(type, source.Data.View()));
        } catch (const EDecodeError& error) {
            throw EQuiverError(name + ": not converted: " + error.what());
        }
        if (used.Grey())
            WarnGrey(used);
        file.Fwrite(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    }

    void Written(const TExtractTarget& target) override
    {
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
        if (FJson)
            FContext.Out << (FFirst ? "[]\n" : "\n]\n");
    }

private:
    const TImage& Frame(const std::vector<TImage>& frames) const
    {
        if (FFrame >= frames.size())
            throw EDecodeError("frame " + std::to_string(FFrame) + " is missing: the entry holds " +
                               std::to_string(frames.size()));
        return frames[FFrame];
    }

    // A picture in grey levels is still written, and the export still succeeds; why it
    // lacks its colours is said once for all the pictures of one palette.
    void WarnGrey(const TPaletteUse& used)
    {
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
        const TConversion conversion = ConversionOf(FTypes[position]);
        FContext.Out << (FFirst ? "[\n" : ",\n") << "{\"index\": " << static_cast<std::int64_t>(position)
                     << ", \"name\": " << JsonString(FContainer.Files().Name(position))
                     << ", \"type\": " << JsonString(EntryTypeDescription(FTypes[position])) << ", \"format\": "
                     << (conversion == cvNone  ? "null"
                         : conversion == cvPng ? "\"png\""
                                               : "\"wav\"")
                     << ", \"file\": " << file << ", \"error\": " << error << '}';
        FFirst = false;
    }

    const TCommandContext& FContext;
    TContainerFile& FContainer;
    const std::vector<TEntryType>& FTypes;
    TPaletteIndex FPalettes;
    const std::optional<TChosenPalette>& FPalette;
    std::string FShownDir;
    bool FOverwrite;
    bool FJson;
    bool FFailed = false;
    bool FFirst = true;
    std::size_t FFrame = 0;
    std::vector<bool> FNotConverted;
    // The palettes already said to be missing or damaged; "" for none at all.
    std::vector<std::string> FGreyPalettes;
};

}  // namespace

TChosenPalette ChosenPalette(TContainerFile& container, const std::string& name)
{
    const std::size_t index = container.Files().IndexOf(name);
    TEntryBytes bytes;
    if (index != TFileList::npos) {
        bytes = ReadEntryBytes(container, container.Files().Info(index));
    } else {
        std::unique_ptr<TFile> file = OpenFileByPath(name);
        bytes = ReadEntryBytes(*file);
    }
    try {
        return {DecodePaletteFile(name, bytes.View()), name};
    } catch (const EDecodeError& error) {
        throw EQuiverError(name + ": " + error.what());
    }
}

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
    std::optional<TChosenPalette> palette;
    if (const std::string* name = args.Value("--palette"))
        palette = ChosenPalette(*container, *name);

    const TFileList& files = container->Files();
    std::vector<TEntryType> types = ClassifyEntries(files, container->Kind());
    if (container->Kind() == ckWAD)
        FindUnmarkedDoomPictures(*container, types);
    std::vector<std::string> masks(args.Operands().begin() + 1, args.Operands().end());
    const bool all = masks.empty();
    TEntryFilter filter(masks);
    std::vector<std::size_t> selected;
    std::vector<std::size_t> unconvertible;
    for (std::size_t i = 0; i < files.Count(); ++i) {
        if (!filter.Matches(files.Name(i)))
            continue;
        const TConversion conversion = ConversionOf(types[i]);
        if (conversion != cvNone && (only == cvNone || conversion == only))
            selected.push_back(i);
        else if (!all && (only == cvNone || conversion == cvNone))
            unconvertible.push_back(i);
    }

    const bool json = args.Has("--json");
    TExportReport report(context, *container, types, palette, target.Shown, args.Has("--overwrite"), json);
    for (std::size_t position : unconvertible)
        report.NotConvertible(position);
    // A picture of several frames (a multiple BM, a MAT of several cels) becomes one file
    // for each, NAME.0.png, NAME.1.png, ...: one extraction for each frame, of the
    // pictures that have it.
    std::vector<std::size_t> frames(files.Count(), 1);
    std::size_t mostFrames = 1;
    std::int64_t fileCount = 0;
    for (std::size_t position : selected) {
        if (types[position] == etDfBm || types[position] == etJkMat) {
            const TFileInfo* info = files.Info(position);
            const TEntryBytes header = ReadEntryBytes(*container, info, PictureHeaderBytes);
            frames[position] = PictureFrameCount(types[position], header.View(), info->Size);
            mostFrames = std::max(mostFrames, frames[position]);
        }
        fileCount += static_cast<std::int64_t>(frames[position]);
    }
    context.Progress.Begin("Exporting files...", fileCount);
    for (std::size_t frame = 0; frame < mostFrames; ++frame) {
        std::vector<std::size_t> positions;
        std::copy_if(selected.begin(), selected.end(), std::back_inserter(positions),
                     [&](std::size_t position) { return frames[position] > frame && !report.NotConverted(position); });
        TExtractLayout layout(*container, epFullPath, {}, [&, frame](std::size_t position) {
            const char* extension = ExtensionFor(ConversionOf(types[position]));
            return frames[position] > 1 ? "." + std::to_string(frame) + extension : std::string(extension);
        });
        report.WriteFrame(frame);
        ExtractEntries(*container, positions, dir, layout, report);
    }
    context.Progress.End();
    report.Finish();
    bool failed = report.AnyFailed();
    for (const std::string& mask : filter.Unmatched()) {
        context.Report("No entry matches " + mask);
        failed = true;
    }
    return failed ? esFailure : esSuccess;
}

}  // namespace quiver::cli
