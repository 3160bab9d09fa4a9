#pragma once

// Decoders of the pictures the containers hold. Each takes the entry's bytes and, for an
// 8-bit format, the palette to colour it with; each fails with EDecodeError.

#include "decoders/Decoded.h"

#include <vector>

namespace quiver {

// Doom's patches, sprites and screen graphics: columns of posts, transparent where no
// post covers a pixel.
TImage DecodeDoomPatch(TBytes bytes, const TPalette& palette);
// Whether the bytes hold a plausible patch header and column table: for lumps whose
// name says nothing.
bool LooksLikeDoomPatch(TBytes bytes);
// Whether every column walks down as a patch's does, post after post inside the
// picture, to an end marker, and the columns fill the lump to its end: for lumps that
// neither a marker section nor a name nor PNAMES makes pictures.
bool IsStrictDoomPatch(TBytes bytes);

// A raw flat: 64 x 64, 64 x 128, any other square size, or 64 pixels wide.
TImage DecodeDoomFlat(TBytes bytes, const TPalette& palette);

// A Quake .lmp picture; colour 255 is transparent.
TImage DecodeQuakePicture(TBytes bytes, const TPalette& palette);
// Quake's 128 x 128 console font; colour 0 is transparent.
TImage DecodeQuakeConchars(TBytes bytes, const TPalette& palette);
// A Quake wall texture (.mip): its full-size level, with its name in the fields.
TImage DecodeQuakeMiptex(TBytes bytes, const TPalette& palette);
// A Half-Life picture (a WAD3's qpic), in the palette it carries.
TImage DecodeHalfLifePicture(TBytes bytes);
// A Half-Life texture: its full-size level in the palette it carries, with its name in
// the fields; a name starting with "{" makes colour 255 transparent.
TImage DecodeHalfLifeMiptex(TBytes bytes);

// A Dark Forces BM; of a multiple BM, the first frame.
TImage DecodeDfBm(TBytes bytes, const TPalette& palette);
// Every frame of a multiple BM; a single BM as its one frame.
std::vector<TImage> DecodeDfBmFrames(TBytes bytes, const TPalette& palette);

// An 8-bit PCX coloured by its own palette (the given one when it has none), or a
// 24-bit one.
TImage DecodePcx(TBytes bytes, const TPalette& palette);

// A Jedi Knight MAT: the first mipmap of the first cel, or a swatch of a colour MAT.
TImage DecodeJkMat(TBytes bytes, const TPalette& palette);
// The first mipmap of every cel; a colour MAT as its one swatch.
std::vector<TImage> DecodeJkMatCels(TBytes bytes, const TPalette& palette);

}  // namespace quiver
