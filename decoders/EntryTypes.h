#pragma once

// What each entry of a container is, from its name, the container's kind and, in a WAD,
// its place between the section and map markers. One linear pass over the entry list
// with no reads of the data, so it serves containers of a million entries.

#include "containers/Container.h"
#include "containers/Opener.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quiver {

enum TEntryType : std::uint8_t {
    etUnknown,
    etContainer,
    etText,
    // Doom WADs
    etDoomMarker,
    etDoomMapMarker,
    etDoomMapLump,
    etDoomFlat,
    etDoomPatch,
    etDoomSprite,
    etDoomGraphic,
    etDoomPlaypal,
    etDoomColormap,
    etDoomTextures,
    etDoomPatchNames,
    etDoomEndScreen,
    etDoomSound,
    etDoomSpeakerSound,
    etDoomMusic,
    // Quake PAKs
    etQuakePicture,
    etQuakeConchars,
    etQuakePalette,
    etQuakeMiptex,
    // Dark Forces GOBs and LFDs
    etDfBm,
    etDfPalette,
    etLfdPalette,
    etLfdDelt,
    etLfdAnim,
    // Jedi Knight GOBs
    etJkMat,
    etJkColormap,
    // Found in several kinds
    etPcx,
    etPng,
    etBmp,
    etJpeg,
    etGif,
    etTga,
    etWav,
    etVoc,
    // Half-Life WAD3s: pictures that carry their palettes
    etHalfLifePicture,
    etHalfLifeMiptex,
    etEntryTypeCount
};

enum TEntryCategory { ecOther, ecPicture, ecPalette, ecSound, ecMap, ecText, ecContainer };

// A short description for people ("Doom flat", "Sound (DMX)") and what kind of thing
// the type is.
struct TEntryTypeInfo {
    const char* Description;
    TEntryCategory Category;
};

const TEntryTypeInfo& EntryTypeInfo(TEntryType type);
inline const char* EntryTypeDescription(TEntryType type)
{
    return EntryTypeInfo(type).Description;
}
inline TEntryCategory EntryCategory(TEntryType type)
{
    return EntryTypeInfo(type).Category;
}

// What a list shows in its Type column: the type's description, or for an unknown type
// the name's extension ("FILM file"; an LFD's stored type, a LAB's tag), or "File".
std::string EntryTypeText(std::string_view name, TEntryType type);

// One type for each entry of files, in their order. kind is the container's (ckNone
// when unknown): a WAD is walked marker by marker, the other kinds go by extension.
std::vector<TEntryType> ClassifyEntries(const TFileList& files, ContainerKind kind);

// Doom pictures outside the marker sections that no name gives away, in a WAD's types
// as ClassifyEntries found them: an unknown lump that PNAMES names and that holds a
// patch header, or any unknown lump whose bytes pass a strict walk of the patch
// structure (freedoom's PRBOOM). Unlike ClassifyEntries this reads the lumps.
void FindUnmarkedDoomPictures(TContainerFile& wad, std::vector<TEntryType>& types);

// The marker section of a WAD that an entry at position would lie in: etDoomFlat,
// etDoomSprite, etDoomPatch, or etUnknown outside them.
TEntryType DoomSectionAt(const TFileList& files, std::size_t position);

// The type of one name by itself, as in a container of the given kind that is no WAD:
// for files outside any container, such as a palette the user picks.
TEntryType ClassifyName(std::string_view name, ContainerKind kind = ckNone);

}  // namespace quiver
