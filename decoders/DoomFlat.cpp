// Doom flat: the floors and ceilings between F_START and F_END. No header: palette
// indices, rows top down.
//   4096 bytes   64 x 64, as Doom draws them
//   8192 bytes   64 x 128
//   n * n bytes  n x n (128 x 128, 256 x 256, ... in later ports)
//   other multiples of 64: 64 pixels wide (Heretic's 64 x 65)

#include "decoders/DecodeSupport.h"
#include "decoders/Encode.h"
#include "decoders/Pictures.h"

#include <cmath>

namespace quiver {

namespace {

constexpr const char* Format = "Doom flat";
constexpr std::int64_t FlatWidth = 64;

std::int64_t SquareSide(std::int64_t size)
{
    auto side = static_cast<std::int64_t>(std::sqrt(static_cast<double>(size)));
    while (side * side > size)
        --side;
    while ((side + 1) * (side + 1) <= size)
        ++side;
    return side * side == size ? side : 0;
}

}  // namespace

TImage DecodeDoomFlat(TBytes bytes, const TPalette& palette)
{
    using namespace decode;
    const auto size = static_cast<std::int64_t>(bytes.size());
    if (size == 0)
        Damaged(Format, "it holds no pixels");
    std::int64_t width = SquareSide(size);
    std::int64_t height = width;
    // 64 x 128 is no square, so it is one of these.
    if (width == 0 && size % FlatWidth == 0) {
        width = FlatWidth;
        height = size / FlatWidth;
    }
    if (width == 0)
        Damaged(Format, "its " + std::to_string(size) + " bytes are neither a square nor rows of 64 pixels");
    TImage image = NewPalettedImage(Format, width, height, palette);
    const TColourTable colours(image);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        colours.Put(image, i, bytes[i]);
    return image;
}

std::vector<std::uint8_t> EncodeDoomFlat(const TIndexedPicture& picture)
{
    if (picture.Width != picture.Height && picture.Width != FlatWidth)
        throw EDecodeError("a Doom flat is square or 64 pixels wide, not " + std::to_string(picture.Width) + " x " +
                           std::to_string(picture.Height));
    if (picture.AnyTransparent())
        throw EDecodeError("a Doom flat has no see-through pixels");
    return picture.Indices;
}

}  // namespace quiver
