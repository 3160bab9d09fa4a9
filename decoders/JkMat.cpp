// Jedi Knight MAT: textures with mipmaps, or solid colours. Integers are 32-bit
// little-endian.
//
// Header: (size=76)
//    0  char[4]   "MAT "
//    4  int32     version, 0x32
//    8  int32     kind: 0 colours, 2 textures (3: textures with a palette after them)
//   12  int32     R, the records
//   16  int32     C, the cels (textures); 0 in a colour MAT
//   20  int32     colour mode: 0 indexed, 1 RGB, 2 RGBA
//   24  int32     bits a pixel: 8 (indices into a CMP palette) or 16
//   28  int32[12] channel bits and shifts of 16-bit MATs (not read: 565 or 1555 follows
//                 from the mode)
// Colour record (size=24), R of them at 76:
//    0  int32     0
//    4  int32     colour index
//    8  byte[16]  unused
// Texture record (size=40), R of them at 76:
//    0  int32     8
//    4  int32     transparent colour index
//    8  byte[32]  unused here
// Cel, C of them after the records, the first at 76 + 40 * R:
//    0  int32     w, width
//    4  int32     h, height
//    8  int32     transparent: 1 when the transparent colour is see-through
//   12  int32[2]  zero
//   20  int32     M, mipmaps
//   24  pixels: w * h, then each further mipmap at half the size, rows top down

#include "decoders/DecodeSupport.h"
#include "decoders/Pictures.h"

#include <cstring>

namespace quiver {

namespace {

constexpr const char* Format = "Jedi Knight MAT";
constexpr std::size_t HeaderSize = 76;
constexpr std::size_t ColourRecordSize = 24;
constexpr std::size_t TextureRecordSize = 40;
constexpr std::size_t CelHeaderSize = 24;
// A colour MAT is shown as a swatch of this side.
constexpr int SwatchSide = 16;

std::uint8_t Scale(unsigned value, int bits)
{
    return static_cast<std::uint8_t>(value * 255 / ((1u << bits) - 1));
}

TImage Swatch(TBytes bytes, std::int64_t records, const TPalette& palette)
{
    using namespace decode;
    Need(bytes, HeaderSize, ColourRecordSize * static_cast<std::uint64_t>(records), Format,
         "its " + std::to_string(records) + " colour records");
    TImage image = NewImage(Format, SwatchSide, SwatchSide);
    const TColourTable colours(palette);
    const std::uint8_t index = static_cast<std::uint8_t>(U32(bytes.data() + HeaderSize + 4));
    for (std::size_t i = 0; i < SwatchSide * SwatchSide; ++i)
        colours.Put(image, i, index);
    return image;
}

}  // namespace

TImage DecodeJkMat(TBytes bytes, const TPalette& palette)
{
    using namespace decode;
    Need(bytes, 0, HeaderSize, Format, "the 76-byte header");
    const std::uint8_t* header = bytes.data();
    if (std::memcmp(header, "MAT ", 4) != 0)
        Damaged(Format, "it does not start with \"MAT \"");
    const std::int64_t kind = S32(header + 8);
    const std::int64_t records = S32(header + 12);
    const std::int64_t mode = S32(header + 20);
    const std::int64_t bits = S32(header + 24);
    if (records <= 0)
        Damaged(Format, "it holds " + std::to_string(records) + " records");
    if (kind == 0)
        return Swatch(bytes, records, palette);
    if (kind != 2 && kind != 3)
        Damaged(Format, "its kind " + std::to_string(kind) + " is none of 0, 2 and 3");
    if (bits != 8 && bits != 16)
        Unsupported(Format, "a texture of " + std::to_string(bits) + " bits a pixel (only 8 and 16 are)");

    const std::uint64_t cel = HeaderSize + TextureRecordSize * static_cast<std::uint64_t>(records);
    Need(bytes, HeaderSize, cel - HeaderSize, Format, "its " + std::to_string(records) + " texture records");
    Need(bytes, cel, CelHeaderSize, Format, "the header of its first cel");
    const std::int64_t width = S32(bytes.data() + cel);
    const std::int64_t height = S32(bytes.data() + cel + 4);
    const bool transparent = S32(bytes.data() + cel + 8) != 0;
    CheckPictureSize(Format, width, height);
    const std::uint64_t pixelBytes = static_cast<std::uint64_t>(width * height * (bits / 8));
    const std::uint64_t pixelsAt = cel + CelHeaderSize;
    Need(bytes, pixelsAt, pixelBytes, Format,
         "the pixels of its " + std::to_string(width) + " x " + std::to_string(height) + " texture");

    TImage image = NewImage(Format, width, height);
    const std::uint8_t* source = bytes.data() + pixelsAt;
    if (bits == 8) {
        const int clear = transparent ? static_cast<int>(U32(bytes.data() + HeaderSize + 4) & 0xFF) : -1;
        const TColourTable colours(palette, clear);
        for (std::size_t i = 0; i < pixelBytes; ++i)
            colours.Put(image, i, source[i]);
    } else {
        // 16 bits: RGB 565, or with an alpha mode ARGB 1555.
        const bool alpha = mode == 2;
        for (std::size_t i = 0; i < pixelBytes / 2; ++i) {
            const unsigned value = U16(source + 2 * i);
            std::uint8_t* pixel = image.Pixels.data() + 4 * i;
            if (alpha) {
                pixel[0] = Scale((value >> 10) & 0x1F, 5);
                pixel[1] = Scale((value >> 5) & 0x1F, 5);
                pixel[2] = Scale(value & 0x1F, 5);
                pixel[3] = (value & 0x8000) != 0 ? 255 : 0;
            } else {
                pixel[0] = Scale((value >> 11) & 0x1F, 5);
                pixel[1] = Scale((value >> 5) & 0x3F, 6);
                pixel[2] = Scale(value & 0x1F, 5);
                pixel[3] = 255;
            }
        }
    }
    NoteTransparency(image);
    return image;
}

}  // namespace quiver
