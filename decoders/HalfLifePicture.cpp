// Half-Life pictures, as WAD3s hold them: each carries its own palette. Integers are
// little-endian.
//
// qpic (lump type 0x42): (size=8 + W * H + 2 + 3 * C)
//    0  int32        W, width
//    4  int32        H, height
//    8  uint8[W * H] palette indices, rows top down
//       uint16       C, the colours that follow (256)
//       uint8[C][3]  the palette, RGB
// miptex (lump types 0x43, and 0x40 for decals): (size=40 + ...)
//    0  char[16]     name, NUL-padded; one starting with "{" shows index 255 as clear
//   16  uint32       W, width
//   20  uint32       H, height
//   24  uint32[4]    offsets of the four levels from the start, each at half the
//                    size of the last; the first is what is decoded
//       the palette as above, after the fourth level (W/8 x H/8)

#include "decoders/DecodeSupport.h"
#include "decoders/Pictures.h"

namespace quiver {

namespace {

constexpr const char* PictureFormat = "Half-Life picture";
constexpr const char* MiptexFormat = "Half-Life texture";
constexpr std::size_t MiptexHeaderSize = 40;
constexpr std::size_t MiptexNameSize = 16;

// The palette stored at offset: a count of colours, then as many RGB triples.
TPalette EmbeddedPalette(TBytes bytes, std::uint64_t offset, const char* format)
{
    using namespace decode;
    Need(bytes, offset, 2, format, "its colour count");
    const std::uint16_t colours = U16(bytes.data() + offset);
    if (colours == 0 || colours > 256)
        throw EDecodeError(std::string(format) + ": its palette holds " + std::to_string(colours) +
                           " colours, not 1 to 256");
    Need(bytes, offset + 2, 3u * colours, format, "its palette of " + std::to_string(colours) + " colours");
    TPalette palette = TPalette::Grey();
    for (std::size_t i = 0; i < colours; ++i) {
        const std::uint8_t* rgb = bytes.data() + offset + 2 + 3 * i;
        palette.Colors[i] = {rgb[0], rgb[1], rgb[2]};
    }
    return palette;
}

}  // namespace

TImage DecodeHalfLifePicture(TBytes bytes)
{
    using namespace decode;
    Need(bytes, 0, 8, PictureFormat, "the header");
    const std::int64_t width = S32(bytes.data());
    const std::int64_t height = S32(bytes.data() + 4);
    CheckPictureSize(PictureFormat, width, height);
    const auto pixels = static_cast<std::uint64_t>(width * height);
    Need(bytes, 8, pixels, PictureFormat,
         "the pixels of its " + std::to_string(width) + " x " + std::to_string(height) + " picture");
    const TPalette palette = EmbeddedPalette(bytes, 8 + pixels, PictureFormat);
    return decode::PalettedPicture(bytes.subspan(8), width, height, palette, -1, PictureFormat);
}

TImage DecodeHalfLifeMiptex(TBytes bytes)
{
    using namespace decode;
    Need(bytes, 0, MiptexHeaderSize, MiptexFormat, "the 40-byte header");
    const std::int64_t width = U32(bytes.data() + 16);
    const std::int64_t height = U32(bytes.data() + 20);
    CheckPictureSize(MiptexFormat, width, height);
    const std::uint64_t pixels = U32(bytes.data() + 24);
    Need(bytes, pixels, static_cast<std::uint64_t>(width * height), MiptexFormat,
         "the pixels of its " + std::to_string(width) + " x " + std::to_string(height) + " texture");
    const std::uint64_t smallest = U32(bytes.data() + 36);
    const TPalette palette = EmbeddedPalette(bytes, smallest + static_cast<std::uint64_t>((width / 8) * (height / 8)),
                                             MiptexFormat);
    const int transparent = bytes[0] == '{' ? 255 : -1;
    TImage image = decode::PalettedPicture(bytes.subspan(static_cast<std::size_t>(pixels)), width, height, palette,
                                           transparent, MiptexFormat);
    image.Fields.Tag = "HMIP";
    image.Fields.Data.assign(bytes.begin(), bytes.begin() + MiptexNameSize);
    return image;
}

}  // namespace quiver
