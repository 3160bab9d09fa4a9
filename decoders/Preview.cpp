/*
 * Reads what a preview of one entry needs and turns it into a picture, map outline, sound, text or
 * hex dump. ReadPreviewSource does the container reading and gathers the bytes in a
 * TPreviewSource; DecodePreview and the DecodeSource functions then work from that struct alone.
 * DecodePreview picks a Show helper by the entry's type, and an EDecodeError from it leads to text
 * or a hex dump with the reason kept in Problem. Pictures get their colours through PaletteOf,
 * which also records which palette was used and why grey levels stood in.
 */
#include "decoders/Preview.h"

#include "containers/Opener.h"
#include "decoders/Decode.h"
#include "decoders/EntryBytes.h"
#include "decoders/Text.h"

#include <algorithm>
#include <cstdio>

namespace quiver {

namespace {

std::string Plural(std::size_t count, const char* one, const char* many)
{
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// "the first 1.0 MB of 3.2 MB" when only part of the entry was looked at.
std::string PartShown(std::size_t shown, std::int64_t fullSize)
{
    // Callers append the result unconditionally, so an entry shown whole yields an empty string.
    if (static_cast<std::int64_t>(shown) >= fullSize)
        return {};
    return "; the first " + ShortSize(static_cast<std::int64_t>(shown)) + " of " + ShortSize(fullSize) + " shown";
}

// The user's choice wins over the container's palette, and grey levels come last. An undecodable
// palette does not fail the picture: the EDecodeError ends here as used.Reason.
TPalette PaletteOf(const TPreviewSource& source, const TChosenPalette* chosen, TPaletteUse& used)
{
    if (chosen != nullptr) {
        used = {chosen->Name, ""};
        return chosen->Colors;
    }
    if (source.PaletteName.empty()) {
        used = {"", "no palette found"};
        return TPalette::Grey();
    }
    // Set before decoding, so that on failure Name still says which palette the Reason is about.
    used = {source.PaletteName, ""};
    try {
        return DecodePalette(source.PaletteType, source.PaletteData.View());
    } catch (const EDecodeError& error) {
        // A picture in grey levels still shows its shapes: better than none.
        used.Reason = error.what();
        return TPalette::Grey();
    }
}

void ShowAsText(const TPreviewSource& source, TPreview& preview)
{
    const TBytes all = source.Data.View();
    // True when the read stopped early or when only the first 1 MB is passed on; either way
    // DecodeText gets bytes that end before the entry does.
    const bool cutShort = source.Data.CutShort() || all.size() > PreviewTextBytes;
    if (std::optional<TText> text = DecodeText(all.first(std::min(all.size(), PreviewTextBytes)), cutShort)) {
        preview.Kind = pvText;
        preview.Text = std::move(text->Utf8);
        // The size compared is the entry's full size, not the bytes read: a 5 MB text of which 4
        // MB were read says "the first 1.0 MB of 5.0 MB shown".
        preview.Details = std::string("Text (") + (text->Encoding == teUtf8 ? "UTF-8" : "Windows-1252") + ")" +
                          PartShown(std::min(all.size(), PreviewTextBytes), source.Data.FullSize);
        return;
    }
    const std::size_t shown = std::min(all.size(), PreviewDumpBytes);
    preview.Kind = pvHexDump;
    preview.Text = HexDump(all.first(shown));
    preview.Details = "Hex dump, " + ShortSize(source.Data.FullSize) + PartShown(shown, source.Data.FullSize);
}

void ShowPicture(const TPreviewSource& source, const TChosenPalette* chosen, TPreview& preview)
{
    // This fills preview.Palette as well, which the caption below reads.
    preview.Image = DecodeSourcePicture(source, chosen, &preview.Palette);
    preview.Kind = pvPicture;
    preview.Details = std::to_string(preview.Image.Width) + " \u00d7 " + std::to_string(preview.Image.Height) + ", " +
                      preview.Palette.Caption();
}

// The palette's colours as a 16 x 16 picture, one pixel each, index 0 at the top left.
void ShowPalette(const TPreviewSource& source, TPreview& preview)
{
    const TPalette palette = DecodePalette(source.Type, source.Data.View());
    TImage& image = preview.Image;
    image.Width = 16;
    image.Height = 16;
    // Four bytes a pixel, red, green, blue and alpha: colour 17 starts at byte 68, the second
    // pixel of the second row. The buffer has room for exactly 256 colours.
    image.Pixels.resize(16 * 16 * 4);
    for (std::size_t i = 0; i < palette.Colors.size(); ++i) {
        image.Pixels[i * 4] = palette.Colors[i].R;
        image.Pixels[i * 4 + 1] = palette.Colors[i].G;
        image.Pixels[i * 4 + 2] = palette.Colors[i].B;
        image.Pixels[i * 4 + 3] = 255;
    }
    preview.Kind = pvPicture;
    preview.Details = "Palette of 256 colours";
}

void ShowMap(const TPreviewSource& source, TPreview& preview)
{
    const TMapOutline outline = DecodeDoomMap(source.Vertexes.View(), source.Linedefs.View(), source.MapFormat);
    // An outline without lines becomes an error, so DecodePreview falls back to text or a hex dump
    // instead of showing a blank picture.
    if (outline.Lines.empty())
        throw EDecodeError("the map has no lines to draw");
    preview.Image = DrawMapOutline(outline, PreviewMapSide, PreviewMapSide);
    preview.Kind = pvMap;
    const auto twoSided = static_cast<std::size_t>(
        std::count_if(outline.Lines.begin(), outline.Lines.end(), [](const TMapLine& line) { return line.TwoSided; }));
    preview.Details = "Map of " + Plural(outline.Lines.size(), "line", "lines") + ", " + std::to_string(twoSided) +
                      " two-sided";
}

void ShowSound(const TPreviewSource& source, TPreview& preview)
{
    preview.Sound = DecodeSound(source.Type, source.Data.View());
    preview.Kind = pvSound;
    const TSound& sound = preview.Sound;
    char seconds[32];
    // The rate is checked first to avoid dividing by zero, and the cast keeps the fraction: 11025
    // frames at 22050 Hz give "0.50 s".
    std::snprintf(seconds, sizeof seconds, "%.2f s",
                  sound.Rate > 0 ? static_cast<double>(sound.FrameCount()) / sound.Rate : 0.0);
    preview.Details = std::string(seconds) + ", " + std::to_string(sound.Rate) + " Hz, " + std::to_string(sound.Bits) +
                      "-bit " +
                      (sound.Channels == 1   ? "mono"
                       : sound.Channels == 2 ? "stereo"
                                             : "multichannel");
}

bool IsQuakePicture(TEntryType type)
{
    return type == etQuakePicture || type == etQuakeMiptex || type == etQuakeConchars;
}

// Quake keeps its palette beside gfx.wad, as gfx/palette.lmp in the same PAK or folder:
// for a container that holds none, that one, read into source; false when there is none.
bool ReadPaletteBeside(const std::string& containerPath, TPreviewSource& source)
{
    const std::size_t nest = NestPoint(containerPath);
    std::string directory;
    char separator = '/';
    if (nest != std::string::npos) {
        // Inside another container: its entries' directories are divided by "\".
        const std::size_t slash = containerPath.find_last_of('\\');
        // The directory never reaches back past the nest point: without a later "\" the container
        // lies at the top level of the outer one, and the directory ends right after nest.
        directory = containerPath.substr(0, slash != std::string::npos && slash > nest ? slash + 1 : nest + 1);
        separator = '\\';
    } else {
        const std::size_t slash = containerPath.find_last_of("/\\");
        // The separator is kept, so names can be appended directly; a bare file name gives an
        // empty directory and thus relative paths.
        directory = slash == std::string::npos ? std::string() : containerPath.substr(0, slash + 1);
    }
    // For "id1/gfx.wad" this tries "id1/palette.lmp", then "id1/gfx/palette.lmp".
    for (const std::string& name : {std::string("palette.lmp"), std::string("gfx") + separator + "palette.lmp"}) {
        try {
            std::unique_ptr<TFile> file = OpenFileByPath(directory + name);
            TEntryBytes bytes = ReadEntryBytes(*file);
            if (bytes.CutShort())
                continue;
            // source is changed only once a whole palette has been read, so a false return leaves
            // it as it was.
            source.PaletteName = directory + name;
            source.PaletteType = etQuakePalette;
            source.PaletteData = std::move(bytes);
            return true;
        } catch (const std::exception&) {
            // Not there: the next place, else grey levels.
        }
    }
    return false;
}

}  // namespace

// types and palettes must belong to this container, since the index Find returns is used on both
// files and types. maxBytes limits only the entry itself, not its palette or map lumps. Failures
// to read these from the container pass to the caller.
TPreviewSource ReadPreviewSource(TContainerFile& container, const std::vector<TEntryType>& types,
                                 const TPaletteIndex& palettes, std::size_t index, std::int64_t maxBytes)
{
    const TFileList& files = container.Files();
    TPreviewSource source;
    source.Name = files.Name(index);
    source.Type = index < types.size() ? types[index] : etUnknown;
    source.Data = ReadEntryBytes(container, files.Info(index), maxBytes);
    if (CanDecodePicture(source.Type)) {
        const std::size_t palette = palettes.Find(index);
        if (palette != TFileList::npos) {
            source.PaletteName = files.Name(palette);
            source.PaletteType = types[palette];
            source.PaletteData = ReadEntryBytes(container, files.Info(palette));
        } else if (IsQuakePicture(source.Type)) {
            // The result can be ignored: an empty PaletteName already makes PaletteOf choose grey
            // levels.
            ReadPaletteBeside(container.Path(), source);
        }
    } else if (source.Type == etDoomMapMarker) {
        const TMapLumps lumps = FindMapLumps(files, index);
        // An outline needs both lumps; if one is absent, neither is read and both fields stay
        // empty.
        if (lumps.Vertexes != TFileList::npos && lumps.Linedefs != TFileList::npos) {
            source.Vertexes = ReadEntryBytes(container, files.Info(lumps.Vertexes));
            source.Linedefs = ReadEntryBytes(container, files.Info(lumps.Linedefs));
            source.MapFormat = lumps.Format;
        }
    }
    return source;
}

TPreview DecodePreview(const TPreviewSource& source, const TChosenPalette* chosen)
{
    TPreview preview;
    try {
        // Only text, unknown and other entries are useful in part. The rest are refused before any
        // decoder sees truncated data, and throwing inside the try gives them the usual fallback
        // with Problem set.
        if (source.Data.CutShort() && EntryCategory(source.Type) != ecText && source.Type != etUnknown &&
            EntryCategory(source.Type) != ecOther)
            throw EDecodeError("only its first " + ShortSize(static_cast<std::int64_t>(source.Data.Bytes.size())) +
                               " were read");
        if (CanDecodePicture(source.Type)) {
            // Tested before the picture category, so the branch after it gets only pictures that
            // CanDecodePicture turns down.
            ShowPicture(source, chosen, preview);
        } else if (EntryCategory(source.Type) == ecPicture) {
            preview.Kind = pvForeignPicture;
            preview.Details = EntryTypeDescription(source.Type);
        } else if (EntryCategory(source.Type) == ecPalette) {
            ShowPalette(source, preview);
        } else if (source.Type == etDoomMapMarker) {
            ShowMap(source, preview);
        } else if (CanDecodeSound(source.Type)) {
            ShowSound(source, preview);
        } else {
            ShowAsText(source, preview);
        }
    } catch (const EDecodeError& error) {
        // A helper may have filled some fields before it threw, such as Palette, so start afresh.
        // Problem is set last because this reset would clear it.
        preview = TPreview();
        ShowAsText(source, preview);
        preview.Problem = error.what();
    }
    return preview;
}

std::string TPaletteUse::Caption() const
{
    if (!Grey())
        return "palette " + Name;
    return "grey levels (" + (Name.empty() ? Reason : Name + ": " + Reason) + ")";
}

TImage DecodeSourcePicture(const TPreviewSource& source, const TChosenPalette* chosen, TPaletteUse* used)
{
    TPaletteUse use;
    const TPalette palette = PaletteOf(source, chosen, use);
    // Handed over before decoding, so the caller learns the palette even when DecodePicture
    // throws.
    if (used != nullptr)
        *used = std::move(use);
    return DecodePicture(source.Type, source.Data.View(), palette);
}

std::vector<TImage> DecodeSourceFrames(const TPreviewSource& source, const TChosenPalette* chosen, TPaletteUse* used)
{
    TPaletteUse use;
    const TPalette palette = PaletteOf(source, chosen, use);
    if (used != nullptr)
        *used = std::move(use);
    return DecodePictureFrames(source.Type, source.Data.View(), palette);
}

TConversion ConversionOf(TEntryType type)
{
    // A PNG entry counts as convertible to PNG even if CanDecodePicture does not take it.
    if (CanDecodePicture(type) || type == etPng)
        return cvPng;
    if (CanDecodeSound(type))
        return cvWav;
    return cvNone;
}

std::string ShortSize(std::int64_t bytes)
{
    // Negative sizes are shown as "0 bytes".
    if (bytes < 1024)
        return Plural(static_cast<std::size_t>(std::max<std::int64_t>(bytes, 0)), "byte", "bytes");
    const char* units[] = {"KB", "MB", "GB", "TB"};
    double value = static_cast<double>(bytes) / 1024;
    std::size_t unit = 0;
    // Divides until the value drops below 1024 or the units run out: 3584 bytes stop at "3.5 KB",
    // while anything beyond 1024 TB stays in TB.
    while (value >= 1024 && unit + 1 < std::size(units)) {
        value /= 1024;
        ++unit;
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.1f %s", value, units[unit]);
    return text;
}

}  // namespace quiver
