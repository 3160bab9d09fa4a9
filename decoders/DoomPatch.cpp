// Doom patch: the picture format of Doom's wall patches, sprites and screen graphics
// (TITLEPIC, STBAR, M_*). Integers are little-endian; offsets count from the start of
// the lump.
//
// Header: (size=8 + 4 * W)
//    0  int16      W, width in pixels
//    2  int16      H, height in pixels
//    4  int16      left offset of the origin (where a sprite stands)
//    6  int16      top offset of the origin
//    8  uint32[W]  column offsets: where each column's first post starts
// Column: posts until a top delta of 0xFF
//    0  uint8      top delta: the row the post starts at
//    1  uint8      N, the post's length in pixels
//    2  uint8      unused
//    3  uint8[N]   palette indices, top down
//  3+N  uint8      unused
// Rows that no post covers are transparent. Posts may reach below H; those pixels are
// dropped. A top delta no greater than the previous post's row is added to that row,
// which lets tall patches reach past row 254.

#include "decoders/DecodeSupport.h"
#include "decoders/Encode.h"
#include "decoders/EncodeSupport.h"
#include "decoders/Pictures.h"

#include <algorithm>

namespace quiver {

namespace {

constexpr const char* Format = "Doom patch";
constexpr std::size_t HeaderSize = 8;
constexpr std::uint8_t EndOfColumn = 0xFF;

}  // namespace

TImage DecodeDoomPatch(TBytes bytes, const TPalette& palette)
{
    using namespace decode;
    Need(bytes, 0, HeaderSize, Format, "the header");
    const std::int64_t width = S16(bytes.data());
    const std::int64_t height = S16(bytes.data() + 2);
    CheckPictureSize(Format, width, height);
    Need(bytes, HeaderSize, 4 * static_cast<std::uint64_t>(width), Format,
         "the offsets of its " + std::to_string(width) + " columns");

    TImage image = NewPalettedImage(Format, width, height, palette);
    image.HasOffsets = true;
    image.Offsets = {S16(bytes.data() + 4), S16(bytes.data() + 6)};
    const TColourTable colours(image);
    // Columns may share posts, but a lump that sends every column through the same long
    // chain would cost width times its size: a real patch walks far less than this.
    const std::uint64_t budget = bytes.size() + 8 * static_cast<std::uint64_t>(width * height);
    std::uint64_t walked = 0;
    for (std::int64_t x = 0; x < width; ++x) {
        std::uint64_t at = U32(bytes.data() + HeaderSize + 4 * x);
        int lastRow = -1;
        for (;;) {
            if (at >= bytes.size())
                Damaged(Format, "column " + std::to_string(x) + " runs past the end of the " +
                                    std::to_string(bytes.size()) + " bytes at offset " + std::to_string(at));
            const std::uint8_t top = bytes[at];
            if (top == EndOfColumn)
                break;
            Need(bytes, at, 3, Format, "a post of column " + std::to_string(x));
            const std::uint64_t length = bytes[at + 1];
            Need(bytes, at + 3, length, Format, "the pixels of a post of column " + std::to_string(x));
            const int row = top <= lastRow ? lastRow + top : top;
            lastRow = row;
            const std::uint8_t* source = bytes.data() + at + 3;
            for (std::int64_t i = 0; i < static_cast<std::int64_t>(length) && row + i < height; ++i)
                colours.Put(image, static_cast<std::size_t>((row + i) * width + x), source[i]);
            at += 4 + length;
            walked += 4 + length;
            if (walked > budget)
                Damaged(Format, "its columns walk more than " + std::to_string(budget) +
                                    " bytes of posts, far more than its pixels need");
        }
    }
    NoteTransparency(image);
    return image;
}

bool LooksLikeDoomPatch(TBytes bytes)
{
    using namespace decode;
    if (bytes.size() < HeaderSize)
        return false;
    const std::int64_t width = S16(bytes.data());
    const std::int64_t height = S16(bytes.data() + 2);
    if (width <= 0 || height <= 0 || width > MaxPictureSide || height > MaxPictureSide)
        return false;
    const std::uint64_t tableEnd = HeaderSize + 4 * static_cast<std::uint64_t>(width);
    if (!Within(bytes.size(), 0, tableEnd))
        return false;
    for (std::int64_t x = 0; x < width; ++x) {
        const std::uint64_t column = U32(bytes.data() + HeaderSize + 4 * x);
        if (column < tableEnd || column >= bytes.size())
            return false;
    }
    return true;
}

bool IsStrictDoomPatch(TBytes bytes)
{
    using namespace decode;
    if (!LooksLikeDoomPatch(bytes))
        return false;
    const std::int64_t width = S16(bytes.data());
    const std::int64_t height = S16(bytes.data() + 2);
    std::uint64_t end = HeaderSize + 4 * static_cast<std::uint64_t>(width);
    for (std::int64_t x = 0; x < width; ++x) {
        std::uint64_t at = U32(bytes.data() + HeaderSize + 4 * x);
        // Posts go down the column without overlap, so at most height of them.
        std::int64_t nextRow = 0;
        for (;;) {
            if (at >= bytes.size())
                return false;
            const std::uint8_t top = bytes[at];
            if (top == EndOfColumn) {
                end = std::max<std::uint64_t>(end, at + 1);
                break;
            }
            if (!Within(bytes.size(), at, 4))
                return false;
            const std::int64_t length = bytes[at + 1];
            if (length == 0 || top < nextRow || top + length > height ||
                !Within(bytes.size(), at + 4, static_cast<std::uint64_t>(length)))
                return false;
            nextRow = top + length;
            at += 4 + static_cast<std::uint64_t>(length);
        }
    }
    // Tools write the columns up to the end of the lump, padded at most to a multiple of 4.
    return bytes.size() - end < 4;
}

namespace {

// The highest row a post's top delta can name by itself.
constexpr int MaxTopDelta = 254;
// Longer runs are split, as deutex splits them.
constexpr int MaxPostLength = 128;

// Writes the posts of one column, tracking the row the last post started at so that a
// post below row 254 can be reached through top deltas relative to it.
class TColumnWriter {
public:
    explicit TColumnWriter(encode::TByteWriter& out) : FOut(out) {}

    void Post(int row, const std::uint8_t* pixels, int length)
    {
        Reach(row);
        FOut.U8(static_cast<std::uint32_t>(row <= MaxTopDelta && row > FLastRow ? row : row - FLastRow));
        FOut.U8(static_cast<std::uint32_t>(length));
        FOut.U8(length > 0 ? pixels[0] : 0);
        FOut.Bytes({pixels, static_cast<std::size_t>(length)});
        FOut.U8(length > 0 ? pixels[length - 1] : 0);
        FLastRow = row;
    }

    void End() { FOut.U8(EndOfColumn); }

private:
    // Empty posts as stepping stones until row can be named.
    void Reach(int row)
    {
        while (!(row <= MaxTopDelta && row > FLastRow) &&
               !(row - FLastRow <= FLastRow && row - FLastRow <= MaxTopDelta)) {
            const int step = FLastRow < MaxTopDelta ? MaxTopDelta : FLastRow + std::min(MaxTopDelta, FLastRow);
            Post(step, nullptr, 0);
        }
    }

    encode::TByteWriter& FOut;
    int FLastRow = -1;
};

}  // namespace

std::vector<std::uint8_t> EncodeDoomPatch(const TIndexedPicture& picture)
{
    const auto width = static_cast<std::size_t>(picture.Width);
    const auto height = static_cast<std::size_t>(picture.Height);
    encode::TByteWriter out;
    out.Reserve(HeaderSize + 4 * width + width * (height + 5));
    out.S16(picture.Width);
    out.S16(picture.Height);
    out.S16(picture.Offsets.Left);
    out.S16(picture.Offsets.Top);
    out.Fill(0, 4 * width);
    std::vector<std::uint8_t> column(height);
    for (std::size_t x = 0; x < width; ++x) {
        out.PatchU32(HeaderSize + 4 * x, static_cast<std::uint32_t>(out.Size()));
        for (std::size_t y = 0; y < height; ++y)
            column[y] = picture.Indices[y * width + x];
        TColumnWriter posts(out);
        std::size_t y = 0;
        while (y < height) {
            if (!picture.Shows(y * width + x)) {
                ++y;
                continue;
            }
            std::size_t end = y;
            while (end < height && end - y < MaxPostLength && picture.Shows(end * width + x))
                ++end;
            posts.Post(static_cast<int>(y), column.data() + y, static_cast<int>(end - y));
            y = end;
        }
        posts.End();
    }
    return out.Take();
}

}  // namespace quiver
