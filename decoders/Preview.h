#pragma once

// What the window's preview pane and quiver-cli export make of one entry. Reading and
// decoding are apart: the bytes are read from the container on the caller's thread,
// and decoding them touches nothing else, so it may run on any thread.

#include "containers/Container.h"
#include "decoders/Decoded.h"
#include "decoders/DoomMap.h"
#include "decoders/EntryBytes.h"
#include "decoders/EntryTypes.h"
#include "decoders/PaletteLookup.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace quiver {

// The first part of a larger entry that a preview reads.
inline constexpr std::int64_t PreviewBytes = 4 * 1024 * 1024;
// The most of an entry shown as text, and as a hex dump.
inline constexpr std::size_t PreviewTextBytes = 1024 * 1024;
inline constexpr std::size_t PreviewDumpBytes = 64 * 1024;
// The side of the picture a map's outline is drawn into.
inline constexpr int PreviewMapSide = 1024;

// The bytes a preview of one entry needs.
struct TPreviewSource {
    std::string Name;
    TEntryType Type = etUnknown;
    TEntryBytes Data;
    // Pictures: the container's palette for this entry; an empty name when it has none.
    std::string PaletteName;
    TEntryType PaletteType = etUnknown;
    TEntryBytes PaletteData;
    // Map markers: the lumps of the map.
    TEntryBytes Vertexes;
    TEntryBytes Linedefs;
    TLinedefFormat MapFormat = lfDoom;
};

TPreviewSource ReadPreviewSource(TContainerFile& container, const std::vector<TEntryType>& types,
                                 const TPaletteIndex& palettes, std::size_t index,
                                 std::int64_t maxBytes = PreviewBytes);

// A palette the user picked in place of the container's own.
struct TChosenPalette {
    TPalette Colors;
    std::string Name;
};

// The palette a picture was decoded in. Grey levels stand in for a container without a
// palette and for a palette that does not decode; the front ends say so, each in its
// own place, so the reason is kept rather than told.
struct TPaletteUse {
    // The palette entry, or the one the user picked; "" when the container has none.
    std::string Name;
    // Why grey levels were used: "no palette found", or why Name does not decode; ""
    // when its colours were.
    std::string Reason;

    bool Grey() const { return !Reason.empty(); }
    // "palette PLAYPAL", "grey levels (no palette found)", "grey levels (PLAYPAL: ...)".
    std::string Caption() const;
};

enum TPreviewKind {
    pvPicture,         // Image
    pvForeignPicture,  // the source's bytes, for an image library (PNG, BMP, JPEG, GIF, TGA)
    pvMap,             // Image: the outline
    pvSound,           // Sound
    pvText,            // Text
    pvHexDump,         // Text
};

struct TPreview {
    TPreviewKind Kind = pvHexDump;
    TImage Image;
    TSound Sound;
    std::string Text;
    // One line about what is shown: its size, palette, length or encoding.
    std::string Details;
    // A picture's palette, which Details names.
    TPaletteUse Palette;
    // Why the entry is shown as a hex dump although its type promised more.
    std::string Problem;
};

TPreview DecodePreview(const TPreviewSource& source, const TChosenPalette* chosen = nullptr);

// The picture of an entry CanDecodePicture takes, in the chosen palette, else in the
// container's: fails with EDecodeError. used, when given, says which palette.
TImage DecodeSourcePicture(const TPreviewSource& source, const TChosenPalette* chosen, TPaletteUse* used = nullptr);
// The same with every frame, as DecodePictureFrames.
std::vector<TImage> DecodeSourceFrames(const TPreviewSource& source, const TChosenPalette* chosen,
                                       TPaletteUse* used = nullptr);

// What an entry of a type converts to for use outside the game.
enum TConversion { cvNone, cvPng, cvWav };
TConversion ConversionOf(TEntryType type);

// "12 bytes", "3.5 KB", "1.2 MB".
std::string ShortSize(std::int64_t bytes);

}  // namespace quiver
