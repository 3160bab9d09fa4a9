#pragma once

// Pictures as PNG files, through libpng.

#include "decoders/Decoded.h"

#include <cstdint>
#include <vector>

namespace quiver::cli {

// The picture as a PNG file: RGBA where any pixel is transparent, RGB otherwise.
std::vector<std::uint8_t> EncodePng(const TImage& image);

}  // namespace quiver::cli
