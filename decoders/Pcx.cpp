// ZSoft PCX, as Outlaws keeps its textures in LAB containers. Integers little-endian.
//
// Header: (size=128)
//    0  uint8     0x0A
//    1  uint8     version (5 for 256 colours)
//    2  uint8     encoding: 1 RLE, 0 none
//    3  uint8     bits a pixel in each plane: 8 here
//    4  uint16    xmin      W = xmax - xmin + 1
//    6  uint16    ymin      H = ymax - ymin + 1
//    8  uint16    xmax
//   10  uint16    ymax
//   12  uint16    horizontal and vertical resolution, 2 each
//   16  byte[48]  16-colour palette
//   64  uint8     reserved
//   65  uint8     P, planes: 1 (palette indices) or 3 (red, green, blue)
//   66  uint16    B, bytes of one plane of a scan line, at least W
//   68  byte[60]  palette kind, screen size, zero
// Image at 128: H scan lines, each P planes of B bytes, RLE coded as one stream: a byte
// 0xC0 + n stands for n copies of the byte after it; any other byte for itself.
// 256-colour palette: 0x0C and 256 RGB triples, the last 769 bytes of the file.

#include "decoders/DecodeSupport.h"
#include "decoders/Encode.h"
#include "decoders/EncodeSupport.h"
#include "decoders/Pictures.h"

#include <algorithm>
#include <cstring>

namespace quiver {

namespace {

constexpr const char* Format = "PCX picture";
constexpr std::size_t HeaderSize = 128;
constexpr std::size_t PaletteTrailer = 769;
constexpr std::uint8_t PaletteMark = 0x0C;

// Unpacks the scan lines one at a time from the coded stream.
class TScanLines {
public:
    TScanLines(TBytes stream, bool encoded, std::size_t lineBytes)
        : FStream(stream), FEncoded(encoded), FLine(lineBytes)
    {
    }

    const std::vector<std::uint8_t>& Next(std::int64_t row)
    {
        std::size_t filled = 0;
        while (filled < FLine.size()) {
            if (FPending > 0) {
                const std::size_t count = std::min(FPending, FLine.size() - filled);
                std::memset(FLine.data() + filled, FRunValue, count);
                filled += count;
                FPending -= count;
                continue;
            }
            if (FAt >= FStream.size())
                decode::Damaged(Format, "its image data ends in scan line " + std::to_string(row) + ", after " +
                                            std::to_string(FStream.size()) + " bytes");
            const std::uint8_t code = FStream[FAt++];
            if (FEncoded && code >= 0xC0) {
                if (FAt >= FStream.size())
                    decode::Damaged(Format, "its image data ends inside a run in scan line " + std::to_string(row));
                // A run may reach into the next scan line; the rest waits for it.
                FPending = code & 0x3F;
                FRunValue = FStream[FAt++];
            } else {
                FLine[filled++] = code;
            }
        }
        return FLine;
    }

private:
    TBytes FStream;
    bool FEncoded;
    std::vector<std::uint8_t> FLine;
    std::size_t FAt = 0;
    std::size_t FPending = 0;
    std::uint8_t FRunValue = 0;
};

}  // namespace

TImage DecodePcx(TBytes bytes, const TPalette& palette)
{
    using namespace decode;
    Need(bytes, 0, HeaderSize, Format, "the 128-byte header");
    const std::uint8_t* header = bytes.data();
    if (header[0] != 0x0A)
        Damaged(Format, "it starts with " + std::to_string(header[0]) + ", not 10");
    const int encoding = header[2];
    const int bits = header[3];
    const int planes = header[65];
    if (encoding > 1)
        Damaged(Format, "its encoding " + std::to_string(encoding) + " is neither 0 nor 1");
    if (bits != 8 || (planes != 1 && planes != 3))
        Unsupported(Format, "a picture of " + std::to_string(planes) + " planes of " + std::to_string(bits) +
                                " bits (only 8-bit pictures of 1 or 3 planes are)");
    const std::int64_t width = static_cast<std::int64_t>(U16(header + 8)) - U16(header + 4) + 1;
    const std::int64_t height = static_cast<std::int64_t>(U16(header + 10)) - U16(header + 6) + 1;
    CheckPictureSize(Format, width, height);
    const std::int64_t lineBytes = U16(header + 66);
    if (lineBytes < width)
        Damaged(Format, "a scan line of " + std::to_string(lineBytes) + " bytes cannot hold " + std::to_string(width) +
                            " pixels");

    TPalette colours = palette;
    std::size_t streamEnd = bytes.size();
    if (planes == 1 && bytes.size() >= HeaderSize + PaletteTrailer &&
        bytes[bytes.size() - PaletteTrailer] == PaletteMark) {
        streamEnd = bytes.size() - PaletteTrailer;
        const std::uint8_t* rgb = bytes.data() + streamEnd + 1;
        for (std::size_t i = 0; i < 256; ++i)
            colours.Colors[i] = {rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]};
    }

    TImage image = planes == 1 ? NewPalettedImage(Format, width, height, colours) : NewImage(Format, width, height);
    TScanLines lines(bytes.subspan(HeaderSize, streamEnd - HeaderSize), encoding == 1,
                     static_cast<std::size_t>(planes * lineBytes));
    const TColourTable table(image);
    for (std::int64_t y = 0; y < height; ++y) {
        const std::vector<std::uint8_t>& line = lines.Next(y);
        std::uint8_t* row = image.Pixels.data() + static_cast<std::size_t>(y * width * 4);
        for (std::int64_t x = 0; x < width; ++x) {
            if (planes == 1) {
                table.Put(image, static_cast<std::size_t>(y * width + x), line[static_cast<std::size_t>(x)]);
            } else {
                std::uint8_t* pixel = row + x * 4;
                pixel[0] = line[static_cast<std::size_t>(x)];
                pixel[1] = line[static_cast<std::size_t>(lineBytes + x)];
                pixel[2] = line[static_cast<std::size_t>(2 * lineBytes + x)];
                pixel[3] = 255;
            }
        }
    }
    return image;
}

std::vector<std::uint8_t> EncodePcx(const TIndexedPicture& picture, const TPalette& palette)
{
    const auto width = static_cast<std::size_t>(picture.Width);
    // Scan lines are an even number of bytes long.
    const std::size_t lineBytes = width + (width & 1);
    encode::TByteWriter out;
    out.U8(0x0A);
    out.U8(5);
    out.U8(1);
    out.U8(8);
    out.U16(0);
    out.U16(0);
    out.U16(static_cast<std::uint32_t>(picture.Width - 1));
    out.U16(static_cast<std::uint32_t>(picture.Height - 1));
    out.U16(72);
    out.U16(72);
    out.Fill(0, 48);
    out.U8(0);
    out.U8(1);
    out.U16(static_cast<std::uint32_t>(lineBytes));
    out.U16(1);
    out.Fill(0, 58);
    std::vector<std::uint8_t> line(lineBytes, 0);
    for (std::size_t y = 0; y < static_cast<std::size_t>(picture.Height); ++y) {
        std::copy_n(picture.Indices.begin() + static_cast<std::ptrdiff_t>(y * width), width, line.begin());
        // Runs stay within the scan line, as most readers expect.
        for (std::size_t x = 0; x < lineBytes;) {
            std::size_t run = 1;
            while (x + run < lineBytes && run < 63 && line[x + run] == line[x])
                ++run;
            if (run > 1 || line[x] >= 0xC0)
                out.U8(0xC0 + static_cast<std::uint32_t>(run));
            out.U8(line[x]);
            x += run;
        }
    }
    out.U8(PaletteMark);
    for (const TRgb& colour : palette.Colors) {
        out.U8(colour.R);
        out.U8(colour.G);
        out.U8(colour.B);
    }
    return out.Take();
}

}  // namespace quiver
