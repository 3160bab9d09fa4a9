#pragma once

// The palette a picture of a container is shown in: the container's own, the one nearest
// by directory first; another entry or file the user picks; grey levels without any.

#include "containers/Container.h"
#include "decoders/Decoded.h"
#include "decoders/EntryTypes.h"

#include <cstddef>
#include <string_view>
#include <vector>

namespace quiver {

// The palette entry for the entry at position index, given the types ClassifyEntries
// found: one in the same directory, else in the nearest directory towards the root,
// else anywhere; among equals PLAYPAL, then Quake's, Jedi Knight's, Dark Forces' and
// LFD palettes, then the first. TFileList::npos when the container holds none.
std::size_t FindPaletteEntry(const TFileList& files, const std::vector<TEntryType>& types, std::size_t index);

// The palettes of a container, found once, so that choosing the palette of each picture
// looks at the palettes only rather than at every entry.
class TPaletteIndex {
public:
    // files and types must outlive this object and stay unchanged.
    TPaletteIndex(const TFileList& files, const std::vector<TEntryType>& types);

    // As FindPaletteEntry.
    std::size_t Find(std::size_t index) const;

private:
    const TFileList& FFiles;
    const std::vector<TEntryType>& FTypes;
    std::vector<std::size_t> FPalettes;
};

// The colours of that entry, or grey levels when there is none.
TPalette PaletteFor(TContainerFile& container, const std::vector<TEntryType>& types, std::size_t index);

// A palette the user picked, an entry or a file: its format from its name, else from its
// bytes: 768 or more, 6-bit VGA levels when no byte of the first 768 exceeds 63.
TPalette DecodePaletteFile(std::string_view name, TBytes bytes);

}  // namespace quiver
