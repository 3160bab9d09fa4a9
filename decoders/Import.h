#pragma once

// Pictures and sounds made into the games' own formats, for an import: the kinds an
// import can make, the palette each needs, the matching of colours to it, and the
// choice of a kind from where a picture lands in a WAD. The reading of PNG and WAV
// files is the front ends'; everything after it is here.

#include "containers/Container.h"
#include "decoders/Decoded.h"
#include "decoders/EntryTypes.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quiver {

enum TImportKind : std::uint8_t { ikPatch, ikFlat, ikSound, ikLmp, ikMip, ikBm, ikVoc, ikMat, ikPcx };

struct TImportKindInfo {
    TImportKind Kind;
    // As --as names it, and for people.
    const char* Name;
    const char* Description;
    bool Sound;
    // The type of the palette entry the kind's indices refer to; etUnknown for a kind
    // that carries its own colours.
    TEntryType PaletteType;
    // What the entry's name ends in; "" for WAD lumps, which have no extensions.
    const char* Extension;
};

std::span<const TImportKindInfo> ImportKinds();
const TImportKindInfo& ImportKindInfo(TImportKind kind);
// The kind of that name, case ignored; nullptr for none.
const TImportKindInfo* FindImportKind(std::string_view name);
// The kind a file that replaces an entry of type becomes; nullptr for a type that no
// import makes.
const TImportKindInfo* ImportKindForType(TEntryType type);
// "patch, flat, ... or pcx", for messages and help.
std::string ImportKindNames();

// A picture as a file gave it: RGBA pixels; of a paletted file also its indices, its
// palette and how many colours that palette has.
struct TSourcePicture {
    TImage Image;
    int PaletteSize = 0;
};

struct TImportOptions {
    TImportKind Kind = ikPatch;
    // The colours the entry's indices refer to; nullptr when the container has none.
    // Only a PCX can do without.
    const TPalette* Palette = nullptr;
    // A patch without offsets of its own stands at its bottom centre, as sprites do,
    // rather than at its top left.
    bool Sprite = false;
    // The name a Quake texture carries inside, when the picture does not bring one.
    std::string TextureName;
};

// The entry's bytes made of one picture, or of several as the cels of a MAT. Fails with
// EQuiverError saying why, without naming the file.
std::vector<std::uint8_t> ImportPicture(const std::vector<TSourcePicture>& pictures, const TImportOptions& options);
// The entry's bytes of a sound kind, from any PCM sound: mixed to mono, 8 bits.
std::vector<std::uint8_t> ImportSound(const TSound& sound, TImportKind kind);

// The picture kind for a PNG added to a WAD at position (before the entry there; the
// count of entries for the end): a flat inside F_START..F_END, a sprite inside
// S_START..S_END, a patch inside P_START..P_END, elsewhere a graphic (a patch standing
// at its top left). sprite tells a sprite from the other patches.
TImportKind WadPictureKindAt(const TFileList& files, std::size_t position, bool& sprite);

// The index a colour matches in palette among the usable indices: the nearest by
// squared distance in RGB, the lowest index among equals.
std::uint8_t NearestColour(const TPalette& palette, const std::array<bool, 256>& usable, TRgb colour);

}  // namespace quiver
