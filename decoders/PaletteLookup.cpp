/*
 * Picks the palette a picture is shown in and decodes it. The palette entries are gathered once
 * into a list, and each search ranks that list by how close the palette's directory is to the
 * picture's, then by format, then by position. Loading for an entry runs such a search, reads the
 * winner's bytes and decodes them by type, with grey levels when the search finds nothing. A
 * palette picked by name skips the search and is decoded by its name or, failing that, its
 * contents.
 */
#include "decoders/PaletteLookup.h"

#include "containers/NameCompare.h"
#include "decoders/Decode.h"
#include "decoders/DecodeSupport.h"
#include "decoders/EntryBytes.h"
#include "decoders/Palettes.h"

#include <algorithm>

namespace quiver {

namespace {

// Lower is preferred.
int Preference(TEntryType type)
{
    switch (type) {
    case etDoomPlaypal: return 0;
    case etQuakePalette: return 1;
    case etJkColormap: return 2;
    case etDfPalette: return 3;
    default: return 4;
    }
}

std::string_view DirectoryOf(std::string_view name)
{
    const std::size_t slash = name.find_last_of("\\/");
    return slash == std::string_view::npos ? std::string_view() : name.substr(0, slash);
}

bool IsSeparator(char c)
{
    return c == '\\' || c == '/';
}

// How many directories deep ancestor lies when it is directory or one of its ancestors
// (the root counting as 0); -1 when it is not.
int AncestorDepth(std::string_view ancestor, std::string_view directory)
{
    if (!ancestor.empty()) {
        // The match must end at a separator: "gfx" is an ancestor of "gfx/menu" but not of "gfx2".
        if (!StartsWithText(directory, ancestor) ||
            (directory.size() > ancestor.size() && !IsSeparator(directory[ancestor.size()])))
            return -1;
    }
    if (ancestor.empty())
        return 0;
    // One more than the separators, so "gfx" gives 1 and "gfx/menu" 2, deeper meaning nearer to
    // the picture.
    return 1 + static_cast<int>(std::count_if(ancestor.begin(), ancestor.end(), IsSeparator));
}

}  // namespace

TPaletteIndex::TPaletteIndex(const TFileList& files, const std::vector<TEntryType>& types)
    : FFiles(files), FTypes(types)
{
    // Stopping at the shorter of the two lists keeps every stored position valid for both, which
    // Find relies on.
    for (std::size_t i = 0; i < types.size() && i < files.Count(); ++i)
        if (EntryCategory(types[i]) == ecPalette)
            FPalettes.push_back(i);
}

std::size_t TPaletteIndex::Find(std::size_t index) const
{
    const std::string_view directory = index < FFiles.Count() ? DirectoryOf(FFiles.Name(index)) : std::string_view();
    std::size_t best = TFileList::npos;
    // Below the -1 of an unrelated directory, so the first palette is taken wherever it lies.
    int bestDepth = -2;
    int bestPreference = 0;
    for (std::size_t i : FPalettes) {
        const int depth = AncestorDepth(DirectoryOf(FFiles.Name(i)), directory);
        const int preference = Preference(FTypes[i]);
        // Both comparisons are strict, so a full tie keeps the earlier entry.
        if (depth > bestDepth || (depth == bestDepth && preference < bestPreference)) {
            best = i;
            bestDepth = depth;
            bestPreference = preference;
        }
    }
    return best;
}

std::size_t FindPaletteEntry(const TFileList& files, const std::vector<TEntryType>& types, std::size_t index)
{
    return TPaletteIndex(files, types).Find(index);
}

TPalette PaletteFor(TContainerFile& container, const std::vector<TEntryType>& types, std::size_t index)
{
    const std::size_t palette = FindPaletteEntry(container.Files(), types, index);
    if (palette == TFileList::npos)
        return TPalette::Grey();
    const TEntryBytes bytes = ReadEntryBytes(container, container.Files().Info(palette));
    try {
        return DecodePalette(types[palette], bytes.View());
    } catch (const EDecodeError& error) {
        // Puts the palette's name in front, since the caller asked for a picture and would not
        // know which entry failed.
        throw EDecodeError(std::string(container.Files().Name(palette)) + ": " + error.what());
    }
}

TPalette DecodePaletteFile(std::string_view name, TBytes bytes)
{
    const TEntryType type = ClassifyName(name);
    if (EntryCategory(type) == ecPalette)
        return DecodePalette(type, bytes);
    // Without a separator, npos + 1 wraps to 0 and the whole name is compared.
    if (SameText(name.substr(name.find_last_of("\\/") + 1), "PLAYPAL"))
        return DecodePlaypal(bytes);
    // Must come before the scan below, which reads 768 bytes unchecked.
    decode::Need(bytes, 0, 768, "palette", "its 256 colours");
    const bool vga = std::all_of(bytes.begin(), bytes.begin() + 768, [](std::uint8_t level) { return level <= 63; });
    return vga ? DecodeDfPal(bytes) : DecodeQuakePalette(bytes);
}

}  // namespace quiver
