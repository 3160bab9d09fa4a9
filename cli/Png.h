#pragma once

// Pictures as PNG files: compressed through libpng where the build has it, stored
// uncompressed otherwise (the cross build for Windows).

#include "decoders/Decoded.h"

#include <cstdint>
#include <vector>

namespace quiver::cli {

// The picture as a PNG file: RGBA where any pixel is transparent, RGB otherwise.
std::vector<std::uint8_t> EncodePng(const TImage& image);
// The same file with its pixels stored as they are, needing no library: larger, read by
// every PNG reader alike.
std::vector<std::uint8_t> EncodeUncompressedPng(const TImage& image);

}  // namespace quiver::cli
