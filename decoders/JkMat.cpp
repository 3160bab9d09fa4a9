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
//    4  int32     a colour index (the key colour of old tools; the game reads the cel's)
//    8  byte[32]  unused here
// Cel, C of them after the records, the first at 76 + 40 * R, each right after the
// last mipmap of the one before:
//    0  int32     w, width
//    4  int32     h, height
//    8  int32     transparent: 1 when the key colour is see-through
//   12  int32     the key colour's index, what the game's loader makes see-through
//   16  int32     zero
//   20  int32     M, mipmaps
//   24  pixels: w * h, then each further mipmap at half the size, rows top down

#include "decoders/DecodeSupport.h"
#include "decoders/Encode.h"
#include "decoders/EncodeSupport.h"
#include "decoders/Pictures.h"

#include <algorithm>
#include <cstring>
#include <limits>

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
    TImage image = NewPalettedImage(Format, SwatchSide, SwatchSide, palette);
    const TColourTable colours(image);
    const std::uint8_t index = static_cast<std::uint8_t>(U32(bytes.data() + HeaderSize + 4));
    for (std::size_t i = 0; i < SwatchSide * SwatchSide; ++i)
        colours.Put(image, i, index);
    return image;
}

// A texture MAT's header read and checked, and where its first cel starts.
struct TTextures {
    std::int64_t Cels = 0;
    std::int64_t Mode = 0;
    std::int64_t Bits = 0;
    std::uint64_t FirstCel = 0;
};

// The cel at *at, which moves past its mipmaps.
TImage Cel(TBytes bytes, const TTextures& textures, std::int64_t index, std::uint64_t& at, const TPalette& palette)
{
    using namespace decode;
    const std::string which = "cel " + std::to_string(index);
    Need(bytes, at, CelHeaderSize, Format, "the header of its " + which);
    const std::uint8_t* header = bytes.data() + at;
    const std::int64_t width = S32(header);
    const std::int64_t height = S32(header + 4);
    const bool transparent = S32(header + 8) != 0;
    const std::int64_t mipmaps = S32(header + 20);
    CheckPictureSize(Format, width, height);
    const std::uint64_t pixelSize = static_cast<std::uint64_t>(textures.Bits / 8);
    const std::uint64_t pixelBytes = static_cast<std::uint64_t>(width * height) * pixelSize;
    const std::uint64_t pixelsAt = at + CelHeaderSize;
    Need(bytes, pixelsAt, pixelBytes, Format,
         "the pixels of its " + std::to_string(width) + " x " + std::to_string(height) + " " + which);
    // The next cel follows the smaller mipmaps; a mipmap count beyond the halvings is
    // bounded by the sides reaching 1.
    std::uint64_t end = pixelsAt;
    std::int64_t w = width;
    std::int64_t h = height;
    for (std::int64_t level = 0; level < std::max<std::int64_t>(mipmaps, 1) && level < 32; ++level) {
        end += static_cast<std::uint64_t>(w * h) * pixelSize;
        w = std::max<std::int64_t>(w / 2, 1);
        h = std::max<std::int64_t>(h / 2, 1);
    }
    at = end;

    const std::uint8_t* source = bytes.data() + pixelsAt;
    if (textures.Bits == 8) {
        const int key = transparent ? static_cast<int>(U32(header + 12) & 0xFF) : -1;
        TImage image = NewPalettedImage(Format, width, height, palette, key);
        const TColourTable colours(image);
        for (std::size_t i = 0; i < pixelBytes; ++i)
            colours.Put(image, i, source[i]);
        NoteTransparency(image);
        return image;
    }
    // 16 bits: RGB 565, or with an alpha mode ARGB 1555.
    TImage image = NewImage(Format, width, height);
    const bool alpha = textures.Mode == 2;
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
    NoteTransparency(image);
    return image;
}

// The cels of a texture MAT, at most limit of them.
std::vector<TImage> Decode(TBytes bytes, const TPalette& palette, std::int64_t limit)
{
    using namespace decode;
    Need(bytes, 0, HeaderSize, Format, "the 76-byte header");
    const std::uint8_t* header = bytes.data();
    if (std::memcmp(header, "MAT ", 4) != 0)
        Damaged(Format, "it does not start with \"MAT \"");
    const std::int64_t kind = S32(header + 8);
    const std::int64_t records = S32(header + 12);
    TTextures textures;
    textures.Cels = S32(header + 16);
    textures.Mode = S32(header + 20);
    textures.Bits = S32(header + 24);
    if (records <= 0)
        Damaged(Format, "it holds " + std::to_string(records) + " records");
    if (kind == 0)
        return {Swatch(bytes, records, palette)};
    if (kind != 2 && kind != 3)
        Damaged(Format, "its kind " + std::to_string(kind) + " is none of 0, 2 and 3");
    if (textures.Bits != 8 && textures.Bits != 16)
        Unsupported(Format, "a texture of " + std::to_string(textures.Bits) + " bits a pixel (only 8 and 16 are)");

    std::uint64_t at = HeaderSize + TextureRecordSize * static_cast<std::uint64_t>(records);
    Need(bytes, HeaderSize, at - HeaderSize, Format, "its " + std::to_string(records) + " texture records");
    // Old files leave the cel count 0 and have one.
    const std::int64_t cels = std::min(std::max<std::int64_t>(textures.Cels, 1), limit);
    std::vector<TImage> images;
    std::uint64_t pixels = 0;
    for (std::int64_t i = 0; i < cels; ++i) {
        images.push_back(Cel(bytes, textures, i, at, palette));
        pixels += static_cast<std::uint64_t>(images.back().Width) * static_cast<std::uint64_t>(images.back().Height);
        if (pixels > MaxFramePixels)
            Damaged(Format, "its first " + std::to_string(i + 1) + " cels hold more than " +
                                std::to_string(MaxFramePixels) + " pixels, the most that is decoded");
    }
    return images;
}

}  // namespace

TImage DecodeJkMat(TBytes bytes, const TPalette& palette)
{
    return std::move(Decode(bytes, palette, 1).front());
}

std::vector<TImage> DecodeJkMatCels(TBytes bytes, const TPalette& palette)
{
    return Decode(bytes, palette, std::numeric_limits<std::int64_t>::max());
}

std::vector<std::uint8_t> EncodeJkMat(const std::vector<std::vector<TIndexedPicture>>& cels)
{
    // The record fields no reader here needs take the values the game's own files hold.
    constexpr std::uint32_t One = 0x3F800000;  // 1.0f
    encode::TByteWriter out;
    out.Bytes({reinterpret_cast<const std::uint8_t*>("MAT "), 4});
    out.U32(0x32);
    out.U32(2);
    out.U32(static_cast<std::uint32_t>(cels.size()));
    out.U32(static_cast<std::uint32_t>(cels.size()));
    out.U32(0);
    out.U32(8);
    out.Fill(0, 48);
    for (std::size_t i = 0; i < cels.size(); ++i) {
        out.U32(8);
        out.U32(0);
        for (int pad = 0; pad < 3; ++pad)
            out.U32(One);
        out.Fill(0, 16);
        out.U32(static_cast<std::uint32_t>(i));
    }
    for (const std::vector<TIndexedPicture>& mipmaps : cels) {
        const TIndexedPicture& first = mipmaps.front();
        out.S32(first.Width);
        out.S32(first.Height);
        out.U32(first.AnyTransparent() ? 1u : 0u);
        out.U32(0);
        out.U32(0);
        out.U32(static_cast<std::uint32_t>(mipmaps.size()));
        for (const TIndexedPicture& mipmap : mipmaps)
            for (std::size_t pixel = 0; pixel < mipmap.Indices.size(); ++pixel)
                out.U8(mipmap.Shows(pixel) ? mipmap.Indices[pixel] : 0u);
    }
    return out.Take();
}

}  // namespace quiver
