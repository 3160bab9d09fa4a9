/*
 * Supplies what the format decoders share: errors in one wording, checks of ranges and sizes, and
 * the building of pictures and palettes. A paletted picture has its size checked, then its buffers
 * allocated, then each pixel coloured through a TColourTable, and last its transparency noted. The
 * checks throw EDecodeError, so the code after them can rely on the values.
 */
#include "decoders/Decoded.h"

#include "decoders/DecodeSupport.h"

namespace quiver {

TPalette TPalette::Grey()
{
    TPalette palette;
    for (int i = 0; i < 256; ++i) {
        const auto level = static_cast<std::uint8_t>(i);
        palette.Colors[static_cast<std::size_t>(i)] = {level, level, level};
    }
    return palette;
}

namespace decode {

void Damaged(const char* format, const std::string& what)
{
    throw EDecodeError(std::string(format) + " is damaged: " + what);
}

void TooLarge(const char* format, std::int64_t width, std::int64_t height)
{
    throw EDecodeError(std::string(format) + " of " + std::to_string(width) + " x " + std::to_string(height) +
                       " pixels is larger than " + std::to_string(MaxPictureSide) + " x " +
                       std::to_string(MaxPictureSide) + ", the most that is decoded");
}

void Need(TBytes bytes, std::uint64_t offset, std::uint64_t count, const char* format, const std::string& what)
{
    // A range that ends exactly at the last byte passes: of 10 bytes, 4 at offset 6 are accepted
    // and 5 are not.
    if (!Within(bytes.size(), offset, count))
        Damaged(format, "its " + std::to_string(bytes.size()) + " bytes end inside " + what + " (" +
                            std::to_string(count) + " bytes at offset " + std::to_string(offset) + ")");
}

void Unsupported(const char* format, const std::string& what)
{
    throw EDecodeError(std::string(format) + ": " + what + " is not decoded");
}

void CheckPictureSize(const char* format, std::int64_t width, std::int64_t height)
{
    // Tested before the upper limit, so -1 x 5000 is reported as damaged, not as too large. A side
    // of exactly MaxPictureSide is accepted.
    if (width <= 0 || height <= 0)
        Damaged(format, "its size " + std::to_string(width) + " x " + std::to_string(height) + " holds no pixels");
    if (width > MaxPictureSide || height > MaxPictureSide)
        TooLarge(format, width, height);
}

TImage NewImage(const char* format, std::int64_t width, std::int64_t height)
{
    // Has to come first: it bounds the casts to int and the product below, at most 4096 * 4096 * 4
    // = 67108864 bytes.
    CheckPictureSize(format, width, height);
    TImage image;
    image.Width = static_cast<int>(width);
    image.Height = static_cast<int>(height);
    // Zero bytes are transparent black, so a pixel the decoder never writes counts as left out.
    image.Pixels.assign(static_cast<std::size_t>(width * height * 4), 0);
    return image;
}

TImage NewPalettedImage(const char* format, std::int64_t width, std::int64_t height, const TPalette& palette,
                        int transparentIndex)
{
    TImage image = NewImage(format, width, height);
    // Index 0 may have an opaque colour while its pixel is still transparent; the two agree only
    // once Put has written that pixel.
    image.Indices.assign(static_cast<std::size_t>(width * height), 0);
    image.Palette = palette;
    image.TransparentIndex = transparentIndex;
    return image;
}

TImage PalettedPicture(TBytes pixels, std::int64_t width, std::int64_t height, const TPalette& palette,
                       int transparentIndex, const char* format)
{
    TImage image = NewPalettedImage(format, width, height, palette, transparentIndex);
    const TColourTable colours(image);
    // The span does not check pixels[i], so the caller must have made sure of width * height
    // bytes, 64000 for 320 x 200.
    for (std::size_t i = 0; i < image.Pixels.size() / 4; ++i)
        colours.Put(image, i, pixels[i]);
    NoteTransparency(image);
    return image;
}

TColourTable::TColourTable(const TPalette& palette, int transparentIndex)
{
    for (std::size_t i = 0; i < 256; ++i) {
        const TRgb& colour = palette.Colors[i];
        // The default of -1 matches no index and leaves all 256 colours opaque. The clear index
        // loses its colour as well as its alpha, so its pixels equal those the format leaves out.
        const bool clear = static_cast<int>(i) == transparentIndex;
        FRgba[i][0] = clear ? 0 : colour.R;
        FRgba[i][1] = clear ? 0 : colour.G;
        FRgba[i][2] = clear ? 0 : colour.B;
        FRgba[i][3] = clear ? 0 : 255;
    }
}

TPalette RgbTriples(const std::uint8_t* rgb)
{
    TPalette palette;
    // Index 2 takes bytes 6, 7 and 8, index 255 ends at byte 767; the length is not checked here.
    for (std::size_t i = 0; i < 256; ++i)
        palette.Colors[i] = {rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]};
    return palette;
}

void NoteTransparency(TImage& image)
{
    image.HasTransparency = false;
    // Starts at the first pixel's alpha byte and steps a pixel at a time. Call it after the last
    // pixel is written, since later changes do not update the flag.
    for (std::size_t i = 3; i < image.Pixels.size(); i += 4)
        if (image.Pixels[i] != 255) {
            image.HasTransparency = true;
            return;
        }
}

}  // namespace decode
}  // namespace quiver
