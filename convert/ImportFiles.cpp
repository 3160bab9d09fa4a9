/*
 * Converts PNG and WAV files into a container's own formats and hands back the paths to add.
 * ConvertFiles works in two rounds: the first gives each path a slot in the result, either as it
 * is or as part of a TImportGroup, and the second converts each group, writes it through
 * TConversionFolder and fills its slot with the new path. KindForAdd picks the kind when the
 * request names none, and PaletteForImport finds the palette, looked up once for each kind in a
 * call. The returned paths of converted files last as long as the TConversionFolder, whose
 * destructor deletes them, so it has to outlive their use.
 */
#include "convert/ImportFiles.h"

#include "containers/Errors.h"
#include "containers/NameCompare.h"
#include "containers/Opener.h"
#include "containers/Paths.h"
#include "containers/Platform.h"
#include "containers/SafePath.h"
#include "convert/ExportFiles.h"
#include "convert/Png.h"
#include "decoders/Decode.h"
#include "decoders/EntryBytes.h"
#include "decoders/Sounds.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>

namespace quiver {

TConversionFolder::~TConversionFolder()
{
    // Empty when Write was not called or could not make the folder: there is nothing to remove.
    if (FPath.empty())
        return;
    // The overload with an error code reports a failed removal without throwing, which a
    // destructor must not do.
    std::error_code ignored;
    std::filesystem::remove_all(FPath, ignored);
}

std::string TConversionFolder::Write(const std::string& fileName, const std::vector<std::uint8_t>& bytes)
{
    namespace fs = std::filesystem;
    if (FPath.empty()) {
        // A name nobody holds, made by this call alone: create_directory fails on one
        // that exists.
        std::random_device random;
        const fs::path base = fs::temp_directory_path();
        // Tries 0 to 99 each take a new random name. The loop ends once FPath is set, and later
        // calls find it set and reuse the folder.
        for (int attempt = 0; FPath.empty(); ++attempt) {
            if (attempt == 100)
                throw EQuiverError("No folder for the converted files could be made in " + base.string());
            const fs::path candidate = base / ("quiver-import-" + std::to_string(random()));
            std::error_code error;
            // False both for a name already taken and for an error such as a directory that cannot
            // be written to. Either way another name is tried, until the limit above ends it.
            if (fs::create_directory(candidate, error)) {
                // Asks for access by the owner alone before any file is put in.
                fs::permissions(candidate, fs::perms::owner_all, error);
                FPath = candidate.string();
            }
        }
    }
    // A folder for each file, as two files may be given one name.
    const fs::path folder = fs::path(FPath) / std::to_string(FCount++);
    // The first file goes into subfolder 0 and the second into 1, so two files named "wall.bm"
    // keep that name without one overwriting the other.
    fs::create_directory(folder);
    const std::string path = (folder / fileName).string();
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closed before the test, because the last buffered bytes are written here and a full disk may
    // show no earlier.
    out.close();
    if (!out)
        throw EQuiverError("The converted file " + path + " could not be written");
    return path;
}

namespace {

enum class TSourceFormat { Other, Png, Wav };

// Goes by the extension alone; the content is not looked at until the file is decoded.
TSourceFormat SourceFormatOf(const std::string& path)
{
    const std::string extension = PathExt(path);
    if (SameText(extension, ".png"))
        return TSourceFormat::Png;
    if (SameText(extension, ".wav"))
        return TSourceFormat::Wav;
    return TSourceFormat::Other;
}

// The file name without ".png" or ".wav", and without a frame number before it:
// "wall.mat.1.png" is frame 1 of "wall.mat".
std::string SourceStem(const std::string& path, int* frame = nullptr)
{
    // The host's separators alone: a file exported from a WAD may hold a "\" in its
    // name, as lump names do.
    std::string name = std::filesystem::path(path).filename().string();
    // Both extensions known here, ".png" and ".wav", are four characters long.
    if (SourceFormatOf(name) != TSourceFormat::Other)
        name.resize(name.size() - 4);
    const std::size_t dot = name.rfind('.');
    // One to three digits count as a frame number, as the length compared with 4 includes the dot.
    // "wall.mat.1" has its last dot at 8 and a length of 10, so 2 characters are cut and the frame
    // is 1; "wall.1234" keeps its name. The limit also keeps the number well within what stoi can
    // return.
    if (frame != nullptr && dot != std::string::npos && dot + 1 < name.size() && name.size() - dot <= 4 &&
        std::all_of(name.begin() + static_cast<std::ptrdiff_t>(dot) + 1, name.end(),
                    [](char c) { return c >= '0' && c <= '9'; })) {
        *frame = std::stoi(name.substr(dot + 1));
        name.resize(dot);
    }
    return name;
}

// The converted file's name: the stem with the kind's extension, unless it has it.
std::string ConvertedFileName(const std::string& stem, const TImportKindInfo& kind)
{
    const std::string extension = kind.Extension;
    // With an extension of ".bm", "wall" becomes "wall.bm" and "wall.bm" stays as it is. A stem
    // that is nothing but the extension still gets one added, as it has to be longer to count as
    // having it.
    if (extension.empty() || (stem.size() > extension.size() &&
                              SameText(std::string_view(stem).substr(stem.size() - extension.size()), extension)))
        return stem;
    return stem + extension;
}

TEntryBytes ReadSource(const std::string& path)
{
    if (!platform::FileExists(path))
        throw EQuiverError(path + " not found");
    std::unique_ptr<TFile> file = OpenFileByPath(path);
    TEntryBytes bytes = ReadEntryBytes(*file);
    // The reader may stop before the end of a very large file; converting the part it read would
    // give a damaged entry without a word.
    if (bytes.CutShort())
        throw EQuiverError(path + ": too large to convert (" + std::to_string(bytes.FullSize) + " bytes)");
    return bytes;
}

// The kind a file of an add --convert becomes in this container, or nullptr to add it
// as it is.
const TImportKindInfo* KindForAdd(const TContainerFile& container, TSourceFormat format, std::size_t position,
                                  bool& sprite)
{
    // Cleared first, as just the WAD case below passes it on; for every other container the caller
    // gets false.
    sprite = false;
    const ContainerKind kind = container.Kind();
    if (format == TSourceFormat::Png) {
        switch (kind) {
        case ckWAD: return &ImportKindInfo(WadPictureKindAt(container.Files(), position, sprite));
        case ckPAK: return &ImportKindInfo(ikLmp);
        case ckGOB: return &ImportKindInfo(ikBm);
        case ckGOB2: return &ImportKindInfo(ikMat);
        default: return nullptr;
        }
    }
    if (format == TSourceFormat::Wav) {
        if (kind == ckWAD)
            return &ImportKindInfo(ikSound);
        if (kind == ckGOB || kind == ckLFD)
            return &ImportKindInfo(ikVoc);
    }
    return nullptr;
}

// The palette for pictures of kind: the one --palette names, else the container's
// entry of the kind's palette type (any palette for a PCX), nearest to the root first.
std::optional<TPalette> PaletteForImport(TContainerFile& container, const TImportKindInfo& kind,
                                         const std::string* chosen)
{
    // A palette the user names is used for every kind, and the container's own are not searched.
    if (chosen != nullptr)
        return ChosenPalette(container, *chosen).Colors;
    const TFileList& files = container.Files();
    const std::vector<TEntryType> types = ClassifyEntries(files, container.Kind());
    std::size_t best = TFileList::npos;
    std::size_t bestDepth = 0;
    for (std::size_t i = 0; i < types.size(); ++i) {
        // A palette type of etUnknown in the kind means that any entry of the palette category
        // will do.
        const bool fits = kind.PaletteType == etUnknown ? EntryCategory(types[i]) == ecPalette
                                                        : types[i] == kind.PaletteType;
        if (!fits)
            continue;
        const std::string_view name = files.Name(i);
        // The number of backslashes in the name is its depth: "a\b\x" has 2 and "a\x" has 1, so
        // the second is preferred. The strict comparison below keeps the first of several at the
        // same depth.
        const auto depth = static_cast<std::size_t>(std::count(name.begin(), name.end(), '\\'));
        if (best == TFileList::npos || depth < bestDepth) {
            best = i;
            bestDepth = depth;
        }
    }
    // Not an error here: Convert then passes a null palette on to ImportPicture.
    if (best == TFileList::npos)
        return std::nullopt;
    const TEntryBytes bytes = ReadEntryBytes(container, files.Info(best));
    try {
        return DecodePalette(types[best], bytes.View());
    } catch (const EDecodeError& error) {
        throw EQuiverError(PrintableName(std::string(files.Name(best))) + ": " + error.what());
    }
}

// The files of one entry to make: several frames for the cels of a MAT, else one.
struct TImportGroup {
    // The key by which frames find their group, and the base of both the written file's name and
    // the texture name.
    std::string Stem;
    // Set by ConvertFiles before a group is stored; Convert dereferences it without a test.
    const TImportKindInfo* Kind = nullptr;
    bool Sprite = false;
    // Frame number and path, with -1 for a name without a number. A stored group holds at least
    // one, as Frames[0] is read without a test.
    std::vector<std::pair<int, std::string>> Frames;
};

std::vector<std::uint8_t> Convert(TContainerFile& container, const TImportGroup& group,
                                  std::map<TImportKind, std::optional<TPalette>>& palettes, const std::string* chosen)
{
    const TImportKindInfo& kind = *group.Kind;
    // Frames are joined for ikMat alone, so a sound's group has the one file read here.
    if (kind.Sound) {
        const TEntryBytes bytes = ReadSource(group.Frames[0].second);
        try {
            return ImportSound(DecodeWav(bytes.View()), kind.Kind);
        } catch (const EDecodeError& error) {
            throw EQuiverError(error.what());
        }
    }
    if (!CanReadPng())
        throw EQuiverError("this build of Quiver reads no PNG files");
    std::vector<TSourcePicture> pictures;
    // The bytes read are a temporary that lives until the end of this statement, so the view into
    // them holds while DecodePng runs.
    for (const auto& [frame, path] : group.Frames)
        pictures.push_back(DecodePng(ReadSource(path).View()));
    // The result is kept even when no palette was found, so the container is searched once for
    // each kind and not once for each file.
    auto palette = palettes.find(kind.Kind);
    if (palette == palettes.end())
        palette = palettes.emplace(kind.Kind, PaletteForImport(container, kind, chosen)).first;
    TImportOptions options;
    options.Kind = kind.Kind;
    // Points into the map, which the caller owns and whose elements stay where they are when
    // others are added.
    options.Palette = palette->second ? &*palette->second : nullptr;
    options.Sprite = group.Sprite;
    options.TextureName = group.Stem.substr(0, std::min<std::size_t>(group.Stem.size(), 15));
    // The texture name goes without the extension: "wall.mip" has 8 characters and is cut to
    // "wall".
    if (kind.Kind == ikMip && SameText(EntryExtension(options.TextureName), ".mip"))
        options.TextureName.resize(options.TextureName.size() - 4);
    return ImportPicture(pictures, options);
}

}  // namespace

bool TakesConvertedPictures(const TContainerFile& container)
{
    switch (container.Kind()) {
    case ckWAD:
    case ckPAK:
    case ckGOB2: return true;
    case ckGOB: {
        const TFileList& files = container.Files();
        for (std::size_t i = 0; i < files.Count(); ++i)
            if (SameText(EntryExtension(files.Name(i)), ".bm"))
                return true;
        return false;
    }
    default: return false;
    }
}

const TImportKindInfo& OfferedImportKind(const TContainerFile& container)
{
    bool sprite = false;
    // The position one past the last entry stands for the end of the container. The sprite flag is
    // of no use here and is dropped. An LFD has no picture kind in KindForAdd, so it is offered
    // PCX.
    const TImportKindInfo* kind = KindForAdd(container, TSourceFormat::Png, container.Files().Count(), sprite);
    return kind != nullptr ? *kind : ImportKindInfo(ikPcx);
}

TConvertedFiles ConvertFiles(TContainerFile& container, const std::vector<std::string>& paths,
                             const TConversionRequest& request, TConversionFolder& folder)
{
    const TImportKindInfo* kind = request.Kind;
    const std::size_t position = request.Position;
    // One slot for each entry to add, in the order given: a group of frames or a file
    // added as it is. Frames of a MAT join their first by name, ordered by number.
    std::vector<TImportGroup> groups;
    std::vector<std::string> slots;
    std::vector<std::size_t> slotOfGroup;
    std::map<std::string, std::size_t, std::less<>> groupOf;
    // From here on the end is an index like any other, as KindForAdd and WadPictureKindAt are
    // given a position.
    const std::size_t at = position == TFileList::npos ? container.Files().Count() : position;
    for (const std::string& path : paths) {
        if (DirectoryExists(path)) {
            if (kind != nullptr)
                throw EQuiverError(path + " is a directory; import converts files");
            slots.push_back(path);
            continue;
        }
        TImportGroup group;
        int frame = -1;
        group.Kind = kind;
        if (kind == nullptr) {
            const TSourceFormat format = SourceFormatOf(path);
            // When this is skipped, Kind stays null and the file is passed through below, as one
            // that KindForAdd has no kind for.
            if (!(request.PicturesOnly && format != TSourceFormat::Png))
                group.Kind = KindForAdd(container, format, at, group.Sprite);
            if (group.Kind == nullptr) {
                slots.push_back(path);
                continue;
            }
        } else if (kind->Kind == ikPatch && container.Kind() == ckWAD) {
            // Called for the sprite flag alone: the kind it returns is dropped, since the request
            // has already fixed that.
            WadPictureKindAt(container.Files(), at, group.Sprite);
        }
        // Without a place to put the frame, SourceStem leaves the number in the name: "wall.1.png"
        // made into any kind but a MAT has the stem "wall.1".
        group.Stem = SourceStem(path, group.Kind->Kind == ikMat ? &frame : nullptr);
        auto known = groupOf.find(group.Stem);
        // Given "wall.mat.0.png" and "wall.mat.1.png", the first starts the group "wall.mat" and
        // the second joins it without taking a slot. A file without a number does not join a
        // group, but may start one.
        if (group.Kind->Kind == ikMat && frame >= 0 && known != groupOf.end()) {
            groups[known->second].Frames.emplace_back(frame, path);
            continue;
        }
        group.Frames.emplace_back(frame, path);
        // emplace keeps an entry already there, so later frames go to the first group of that
        // stem.
        groupOf.emplace(group.Stem, groups.size());
        // The index of the empty slot added next, filled once the group is converted. In a WAD,
        // "a.png", "notes.txt" and "b.png" give slots 0 and 2 to the groups, with "notes.txt" in
        // slot 1.
        slotOfGroup.push_back(slots.size());
        slots.emplace_back();
        groups.push_back(std::move(group));
    }

    std::map<TImportKind, std::optional<TPalette>> palettes;
    for (std::size_t i = 0; i < groups.size(); ++i) {
        TImportGroup& group = groups[i];
        // Compared as numbers, so frame 2 comes before frame 10. A file without a number, at -1,
        // comes first, and equal numbers stay in the order given.
        std::stable_sort(group.Frames.begin(), group.Frames.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<std::uint8_t> bytes;
        try {
            bytes = Convert(container, group, palettes, request.Palette);
        } catch (const EQuiverError& error) {
            // Names the lowest frame's file for the whole group, whichever of its frames failed.
            throw EQuiverError(group.Frames[0].second + ": not converted to a " + group.Kind->Description + ": " +
                               error.what());
        }
        slots[slotOfGroup[i]] = folder.Write(ConvertedFileName(group.Stem, *group.Kind), bytes);
    }
    // The count is of groups, so a MAT made from three files adds 1.
    return {std::move(slots), groups.size()};
}

}  // namespace quiver
