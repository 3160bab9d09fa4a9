// quiver-cli thumbnail: the picture a file manager shows for a container, as the
// freedesktop thumbnailers make them.

#include "cli/Cli.h"
#include "cli/Commands.h"
#include "containers/Errors.h"
#include "containers/Opener.h"
#include "containers/SafePath.h"
#include "convert/Png.h"
#include "decoders/Preview.h"
#include "decoders/Thumbnail.h"

#include <filesystem>
#include <fstream>

namespace quiver::cli {

namespace {

// The most pictures tried before the container is said to have none: a damaged first
// picture does not leave it without a thumbnail, a container of broken ones is not
// read whole.
constexpr std::size_t MostTried = 16;
constexpr int LargestSide = 1024;

// Writes the file at path itself and nothing else: a link there is not followed.
void WriteThumbnail(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    namespace fs = std::filesystem;
    std::error_code error;
    if (fs::is_symlink(fs::symlink_status(path, error)))
        throw EQuiverError(path + " is a symbolic link; not written through");
    std::ofstream out(fs::path(path), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
        fs::remove(path, error);
        throw EQuiverError(path + " could not be written");
    }
}

}  // namespace

int RunThumbnail(TCommandContext& context)
{
    const TArguments& args = context.Args;
    args.RequireOperands(2, 2);
    int side = 128;
    if (const std::string* size = args.Value("--size")) {
        const std::size_t parsed = ParseIndex(*size, "--size");
        if (parsed < 1 || parsed > static_cast<std::size_t>(LargestSide))
            throw EUsageError("--size takes 1 to " + std::to_string(LargestSide) + ", not " + *size);
        side = static_cast<int>(parsed);
    }
    std::unique_ptr<TContainerFile> container = CreateContainer(args.Operand(0));
    const TFileList& files = container->Files();
    const std::vector<TEntryType> types = ClassifyEntries(files, container->Kind());
    const TPaletteIndex palettes(files, types);
    std::string problems;
    for (std::size_t index : ThumbnailCandidates(files, types, container->Kind(), MostTried)) {
        try {
            const TPreviewSource source = ReadPreviewSource(*container, types, palettes, index, DefaultDecodeBytes);
            const TImage picture = FitPicture(DecodeSourcePicture(source, nullptr), side);
            WriteThumbnail(args.Operand(1), EncodePng(picture));
            return esSuccess;
        } catch (const EDecodeError& error) {
            problems += "\n  " + PrintableName(std::string(files.Name(index))) + ": " + error.what();
        }
    }
    throw EQuiverError(args.Operand(0) + " holds no picture to show" + problems);
}

}  // namespace quiver::cli
