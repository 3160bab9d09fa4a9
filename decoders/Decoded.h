#pragma once

// What the decoders make of an entry's bytes: a picture as RGBA pixels, a palette, PCM
// sound. Every decoder takes the bytes as a view and treats them as hostile: a size or
// offset is checked before it is used, and nothing is allocated from a header before it
// is bounded.

#include "containers/Errors.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace quiver {

using TBytes = std::span<const std::uint8_t>;

// Bytes that do not hold what their format promises, or a picture or sound too large to
// decode. The message names the format and the values that were wrong.
class EDecodeError : public EQuiverError {
public:
    explicit EDecodeError(const std::string& message) : EQuiverError(message) {}
};

// The most pixels a picture may have on either side. The formats read here hold 320 x 200
// screens and textures of a few hundred pixels; 4096 leaves room for modern add-ons and
// keeps one picture at most 64 MB as RGBA.
inline constexpr int MaxPictureSide = 4096;
// The most pixels the frames of one entry may have together.
inline constexpr std::uint64_t MaxFramePixels = static_cast<std::uint64_t>(MaxPictureSide) * MaxPictureSide;
// The most PCM bytes one sound may decode to: VOC silence blocks expand a few bytes into
// many samples.
inline constexpr std::size_t MaxSoundBytes = 64u * 1024 * 1024;
// The most channels and the highest rate a sound may have: what a WAV file written from
// it can say, and far beyond what the games play.
inline constexpr int MaxSoundChannels = 16;
inline constexpr int MaxSoundRate = 1000000;

struct TRgb {
    std::uint8_t R = 0;
    std::uint8_t G = 0;
    std::uint8_t B = 0;

    friend bool operator==(const TRgb&, const TRgb&) = default;
};

struct TPalette {
    std::array<TRgb, 256> Colors{};

    // Index i shown as the grey level i: the fallback when no palette is known.
    static TPalette Grey();

    friend bool operator==(const TPalette&, const TPalette&) = default;
};

// Where a Doom patch or sprite stands: its origin, counted from its top left pixel.
struct TPictureOffsets {
    int Left = 0;
    int Top = 0;

    friend bool operator==(const TPictureOffsets&, const TPictureOffsets&) = default;
};

// Fields of an entry's format that its pixels do not show and that writing the entry back
// needs (a Dark Forces BM's flags): a four-letter tag naming the layout, and the fields,
// big-endian as in a PNG chunk. docs/cli.md draws each layout.
struct TFormatFields {
    std::string Tag;
    std::vector<std::uint8_t> Data;
};

// Rows top down, four bytes a pixel in the order R, G, B, A (straight alpha); a pixel the
// format leaves out is transparent black.
struct TImage {
    int Width = 0;
    int Height = 0;
    std::vector<std::uint8_t> Pixels;
    // Whether any pixel is not fully opaque.
    bool HasTransparency = false;

    // A paletted picture as its entry stores it, so an export keeps every index: one
    // index a pixel in the order of Pixels, and the palette Pixels were coloured from.
    // Empty for a truecolour picture.
    std::vector<std::uint8_t> Indices;
    TPalette Palette;
    // The index the format makes see-through, or -1. Transparent pixels of any other
    // index are ones the format leaves out (the gaps between a patch's posts).
    int TransparentIndex = -1;
    bool HasOffsets = false;
    TPictureOffsets Offsets;
    TFormatFields Fields;

    const std::uint8_t* At(int x, int y) const
    {
        return Pixels.data() +
               (static_cast<std::size_t>(y) * static_cast<std::size_t>(Width) + static_cast<std::size_t>(x)) * 4;
    }
};

// Interleaved PCM as a WAV file stores it: 8-bit samples unsigned, wider ones signed
// little-endian.
struct TSound {
    int Rate = 0;
    int Channels = 0;
    int Bits = 0;
    std::vector<std::uint8_t> Samples;

    std::size_t FrameCount() const
    {
        const std::size_t frameBytes = static_cast<std::size_t>(Channels) * static_cast<std::size_t>(Bits / 8);
        return frameBytes == 0 ? 0 : Samples.size() / frameBytes;
    }
};

}  // namespace quiver
