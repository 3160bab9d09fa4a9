#pragma once

// What the decoder tests share: a palette whose colours tell their indices apart, and a
// check that a decoder refuses its input with a message naming what is wrong.

#include "decoders/Decoded.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace quiver::test {

// Colour i is (i, 255 - i, 7 * i mod 256): no two indices share a colour.
inline TPalette DistinctPalette()
{
    TPalette palette;
    for (int i = 0; i < 256; ++i)
        palette.Colors[static_cast<std::size_t>(i)] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i),
                                                       static_cast<std::uint8_t>(7 * i)};
    return palette;
}

// A palette's colours as 768 bytes of RGB triples, as PLAYPAL and palette.lmp hold them.
inline std::string PaletteBytes(const TPalette& palette)
{
    std::string bytes;
    for (const TRgb& colour : palette.Colors)
        bytes += {static_cast<char>(colour.R), static_cast<char>(colour.G), static_cast<char>(colour.B)};
    return bytes;
}

// The pixel at (x, y) should be colour index of the distinct palette, opaque.
inline void ExpectIndex(const TImage& image, int x, int y, int index)
{
    const std::uint8_t* pixel = image.At(x, y);
    const TRgb colour = DistinctPalette().Colors[static_cast<std::size_t>(index)];
    EXPECT_EQ((std::vector<int>{pixel[0], pixel[1], pixel[2], pixel[3]}),
              (std::vector<int>{colour.R, colour.G, colour.B, 255}))
        << "pixel (" << x << ", " << y << ") should be index " << index;
}

inline void ExpectClear(const TImage& image, int x, int y)
{
    EXPECT_EQ(image.At(x, y)[3], 0) << "pixel (" << x << ", " << y << ") should be transparent";
}

// Runs decode, which must fail with an EDecodeError whose message holds every fragment.
template <class F>
void ExpectDecodeError(F&& decode, std::initializer_list<std::string> fragments)
{
    try {
        decode();
        ADD_FAILURE() << "decoded without an error";
    } catch (const EDecodeError& error) {
        for (const std::string& fragment : fragments)
            EXPECT_NE(std::string(error.what()).find(fragment), std::string::npos)
                << "\"" << error.what() << "\" does not say \"" << fragment << "\"";
    }
}

}  // namespace quiver::test
