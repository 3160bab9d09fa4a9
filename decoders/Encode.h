#pragma once

// Writers of the games' own picture and sound formats, the reverse of the decoders: each
// takes a picture already in the target palette (or 8-bit mono samples) and returns the
// entry's bytes. Choosing the palette, matching colours and checking a kind's limits
// happen before (decoders/Import.h); a writer refuses only what its format cannot hold.

#include "decoders/Decoded.h"

#include <cstdint>
#include <string>
#include <vector>

namespace quiver {

// A picture as palette indices, rows top down.
struct TIndexedPicture {
    int Width = 0;
    int Height = 0;
    std::vector<std::uint8_t> Indices;
    // 0 where a pixel is see-through, 1 where it shows; empty when every pixel shows.
    std::vector<std::uint8_t> Opaque;
    TPictureOffsets Offsets;

    bool Shows(std::size_t pixel) const { return Opaque.empty() || Opaque[pixel] != 0; }
    bool AnyTransparent() const;
};

// Doom: a patch of one post per run of shown pixels, the layout deutex writes (a post's
// unused bytes repeat its first and last pixel); rows past 254 through relative posts.
std::vector<std::uint8_t> EncodeDoomPatch(const TIndexedPicture& picture);
// Doom: a flat's raw indices. Every pixel must show.
std::vector<std::uint8_t> EncodeDoomFlat(const TIndexedPicture& picture);

// Quake: an .lmp picture; see-through pixels become 255.
std::vector<std::uint8_t> EncodeQuakePicture(const TIndexedPicture& picture);
// Quake: a .mip texture of name (at most 15 bytes) and its four levels, largest first.
std::vector<std::uint8_t> EncodeQuakeMiptex(const std::string& name, const std::vector<TIndexedPicture>& levels);

// Dark Forces: a single BM, uncompressed, with the given header flags; see-through
// pixels become colour 0, which the transparency flag (0x08) must then be set for.
std::vector<std::uint8_t> EncodeDfBm(const TIndexedPicture& picture, std::uint8_t flags);

// Jedi Knight: an 8-bit MAT of one or more cels, each given as its mipmaps, largest
// first; see-through pixels become the key colour 0, and a cel with any is marked
// transparent.
std::vector<std::uint8_t> EncodeJkMat(const std::vector<std::vector<TIndexedPicture>>& cels);

// An 8-bit RLE PCX with its palette appended.
std::vector<std::uint8_t> EncodePcx(const TIndexedPicture& picture, const TPalette& palette);

// Doom: a DMX sound of 8-bit mono samples, padded with 16 copies of each edge.
std::vector<std::uint8_t> EncodeDmxSound(const TSound& sound);
// A Creative Voice file of 8-bit mono samples in sound blocks, as Dark Forces plays them.
std::vector<std::uint8_t> EncodeVoc(const TSound& sound);

}  // namespace quiver
