// Dark Forces BM. Integers are little-endian; pixels are palette indices stored by
// columns, each column bottom up.
//
// Header: (size=32)
//    0  char[4]   "BM " and 0x1E                 42 4D 20 1E
//    4  int16     W, width
//    6  int16     H, height
//    8  int16     used width; -2 marks a multiple BM
//   10  int16     used height; of a multiple BM, the frame count F
//   12  uint8     flags: bit 3 (0x08) makes colour 0 transparent (0x3E on walls, 0x08 on
//                 weapons, 0x36 opaque)
//   13  uint8     log2 of H
//   14  int16     compression: 0 none, 1 RLE, 2 RLE0
//   16  int32     D, the size of the compressed columns
//   20  byte[12]  zero
// Plain: W * H indices at 32, column after column.
// Compressed: D bytes of columns at 32, then int32[W] column offsets counted from 32.
// A column decodes to H pixels from control bytes c:
//   RLE   c < 0x80: the next c bytes are indices; else the next index repeats c - 0x80 times
//   RLE0  c < 0x80: the next c bytes are indices; else c - 0x80 pixels of colour 0
// Multiple BM (W = 1, used width -2), never compressed; at 32:
//    0  uint8     frame rate (0 for a switch)
//    1  uint8     2
//    2  uint32[F] frame offsets, counted from 34
// Frame at 34 + its offset: (size=28 + w * h)
//    0  int16     w
//    2  int16     h
//    4  int16     used width
//    6  int16     used height
//    8  int32     data size
//   12  uint8     log2 of h
//   13  byte[11]  unused
//   24  uint8     flags, as in the header
//   25  byte[3]   unused
//   28  uint8[w * h] indices, column after column, each bottom up

#include "decoders/DecodeSupport.h"
#include "decoders/Encode.h"
#include "decoders/EncodeSupport.h"
#include "decoders/Pictures.h"

#include <algorithm>
#include <cstring>

namespace quiver {

namespace {

constexpr const char* Format = "Dark Forces BM";
constexpr std::size_t HeaderSize = 32;
constexpr std::size_t FramesAt = 34;
constexpr std::size_t FrameHeaderSize = 28;
constexpr std::int16_t MultipleMark = -2;
constexpr std::uint8_t TransparentFlag = 0x08;

// Stored index (x, y from the bottom) into picture row order.
std::size_t PixelOf(std::int64_t x, std::int64_t storedY, std::int64_t width, std::int64_t height)
{
    return static_cast<std::size_t>((height - 1 - storedY) * width + x);
}

// The fields the pixels do not show, as the export's private chunk keeps them: flags,
// compression and, of a multiple BM, the frame rate (-1 for a single BM).
TImage NewBm(std::int64_t width, std::int64_t height, std::uint8_t flags, int compression, int rate,
             const TPalette& palette)
{
    TImage image = decode::NewPalettedImage(Format, width, height, palette, (flags & TransparentFlag) != 0 ? 0 : -1);
    image.Fields.Tag = "DFBM";
    image.Fields.Data = {flags, static_cast<std::uint8_t>(compression), static_cast<std::uint8_t>((rate >> 8) & 0xFF),
                         static_cast<std::uint8_t>(rate & 0xFF)};
    return image;
}

TImage Plain(TBytes pixels, std::int64_t width, std::int64_t height, std::uint8_t flags, int rate,
             const TPalette& palette)
{
    TImage image = NewBm(width, height, flags, 0, rate, palette);
    const decode::TColourTable colours(image);
    for (std::int64_t x = 0; x < width; ++x)
        for (std::int64_t y = 0; y < height; ++y)
            colours.Put(image, PixelOf(x, y, width, height), pixels[static_cast<std::size_t>(x * height + y)]);
    decode::NoteTransparency(image);
    return image;
}

TImage Compressed(TBytes bytes, std::int64_t width, std::int64_t height, std::uint8_t flags, int compression,
                  const TPalette& palette)
{
    using namespace decode;
    const std::uint64_t dataSize = U32(bytes.data() + 16);
    Need(bytes, HeaderSize, dataSize, Format, "its compressed columns");
    Need(bytes, HeaderSize + dataSize, 4 * static_cast<std::uint64_t>(width), Format,
         "the offsets of its " + std::to_string(width) + " columns");
    const TBytes data = bytes.subspan(HeaderSize, static_cast<std::size_t>(dataSize));
    const std::uint8_t* offsets = bytes.data() + HeaderSize + dataSize;

    TImage image = NewBm(width, height, flags, compression, -1, palette);
    const TColourTable colours(image);
    std::vector<std::uint8_t> column(static_cast<std::size_t>(height));
    for (std::int64_t x = 0; x < width; ++x) {
        std::uint64_t at = U32(offsets + 4 * x);
        std::int64_t filled = 0;
        // Every control byte is consumed, so the walk ends with the data at the latest.
        while (filled < height) {
            if (at >= data.size())
                Damaged(Format, "column " + std::to_string(x) + " ends after " + std::to_string(filled) + " of " +
                                    std::to_string(height) + " pixels, at the end of its " +
                                    std::to_string(data.size()) + " bytes of columns");
            const std::uint8_t control = data[at++];
            const std::int64_t count = control & 0x7F;
            const std::int64_t room = std::min(count, height - filled);
            if (control < 0x80) {
                Need(data, at, static_cast<std::uint64_t>(count), Format, "the pixels of column " + std::to_string(x));
                std::memcpy(column.data() + filled, data.data() + at, static_cast<std::size_t>(room));
                at += static_cast<std::uint64_t>(count);
            } else if (compression == 1) {
                Need(data, at, 1, Format, "a run of column " + std::to_string(x));
                std::memset(column.data() + filled, data[at++], static_cast<std::size_t>(room));
            } else {
                std::memset(column.data() + filled, 0, static_cast<std::size_t>(room));
            }
            filled += room;
        }
        for (std::int64_t y = 0; y < height; ++y)
            colours.Put(image, PixelOf(x, y, width, height), column[static_cast<std::size_t>(y)]);
    }
    NoteTransparency(image);
    return image;
}

bool IsMultiple(TBytes bytes)
{
    return decode::S16(bytes.data() + 4) == 1 && decode::S16(bytes.data() + 8) == MultipleMark;
}

// The frame count of a multiple BM, once its offsets are known to lie in the bytes.
std::int64_t FrameCount(TBytes bytes)
{
    using namespace decode;
    const std::int64_t frames = S16(bytes.data() + 10);
    if (frames <= 0)
        Damaged(Format, "the multiple BM holds " + std::to_string(frames) + " frames");
    Need(bytes, FramesAt, 4 * static_cast<std::uint64_t>(frames), Format,
         "the offsets of its " + std::to_string(frames) + " frames");
    return frames;
}

TImage Frame(TBytes bytes, std::int64_t index, const TPalette& palette)
{
    using namespace decode;
    const std::uint64_t frame = FramesAt + static_cast<std::uint64_t>(U32(bytes.data() + FramesAt + 4 * index));
    const std::string which = "frame " + std::to_string(index);
    Need(bytes, frame, FrameHeaderSize, Format, "the header of its " + which);
    const std::uint8_t* header = bytes.data() + frame;
    const std::int64_t width = S16(header);
    const std::int64_t height = S16(header + 2);
    CheckPictureSize(Format, width, height);
    Need(bytes, frame + FrameHeaderSize, static_cast<std::uint64_t>(width * height), Format,
         "the pixels of its " + which);
    return Plain(bytes.subspan(static_cast<std::size_t>(frame + FrameHeaderSize)), width, height, header[24],
                 bytes[HeaderSize], palette);
}

TImage Single(TBytes bytes, const TPalette& palette)
{
    using namespace decode;
    const std::int64_t width = S16(bytes.data() + 4);
    const std::int64_t height = S16(bytes.data() + 6);
    CheckPictureSize(Format, width, height);
    const std::uint8_t flags = bytes[12];
    const int compression = S16(bytes.data() + 14);
    if (compression == 1 || compression == 2)
        return Compressed(bytes, width, height, flags, compression, palette);
    if (compression != 0)
        Damaged(Format, "its compression " + std::to_string(compression) + " is none of 0, 1 and 2");
    Need(bytes, HeaderSize, static_cast<std::uint64_t>(width * height), Format,
         "the pixels of its " + std::to_string(width) + " x " + std::to_string(height) + " picture");
    return Plain(bytes.subspan(HeaderSize), width, height, flags, -1, palette);
}

void CheckHeader(TBytes bytes)
{
    using namespace decode;
    Need(bytes, 0, HeaderSize, Format, "the 32-byte header");
    if (std::memcmp(bytes.data(), "BM \x1E", 4) != 0)
        Damaged(Format, "it does not start with \"BM \" and 0x1E");
}

}  // namespace

TImage DecodeDfBm(TBytes bytes, const TPalette& palette)
{
    CheckHeader(bytes);
    if (IsMultiple(bytes)) {
        FrameCount(bytes);
        return Frame(bytes, 0, palette);
    }
    return Single(bytes, palette);
}

std::vector<TImage> DecodeDfBmFrames(TBytes bytes, const TPalette& palette)
{
    CheckHeader(bytes);
    std::vector<TImage> frames;
    if (!IsMultiple(bytes)) {
        frames.push_back(Single(bytes, palette));
        return frames;
    }
    const std::int64_t count = FrameCount(bytes);
    std::uint64_t pixels = 0;
    for (std::int64_t i = 0; i < count; ++i) {
        frames.push_back(Frame(bytes, i, palette));
        // Frames may share their bytes, so the file's size does not bound them.
        pixels += frames.back().Indices.size();
        if (pixels > MaxFramePixels)
            decode::Damaged(Format, "its first " + std::to_string(i + 1) + " frames hold more than " +
                                        std::to_string(MaxFramePixels) + " pixels, the most that is decoded");
    }
    return frames;
}

std::vector<std::uint8_t> EncodeDfBm(const TIndexedPicture& picture, std::uint8_t flags)
{
    const auto width = static_cast<std::size_t>(picture.Width);
    const auto height = static_cast<std::size_t>(picture.Height);
    int log2 = 0;
    while ((std::size_t{1} << (log2 + 1)) <= height)
        ++log2;
    encode::TByteWriter out;
    out.Reserve(HeaderSize + width * height);
    out.Bytes({reinterpret_cast<const std::uint8_t*>("BM \x1E"), 4});
    out.S16(picture.Width);
    out.S16(picture.Height);
    out.S16(picture.Width);
    out.S16(picture.Height);
    out.U8(flags);
    // Only a power of two has its logarithm here, as the game tiles those alone.
    out.U8((std::size_t{1} << log2) == height ? static_cast<std::uint32_t>(log2) : 0u);
    out.S16(0);
    out.U32(static_cast<std::uint32_t>(width * height));
    out.Fill(0, 12);
    for (std::size_t x = 0; x < width; ++x)
        for (std::size_t y = height; y-- > 0;) {
            const std::size_t pixel = y * width + x;
            out.U8(picture.Shows(pixel) ? picture.Indices[pixel] : 0u);
        }
    return out.Take();
}

}  // namespace quiver
