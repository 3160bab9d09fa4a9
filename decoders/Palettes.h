#pragma once

// Decoders of the palettes the containers hold; each fails with EDecodeError.

#include "decoders/Decoded.h"

namespace quiver {

// Doom's PLAYPAL: the first of its palettes, the one the game shows normally.
TPalette DecodePlaypal(TBytes bytes);
// Quake's gfx/palette.lmp.
TPalette DecodeQuakePalette(TBytes bytes);
// A Dark Forces .PAL of 6-bit VGA levels, scaled to 8 bits.
TPalette DecodeDfPal(TBytes bytes);
// An LFD PLTT block: the colours from its first to its last index, laid over base.
TPalette DecodeLfdPltt(TBytes bytes, const TPalette& base = TPalette::Grey());
// The palette of a Jedi Knight .CMP colormap.
TPalette DecodeJkCmp(TBytes bytes);

}  // namespace quiver
