#pragma once

// The decoder for each entry type, so a caller that classified an entry need not know
// the formats.

#include "decoders/Decoded.h"
#include "decoders/EntryTypes.h"

#include <vector>

namespace quiver {

// Whether DecodePicture handles the type. PNG, BMP, JPEG, GIF and TGA are left to the
// window's image library.
bool CanDecodePicture(TEntryType type);
TImage DecodePicture(TEntryType type, TBytes bytes, const TPalette& palette);
// Every frame of the picture: a multiple BM's frames, a MAT's cels; one for the others.
std::vector<TImage> DecodePictureFrames(TEntryType type, TBytes bytes, const TPalette& palette);
// How many frames DecodePictureFrames finds, as the first PictureHeaderBytes of the
// entry say, bounded by what entrySize bytes can hold: 1 for the types without frames
// and for a header too short to say.
inline constexpr std::size_t PictureHeaderBytes = 76;
std::size_t PictureFrameCount(TEntryType type, TBytes header, std::int64_t entrySize);

bool CanDecodeSound(TEntryType type);
TSound DecodeSound(TEntryType type, TBytes bytes);

// For the types of category ecPalette.
TPalette DecodePalette(TEntryType type, TBytes bytes);

}  // namespace quiver
