#pragma once

// Pictures as PNG files: compressed through libpng where the build has it, stored
// uncompressed otherwise. A paletted picture keeps its
// indices and its palette; a Doom picture's offsets go into a grAb chunk, other fields
// of the entry's format into a qvSr chunk (docs/cli.md draws both).

#include "decoders/Decoded.h"
#include "decoders/Import.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace quiver {

// zlib's levels, 1 (fastest) to 9 (smallest). On freedoom2.wad's pictures 3 takes half
// the time of 6 for files 3% larger, about as large as deutex writes them; 1 saves a
// little more time for 2% more (bench/run.sh measures 1, 3, 6 and 9).
inline constexpr int DefaultPngLevel = 3;

// What a PNG file of the picture holds, before compression.
struct TPngLayout {
    int Width = 0;
    int Height = 0;
    // 3 paletted, 2 RGB, 6 RGBA; one byte a channel.
    int ColourType = 2;
    int BytesPerPixel = 3;
    // Rows top down, without filter bytes.
    std::vector<std::uint8_t> Pixels;
    // Of a paletted picture: RGB triples, and the alpha of the first indices.
    std::vector<std::uint8_t> Palette;
    std::vector<std::uint8_t> Alphas;
    // Private chunks that go before the image data: type and data.
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> Chunks;
};

// A paletted picture as indices with PLTE (and tRNS for the see-through index, or for an
// index the picture leaves unused that stands for the pixels its format leaves out);
// RGBA where a picture's holes find no free index or it is truecolour with transparency;
// RGB otherwise.
TPngLayout LayOutPng(const TImage& image);

std::vector<std::uint8_t> EncodePng(const TImage& image, int level = DefaultPngLevel);
// The same file with its pixels stored as they are, needing no library: larger, read by
// every PNG reader alike.
std::vector<std::uint8_t> EncodeUncompressedPng(const TImage& image);

// A PNG file read for an import: any colour type and depth as RGBA; a paletted file also
// as its indices and palette; grAb offsets and the qvSr fields the export wrote. Fails
// with EQuiverError saying why (not a PNG, damaged, larger than MaxPictureSide), without
// naming the file.
TSourcePicture DecodePng(TBytes bytes);
// Whether this build reads PNG files: only through libpng.
bool CanReadPng();

}  // namespace quiver
