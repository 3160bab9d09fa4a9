#pragma once

// The decoder for each entry type, so a caller that classified an entry need not know
// the formats.

#include "decoders/Decoded.h"
#include "decoders/EntryTypes.h"

namespace quiver {

// Whether DecodePicture handles the type. PNG, BMP, JPEG, GIF and TGA are left to the
// window's image library.
bool CanDecodePicture(TEntryType type);
TImage DecodePicture(TEntryType type, TBytes bytes, const TPalette& palette);

bool CanDecodeSound(TEntryType type);
TSound DecodeSound(TEntryType type, TBytes bytes);

// For the types of category ecPalette.
TPalette DecodePalette(TEntryType type, TBytes bytes);

}  // namespace quiver
