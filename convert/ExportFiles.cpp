/*
 * Plans and runs the writing of a container's pictures and sounds as PNG and WAV data. A vector of
 * entry types, indexed by position in the container, runs through all of it: PlanExport uses it to
 * keep the positions that convert and to count the frames of each, and ExportEntries uses it to
 * give each file its extension. ExportEntries then makes one pass of ExtractEntries for each frame
 * number, and TExportConverter::Convert makes the bytes of one entry for the frame last given to
 * SetFrame.
 */
#include "convert/ExportFiles.h"

#include "containers/Opener.h"
#include "containers/Paths.h"
#include "containers/SafePath.h"
#include "convert/Png.h"
#include "decoders/Decode.h"
#include "decoders/EntryBytes.h"
#include "decoders/Sounds.h"

#include <algorithm>
#include <memory>

namespace quiver {

namespace {

// Freedoom has a few: 4 zero bytes, too few for any of the formats.
constexpr std::size_t PlaceholderSize = 4;

bool IsPlaceholder(const TEntryBytes& data)
{
    const TBytes bytes = data.View();
    // The full size is tested as well as the bytes read, so a larger entry of which just four zero
    // bytes were read does not pass.
    return data.FullSize == static_cast<std::int64_t>(PlaceholderSize) && bytes.size() == PlaceholderSize &&
           std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t byte) { return byte == 0; });
}

const char* ExtensionFor(TConversion conversion)
{
    return conversion == cvPng ? ".png" : ".wav";
}

}  // namespace

std::vector<TEntryType> ExportTypes(TContainerFile& container)
{
    std::vector<TEntryType> types = ClassifyEntries(container.Files(), container.Kind());
    if (container.Kind() == ckWAD)
        FindUnmarkedDoomPictures(container, types);
    return types;
}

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
    // The decoder's message gets the palette's name in front, as the user chose it by that name.
    try {
        return {DecodePaletteFile(name, bytes.View()), name};
    } catch (const EDecodeError& error) {
        throw EQuiverError(name + ": " + error.what());
    }
}

TExportPlan PlanExport(TContainerFile& container, const std::vector<TEntryType>& types,
                       const std::vector<std::size_t>& positions, TConversion only)
{
    TExportPlan plan;
    const TFileList& files = container.Files();
    for (std::size_t position : positions) {
        const TConversion conversion = ConversionOf(types[position]);
        if (conversion == cvNone || (only != cvNone && conversion != only))
            continue;
        std::uint32_t frames = 1;
        // Other types stay at one frame. For these two, a read limited to PictureHeaderBytes and
        // the entry's full size give the count, so planning need not decode the picture.
        if (types[position] == etDfBm || types[position] == etJkMat) {
            const TFileInfo* info = files.Info(position);
            const TEntryBytes header = ReadEntryBytes(container, info, PictureHeaderBytes);
            frames = static_cast<std::uint32_t>(PictureFrameCount(types[position], header.View(), info->Size));
        }
        plan.Positions.push_back(position);
        plan.Frames.push_back(frames);
        // Counts files, not entries: a picture of one frame and a MAT of three give two positions
        // and a count of 4.
        plan.FileCount += frames;
    }
    return plan;
}

TExportConverter::TExportConverter(TContainerFile& container, const std::vector<TEntryType>& types,
                                   const TChosenPalette* palette)
    : FContainer(container), FTypes(types), FPalettes(container.Files(), types), FPalette(palette)
{
}

std::vector<std::uint8_t> TExportConverter::Convert(std::size_t position, TPaletteUse& used) const
{
    const TEntryType type = FTypes[position];
    TPreviewSource source = ReadPreviewSource(FContainer, FTypes, FPalettes, position, DefaultDecodeBytes);
    const std::string name = PrintableName(source.Name);
    // Tested ahead of the decoding, so that such an entry is reported as a placeholder and not as
    // a decoding error.
    if (IsPlaceholder(source.Data))
        throw EPlaceholder(name + ": not converted: a " + std::to_string(PlaceholderSize) +
                           "-byte placeholder (a note, not a failure)");
    // Part of an entry would give a wrong or damaged file, so a read cut short is refused instead
    // of decoded.
    if (source.Data.CutShort())
        throw EQuiverError(name + ": too large to convert (" + ShortSize(source.Data.FullSize) + ")");
    try {
        if (type == etPng)
            return std::move(source.Data.Bytes);
        if (ConversionOf(type) == cvWav)
            return EncodeWav(DecodeSound(type, source.Data.View()));
        const std::vector<TImage> frames = DecodeSourceFrames(source, FPalette, &used);
        // The plan took its count from the header, and the decoder may give fewer frames. Thrown
        // inside the try so that the catch below adds the entry's name.
        if (FFrame >= frames.size())
            throw EDecodeError("frame " + std::to_string(FFrame) + " is missing: the entry holds " +
                               std::to_string(frames.size()));
        return EncodePng(frames[FFrame]);
    } catch (const EDecodeError& error) {
        throw EQuiverError(name + ": not converted: " + error.what());
    }
}

void ExportEntries(TContainerFile& container, const std::vector<TEntryType>& types, const TExportPlan& plan,
                   const std::string& directory, TExtractPlacement placement, const TDiskNameMapping& diskName,
                   TExportConverter& converter, TExtractHandler& handler, const std::function<bool(std::size_t)>& skip,
                   const std::string& parent)
{
    // An empty plan still makes one pass, with no positions.
    const std::uint32_t mostFrames = plan.Frames.empty() ? 1
                                                         : *std::max_element(plan.Frames.begin(), plan.Frames.end());
    // Frames by position, for the names of the files.
    std::vector<std::uint32_t> framesAt(container.Files().Count(), 0);
    for (std::size_t i = 0; i < plan.Positions.size(); ++i)
        framesAt[plan.Positions[i]] = plan.Frames[i];
    for (std::uint32_t frame = 0; frame < mostFrames; ++frame) {
        std::vector<std::size_t> positions;
        // With entries of 1 and 3 frames, pass 0 takes both, and passes 1 and 2 take the second
        // alone. skip is asked again in each pass, so a failure in one pass can leave the entry
        // out of the next.
        for (std::size_t i = 0; i < plan.Positions.size(); ++i)
            if (plan.Frames[i] > frame && !(skip && skip(plan.Positions[i])))
                positions.push_back(plan.Positions[i]);
        // Built anew for each pass, as the endings of the names depend on the frame: for PNG,
        // frame 1 of three gives ".1.png", while an entry of one frame gets a plain ".png".
        TExtractLayout layout(container, placement, diskName, [&, frame](std::size_t position) {
            const char* extension = ExtensionFor(ConversionOf(types[position]));
            return framesAt[position] > 1 ? "." + std::to_string(frame) + extension : std::string(extension);
        });
        layout.PlaceBelow(parent);
        // Must come before ExtractEntries: Convert, called while that runs, picks the frame set
        // here.
        converter.SetFrame(frame);
        ExtractEntries(container, positions, directory, layout, handler);
    }
}

}  // namespace quiver
