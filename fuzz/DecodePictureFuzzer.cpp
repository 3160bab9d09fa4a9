// The picture decoders: the first byte picks one, the rest is the picture. A decoded
// picture must have the pixels its size promises and no side beyond the limit.

#include "decoders/Pictures.h"
#include "fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>

namespace {

using TPictureDecoder = quiver::TImage (*)(quiver::TBytes, const quiver::TPalette&);

constexpr TPictureDecoder Decoders[] = {
    quiver::DecodeDoomPatch, quiver::DecodeDoomFlat, quiver::DecodeQuakePicture, quiver::DecodeQuakeConchars,
    quiver::DecodeDfBm,      quiver::DecodePcx,      quiver::DecodeJkMat,
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace quiver;
    if (size == 0)
        return 0;
    const TPictureDecoder decode = Decoders[data[0] % std::size(Decoders)];
    const TBytes bytes(data + 1, size - 1);
    if (data[0] % std::size(Decoders) == 0)
        LooksLikeDoomPatch(bytes);
    TImage image;
    if (!fuzz::IgnoringQuiverErrors([&] { image = decode(bytes, TPalette::Grey()); }))
        return 0;
    if (image.Width < 1 || image.Height < 1 || image.Width > MaxPictureSide || image.Height > MaxPictureSide)
        fuzz::Violated("a picture of " + std::to_string(image.Width) + " x " + std::to_string(image.Height));
    if (image.Pixels.size() != static_cast<std::size_t>(image.Width) * static_cast<std::size_t>(image.Height) * 4)
        fuzz::Violated("a picture whose pixels do not match its size");
    return 0;
}
