#pragma once

// The checks and helpers every decoder shares. Offsets and counts are 64-bit and every
// bounds test is written so that it cannot overflow.

#include "decoders/Decoded.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace quiver::decode {

// "<format> is damaged: <what>".
[[noreturn]] void Damaged(const char* format, const std::string& what);
// Refuses a picture larger than MaxPictureSide on a side, before anything is allocated.
[[noreturn]] void TooLarge(const char* format, std::int64_t width, std::int64_t height);

inline bool Within(std::size_t size, std::uint64_t offset, std::uint64_t count)
{
    return offset <= size && count <= size - offset;
}

// Fails unless count bytes at offset lie within bytes.
void Need(TBytes bytes, std::uint64_t offset, std::uint64_t count, const char* format, const std::string& what);

inline std::uint16_t U16(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

inline std::int16_t S16(const std::uint8_t* p)
{
    return static_cast<std::int16_t>(U16(p));
}

inline std::uint32_t U32(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

inline std::int32_t S32(const std::uint8_t* p)
{
    return static_cast<std::int32_t>(U32(p));
}

// Fails unless both sides hold at least one pixel and at most MaxPictureSide.
void CheckPictureSize(const char* format, std::int64_t width, std::int64_t height);
// A transparent picture of width x height, once both sides are checked.
TImage NewImage(const char* format, std::int64_t width, std::int64_t height);
// The same with its indices, all 0, to be coloured from palette by a TColourTable.
TImage NewPalettedImage(const char* format, std::int64_t width, std::int64_t height, const TPalette& palette,
                        int transparentIndex = -1);
// A picture of width x height palette indices, rows top down; pixels holds them all and
// both sides are checked.
TImage PalettedPicture(TBytes pixels, std::int64_t width, std::int64_t height, const TPalette& palette,
                       int transparentIndex, const char* format);
// "<format>: <what> is not decoded".
[[noreturn]] void Unsupported(const char* format, const std::string& what);

// A palette as four bytes a colour, ready to be copied into RGBA pixels.
class TColourTable {
public:
    explicit TColourTable(const TPalette& palette, int transparentIndex = -1);
    // The image's own palette and transparent index, as NewPalettedImage set them.
    explicit TColourTable(const TImage& image) : TColourTable(image.Palette, image.TransparentIndex) {}

    // image comes from NewPalettedImage.
    void Put(TImage& image, std::size_t pixel, std::uint8_t index) const
    {
        std::memcpy(image.Pixels.data() + pixel * 4, FRgba[index], 4);
        image.Indices[pixel] = index;
    }

private:
    std::uint8_t FRgba[256][4];
};

// 256 RGB triples of 8-bit levels at rgb, which holds 768 bytes.
TPalette RgbTriples(const std::uint8_t* rgb);

// Sets HasTransparency from the pixels themselves.
void NoteTransparency(TImage& image);

}  // namespace quiver::decode
