// Quake pictures. Integers are little-endian, signed.
//
// .lmp picture (gfx/*.lmp): (size=8 + W * H)
//    0  int32        W, width
//    4  int32        H, height
//    8  uint8[W * H] palette indices, rows top down; 255 is transparent
// conchars, the console font: no header, 128 x 128 indices (16384 bytes); 0 is
// transparent.
// .mip wall texture (miptex): (size=40 + ...)
//    0  char[16]     name, NUL-padded
//   16  uint32       W, width
//   20  uint32       H, height
//   24  uint32[4]    offsets of the four levels from the start: W x H, then each
//                    further level at half the size, all palette indices, rows top
//                    down; the smaller levels are made from the first, which is what
//                    is decoded

#include "decoders/DecodeSupport.h"
#include "decoders/Encode.h"
#include "decoders/EncodeSupport.h"
#include "decoders/Pictures.h"

namespace quiver {

namespace {

constexpr const char* PictureFormat = "Quake picture";
constexpr const char* ConcharsFormat = "Quake conchars";
constexpr std::size_t HeaderSize = 8;
constexpr int ConcharsSide = 128;
constexpr const char* MiptexFormat = "Quake texture";
constexpr std::size_t MiptexHeaderSize = 40;
constexpr std::size_t MiptexNameSize = 16;

}  // namespace

TImage DecodeQuakePicture(TBytes bytes, const TPalette& palette)
{
    using namespace decode;
    Need(bytes, 0, HeaderSize, PictureFormat, "the header");
    const std::int64_t width = S32(bytes.data());
    const std::int64_t height = S32(bytes.data() + 4);
    CheckPictureSize(PictureFormat, width, height);
    Need(bytes, HeaderSize, static_cast<std::uint64_t>(width * height), PictureFormat,
         "the pixels of its " + std::to_string(width) + " x " + std::to_string(height) + " picture");
    return decode::PalettedPicture(bytes.subspan(HeaderSize), width, height, palette, 255, PictureFormat);
}

TImage DecodeQuakeConchars(TBytes bytes, const TPalette& palette)
{
    decode::Need(bytes, 0, ConcharsSide * ConcharsSide, ConcharsFormat, "its 128 x 128 pixels");
    return decode::PalettedPicture(bytes, ConcharsSide, ConcharsSide, palette, 0, ConcharsFormat);
}

TImage DecodeQuakeMiptex(TBytes bytes, const TPalette& palette)
{
    using namespace decode;
    Need(bytes, 0, MiptexHeaderSize, MiptexFormat, "the 40-byte header");
    const std::int64_t width = U32(bytes.data() + 16);
    const std::int64_t height = U32(bytes.data() + 20);
    CheckPictureSize(MiptexFormat, width, height);
    const std::uint64_t pixels = U32(bytes.data() + 24);
    Need(bytes, pixels, static_cast<std::uint64_t>(width * height), MiptexFormat,
         "the pixels of its " + std::to_string(width) + " x " + std::to_string(height) + " texture");
    TImage image = decode::PalettedPicture(bytes.subspan(static_cast<std::size_t>(pixels)), width, height, palette, -1,
                                           MiptexFormat);
    // The name ties the texture to the faces of the maps; an import writes it back.
    image.Fields.Tag = "QMIP";
    image.Fields.Data.assign(bytes.begin(), bytes.begin() + MiptexNameSize);
    return image;
}

std::vector<std::uint8_t> EncodeQuakePicture(const TIndexedPicture& picture)
{
    encode::TByteWriter out;
    out.Reserve(HeaderSize + picture.Indices.size());
    out.S32(picture.Width);
    out.S32(picture.Height);
    for (std::size_t i = 0; i < picture.Indices.size(); ++i)
        out.U8(picture.Shows(i) ? picture.Indices[i] : 255u);
    return out.Take();
}

std::vector<std::uint8_t> EncodeQuakeMiptex(const std::string& name, const std::vector<TIndexedPicture>& levels)
{
    if (name.size() >= MiptexNameSize)
        throw EDecodeError("a Quake texture's name has at most 15 characters, not " + std::to_string(name.size()));
    if (levels.size() != 4)
        throw EDecodeError("a Quake texture has 4 levels, not " + std::to_string(levels.size()));
    encode::TByteWriter out;
    out.Bytes({reinterpret_cast<const std::uint8_t*>(name.data()), name.size()});
    out.Fill(0, MiptexNameSize - name.size());
    out.U32(static_cast<std::uint32_t>(levels[0].Width));
    out.U32(static_cast<std::uint32_t>(levels[0].Height));
    std::size_t at = MiptexHeaderSize;
    for (const TIndexedPicture& level : levels) {
        out.U32(static_cast<std::uint32_t>(at));
        at += level.Indices.size();
    }
    for (const TIndexedPicture& level : levels)
        out.Bytes(level.Indices);
    return out.Take();
}

}  // namespace quiver
