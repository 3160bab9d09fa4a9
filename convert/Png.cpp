/*
 * Turns a TImage into a PNG file and a PNG file back into a TImage. LayOutPng chooses between
 * palette indices and plain colours and gathers the extra chunks, and both encoders write what it
 * lays out: EncodeUncompressedPng builds the file byte by byte, while EncodePng goes through
 * libpng where the build has it and otherwise falls back on the first. DecodePng reads the header,
 * then the rows, then the private chunks, in that order, as each step needs what the one before
 * left in libpng's structures. Inside libpng's calls an error is a jump, which the small functions
 * around them turn into false and a message, and their callers into an EQuiverError.
 */
#include "convert/Png.h"

#if QUIVER_HAS_PNG
#include <png.h>
#endif

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <new>
#include <string_view>

namespace quiver {

namespace {

// The checksum PNG uses for its chunks, one table lookup for each byte. It is inverted on the way
// in and on the way out, so the result for one block can be passed as crc to carry on with the
// next.
std::uint32_t Crc32(const std::uint8_t* data, std::size_t size, std::uint32_t crc = 0)
{
    // Built on the first call and kept for later ones.
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> entries{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            // One step for each bit of the byte. For n = 128 seven shifts bring c down to 1, and
            // the eighth step, finding the low bit set, leaves 0xEDB88320.
            for (int k = 0; k < 8; ++k)
                c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            entries[n] = c;
        }
        return entries;
    }();
    crc = ~crc;
    for (std::size_t i = 0; i < size; ++i)
        crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

void PutBig32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    // Highest byte first, as PNG stores its numbers: 300 becomes 0, 0, 1, 44.
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

void PutChunk(std::vector<std::uint8_t>& out, std::string_view type, const std::vector<std::uint8_t>& data)
{
    // The length counts the data alone, while the checksum at the end covers the four letters of
    // the type as well; hence start is taken after the length is written.
    PutBig32(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t start = out.size();
    out.insert(out.end(), type.begin(), type.end());
    out.insert(out.end(), data.begin(), data.end());
    PutBig32(out, Crc32(&out[start], out.size() - start));
}

void PutBig32(std::vector<std::uint8_t>& out, std::int32_t value)
{
    // The conversion keeps the bits, so -8 is written as FF FF FF F8 and Big32 reads it back as
    // -8.
    PutBig32(out, static_cast<std::uint32_t>(value));
}

// An index no pixel of the picture shows, other than its see-through one; the highest,
// as those are the least used; -1 when it has all 256.
int UnusedIndex(const TImage& image)
{
    std::array<bool, 256> used{};
    if (image.TransparentIndex >= 0)
        used[static_cast<std::size_t>(image.TransparentIndex)] = true;
    // A pixel with alpha 0 does not show its index, so that index may still be free.
    for (std::size_t i = 0; i < image.Indices.size(); ++i)
        if (image.Pixels[i * 4 + 3] != 0)
            used[image.Indices[i]] = true;
    for (int index = 255; index >= 0; --index)
        if (!used[static_cast<std::size_t>(index)])
            return index;
    return -1;
}

// Returns false when the picture would need a 257th index. The layout is partly filled by then, so
// the caller has to start again with a fresh one.
bool LayOutPaletted(const TImage& image, TPngLayout& layout)
{
    const std::size_t count = image.Indices.size();
    layout.Pixels = image.Indices;
    int hole = -1;
    for (std::size_t i = 0; i < count; ++i) {
        // Pixels that show, and those already at the see-through index, keep their index.
        if (image.Pixels[i * 4 + 3] != 0 || static_cast<int>(image.Indices[i]) == image.TransparentIndex)
            continue;
        // A pixel the format leaves out: it takes an index of its own.
        if (hole < 0) {
            // Looked for at the first such pixel and shared by the rest, so a picture without them
            // gives up no index.
            hole = UnusedIndex(image);
            if (hole < 0)
                return false;
        }
        layout.Pixels[i] = static_cast<std::uint8_t>(hole);
    }
    layout.ColourType = 3;
    layout.BytesPerPixel = 1;
    for (const TRgb& colour : image.Palette.Colors)
        layout.Palette.insert(layout.Palette.end(), {colour.R, colour.G, colour.B});
    const int last = std::max(hole, image.TransparentIndex);
    if (last >= 0) {
        // PNG lets the list of alphas end early and takes later colours as opaque, so it runs just
        // to the last see-through index. With no hole and a transparent index of 3 it is 255, 255,
        // 255, 0.
        layout.Alphas.assign(static_cast<std::size_t>(last) + 1, 255);
        // Either of the two may be -1, but not both here.
        for (int index : {hole, image.TransparentIndex})
            if (index >= 0)
                layout.Alphas[static_cast<std::size_t>(index)] = 0;
    }
    return true;
}

void LayOutTruecolour(const TImage& image, TPngLayout& layout)
{
    const int channels = image.HasTransparency ? 4 : 3;
    // PNG's colour types: 6 is RGB with alpha, 2 is RGB.
    layout.ColourType = channels == 4 ? 6 : 2;
    layout.BytesPerPixel = channels;
    if (channels == 4) {
        layout.Pixels = image.Pixels;
        return;
    }
    // Three bytes remain of every four: two pixels shrink from 8 bytes to 6.
    layout.Pixels.resize(image.Pixels.size() / 4 * 3);
    for (std::size_t from = 0, to = 0; from + 3 < image.Pixels.size(); from += 4, to += 3) {
        layout.Pixels[to] = image.Pixels[from];
        layout.Pixels[to + 1] = image.Pixels[from + 1];
        layout.Pixels[to + 2] = image.Pixels[from + 2];
    }
}

}  // namespace

TPngLayout LayOutPng(const TImage& image)
{
    // Must come before the product below, where a negative side cast to an unsigned type would
    // become huge.
    if (image.Width <= 0 || image.Height <= 0)
        throw EQuiverError("The picture could not be written as PNG: it has no pixels");
    TPngLayout layout;
    layout.Width = image.Width;
    layout.Height = image.Height;
    const std::size_t count = static_cast<std::size_t>(image.Width) * static_cast<std::size_t>(image.Height);
    // The indices are used when there is one for each pixel. Otherwise, or when LayOutPaletted
    // runs out of indices, the colours in Pixels are written.
    const bool paletted = image.Indices.size() == count && LayOutPaletted(image, layout);
    if (!paletted) {
        // Drops what a failed LayOutPaletted left behind, the sides included, so they are set
        // again.
        layout = TPngLayout();
        layout.Width = image.Width;
        layout.Height = image.Height;
        LayOutTruecolour(image, layout);
    }
    if (image.HasOffsets) {
        // Left, then top, four bytes each: ReadPrivateChunks expects these 8 bytes in this order.
        std::vector<std::uint8_t> offsets;
        PutBig32(offsets, static_cast<std::int32_t>(image.Offsets.Left));
        PutBig32(offsets, static_cast<std::int32_t>(image.Offsets.Top));
        layout.Chunks.emplace_back("grAb", std::move(offsets));
    }
    // The tag takes the first four bytes of the chunk with no length before it, so a tag of
    // another size could not be told from the data on reading.
    if (image.Fields.Tag.size() == 4) {
        std::vector<std::uint8_t> fields(image.Fields.Tag.begin(), image.Fields.Tag.end());
        fields.insert(fields.end(), image.Fields.Data.begin(), image.Fields.Data.end());
        layout.Chunks.emplace_back("qvSr", std::move(fields));
    }
    return layout;
}

std::vector<std::uint8_t> EncodeUncompressedPng(const TImage& image)
{
    const TPngLayout layout = LayOutPng(image);
    std::vector<std::uint8_t> file{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<std::uint8_t> header;
    PutBig32(header, static_cast<std::uint32_t>(layout.Width));
    PutBig32(header, static_cast<std::uint32_t>(layout.Height));
    // Eight bits a sample, the colour type, then the standard compression and filter methods and
    // no interlacing.
    header.insert(header.end(), {8, static_cast<std::uint8_t>(layout.ColourType), 0, 0, 0});
    PutChunk(file, "IHDR", header);
    if (!layout.Palette.empty())
        PutChunk(file, "PLTE", layout.Palette);
    if (!layout.Alphas.empty())
        PutChunk(file, "tRNS", layout.Alphas);
    // Written before the image data, after the palette and its alphas.
    for (const auto& [type, data] : layout.Chunks)
        PutChunk(file, type, data);

    // The rows with filter 0 before each, as a zlib stream of stored deflate blocks of
    // at most 65,535 bytes each.
    const std::size_t rowBytes = static_cast<std::size_t>(layout.Width) *
                                 static_cast<std::size_t>(layout.BytesPerPixel);
    std::vector<std::uint8_t> rows;
    rows.reserve(static_cast<std::size_t>(layout.Height) * (1 + rowBytes));
    for (std::size_t y = 0; y < static_cast<std::size_t>(layout.Height); ++y) {
        rows.push_back(0);
        const auto start = layout.Pixels.begin() + static_cast<std::ptrdiff_t>(y * rowBytes);
        rows.insert(rows.end(), start, start + static_cast<std::ptrdiff_t>(rowBytes));
    }
    // The two bytes that open a zlib stream. Read as one number, 30721, they divide by 31, as zlib
    // requires.
    std::vector<std::uint8_t> stream{0x78, 0x01};
    // The two sums of Adler-32, the checksum zlib wants. It is taken over the rows with their
    // filter bytes, before they are cut into blocks.
    std::uint32_t a = 1;
    std::uint32_t b = 0;
    for (std::uint8_t byte : rows) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    std::size_t at = 0;
    do {
        // Rows of 100,000 bytes give a block of 65,535 and a last one of 34,465.
        const std::size_t length = std::min<std::size_t>(rows.size() - at, 65535);
        const bool last = at + length == rows.size();
        // The lowest bit marks the last block; the zero bits above it say that the bytes are
        // stored as they are.
        stream.push_back(last ? 1 : 0);
        // The length goes in low byte first, unlike PNG's own numbers, and is followed by its
        // inverse as a check: 34,465 is written as A1 86 5E 79.
        stream.insert(stream.end(), {static_cast<std::uint8_t>(length), static_cast<std::uint8_t>(length >> 8),
                                     static_cast<std::uint8_t>(~length), static_cast<std::uint8_t>(~length >> 8)});
        stream.insert(stream.end(), rows.begin() + static_cast<std::ptrdiff_t>(at),
                      rows.begin() + static_cast<std::ptrdiff_t>(at + length));
        at += length;
    } while (at < rows.size());
    // The checksum closes the stream, with b in the upper half and the highest byte first.
    PutBig32(stream, (b << 16) | a);
    PutChunk(file, "IDAT", stream);
    PutChunk(file, "IEND", {});
    return file;
}

#if QUIVER_HAS_PNG

namespace {

// Plain characters with no destructor, so that the error handler can fill it and jump away. It
// belongs to the caller and is still there after the jump.
struct TPngFailure {
    char Message[200] = "";
};

// libpng requires that an error handler does not return, hence the jump. The text is copied first,
// cut to the 199 characters that fit, since it may not outlast the jump.
void OnPngError(png_structp png, png_const_charp message)
{
    auto* failure = static_cast<TPngFailure*>(png_get_error_ptr(png));
    std::snprintf(failure->Message, sizeof failure->Message, "%s", message);
    png_longjmp(png, 1);
}

// Given to libpng in place of its own handler, which would print the warnings.
void OnPngWarning(png_structp, png_const_charp) {}

void OnPngWrite(png_structp png, png_bytep data, png_size_t size)
{
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    bool grown = true;
    try {
        // An exception must not travel through libpng's C code, so running out of memory is caught
        // here and turned into a libpng error.
        out->insert(out->end(), data, data + size);
    } catch (const std::bad_alloc&) {
        grown = false;
    }
    // Jumps out only once nothing of the try block is alive.
    if (!grown)
        png_error(png, "out of memory");
}

// There is nothing to flush in a vector. The function exists because libpng, given none, would use
// its default, which takes the io pointer for a FILE.
void OnPngFlush(png_structp) {}

// libpng reports errors by a jump back to the setjmp here, so nothing between it and
// the calls that may jump has a destructor: the caller owns every buffer.
bool WriteWithLibpng(const TPngLayout& layout, png_bytepp rows, png_colorp palette, png_unknown_chunkp chunks,
                     int chunkCount, int level, std::vector<std::uint8_t>* out, TPngFailure* failure)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, failure, OnPngError, OnPngWarning);
    if (png == nullptr) {
        std::snprintf(failure->Message, sizeof failure->Message, "out of memory");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        std::snprintf(failure->Message, sizeof failure->Message, "out of memory");
        return false;
    }
    // An error in any call below comes back here with a nonzero value. png and info are set before
    // this point and left unchanged until the end, so they still hold what has to be freed.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, out, OnPngWrite, OnPngFlush);
    png_set_compression_level(png, level);
    // Comes before the palette and the alphas, which libpng checks against the colour type and
    // depth set here.
    png_set_IHDR(png, info, static_cast<png_uint_32>(layout.Width), static_cast<png_uint_32>(layout.Height), 8,
                 layout.ColourType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!layout.Palette.empty())
        png_set_PLTE(png, info, palette, static_cast<int>(layout.Palette.size() / 3));
    if (!layout.Alphas.empty())
        png_set_tRNS(png, info, layout.Alphas.data(), static_cast<int>(layout.Alphas.size()), nullptr);
    if (chunkCount > 0) {
        // With no list of names, the setting holds for every chunk libpng does not know.
        png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_ALWAYS, nullptr, 0);
        // Each chunk's location, PNG_HAVE_PLTE, places it after PLTE and tRNS, before IDAT.
        png_set_unknown_chunks(png, info, chunks, chunkCount);
    }
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

std::vector<std::uint8_t> EncodePng(const TImage& image, int level)
{
    TPngLayout layout = LayOutPng(image);
    // The layout has no padding, so row y starts at y times this. The row pointers lead straight
    // into layout.Pixels, which must not be resized until the file is written.
    const std::size_t rowBytes = static_cast<std::size_t>(layout.Width) *
                                 static_cast<std::size_t>(layout.BytesPerPixel);
    std::vector<png_bytep> rows(static_cast<std::size_t>(layout.Height));
    for (std::size_t y = 0; y < rows.size(); ++y)
        rows[y] = layout.Pixels.data() + y * rowBytes;
    std::vector<png_color> palette(layout.Palette.size() / 3);
    for (std::size_t i = 0; i < palette.size(); ++i)
        palette[i] = {layout.Palette[3 * i], layout.Palette[3 * i + 1], layout.Palette[3 * i + 2]};
    std::vector<png_unknown_chunk> chunks(layout.Chunks.size());
    for (std::size_t i = 0; i < chunks.size(); ++i) {
        auto& [type, data] = layout.Chunks[i];
        // Five bytes: the four letters of the type and the zero after them.
        std::memcpy(chunks[i].name, type.c_str(), 5);
        // Still owned by layout.Chunks, which has to outlive the writing.
        chunks[i].data = data.data();
        chunks[i].size = data.size();
        chunks[i].location = PNG_HAVE_PLTE;
    }
    std::vector<std::uint8_t> file;
    // zlib makes the image data a little smaller than the pixels, usually far smaller.
    file.reserve(layout.Pixels.size() / 2 + layout.Palette.size() + 256);
    TPngFailure failure;
    if (!WriteWithLibpng(layout, rows.data(), palette.data(), chunks.data(), static_cast<int>(chunks.size()), level,
                         &file, &failure))
        throw EQuiverError(std::string("The picture could not be written as PNG: ") + failure.Message);
    return file;
}

namespace {

// At does not go beyond the size of Bytes, which OnPngRead relies on when it subtracts the two.
struct TPngSource {
    TBytes Bytes;
    std::size_t At = 0;
};

void OnPngRead(png_structp png, png_bytep data, png_size_t size)
{
    auto* source = static_cast<TPngSource*>(png_get_io_ptr(png));
    // Compares with what is left instead of adding to At, so a huge size cannot wrap round. With
    // 10 bytes and At at 8, a request for 4 fails. png_error does not return, so the copy below is
    // not reached.
    if (size > source->Bytes.size() - source->At)
        png_error(png, "the file ends early");
    std::memcpy(data, source->Bytes.data() + source->At, size);
    source->At += size;
}

// Owns libpng's reading state; the calls that may jump back live in the functions
// below, each with its own setjmp and nothing with a destructor.
class TPngReader {
public:
    TPngReader()
    {
        FPng = png_create_read_struct(PNG_LIBPNG_VER_STRING, &FFailure, OnPngError, OnPngWarning);
        // FInfo stays null when either structure could not be made, so the one test below covers
        // both.
        if (FPng != nullptr)
            FInfo = png_create_info_struct(FPng);
        if (FInfo == nullptr)
            throw std::bad_alloc();
    }
    ~TPngReader() { png_destroy_read_struct(&FPng, &FInfo, nullptr); }
    // A copy would free the same structures twice, and libpng keeps the address of this object's
    // FFailure.
    TPngReader(const TPngReader&) = delete;
    TPngReader& operator=(const TPngReader&) = delete;

    png_structp Png() const { return FPng; }
    png_infop Info() const { return FInfo; }
    TPngFailure& Failure() { return FFailure; }

private:
    png_structp FPng = nullptr;
    png_infop FInfo = nullptr;
    TPngFailure FFailure;
};

// Reads the chunks up to the image data and sets the transformations: paletted files
// keep one byte an index, every other file becomes 8-bit RGBA.
bool ReadPngHeader(png_structp png, png_infop info, TPngSource* source, bool* paletted)
{
    // Each function that calls libpng sets its own place to jump to, since one set in a function
    // that has returned is no longer valid.
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_read_fn(png, source, OnPngRead);
    // libpng refuses a picture beyond these sides with an error, which also covers files that pass
    // the check in DecodePng.
    png_set_user_limits(png, MaxPictureSide, MaxPictureSide);
    // Five bytes a name, its zero included, as libpng expects; the 2 below is the number of names.
    // Chunks not asked for in this way are dropped on reading.
    static const png_byte kept[] = "grAb\0qvSr\0";
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_ALWAYS, kept, 2);
    png_read_info(png, info);
    const int colourType = png_get_color_type(png, info);
    *paletted = colourType == PNG_COLOR_TYPE_PALETTE;
    if (*paletted) {
        // Indices of 1, 2 or 4 bits are spread out to a byte each.
        png_set_packing(png);
    } else {
        // Grey of less than 8 bits grows to 8, and a transparent colour given apart becomes an
        // alpha channel. The calls after it cut 16 bits to 8, turn grey into RGB and add an opaque
        // alpha where there is none.
        png_set_expand(png);
        png_set_strip_16(png);
        png_set_gray_to_rgb(png);
        png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    }
    // Makes libpng put the passes of an interlaced file together into whole rows. It has to be
    // asked for before the update below.
    png_set_interlace_handling(png);
    // Brings info in line with the transformations; DecodePng sizes its buffer by the row length
    // this leaves.
    png_read_update_info(png, info);
    return true;
}

bool ReadPngRows(png_structp png, png_infop info, png_bytepp rows)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_image(png, rows);
    // Also reads the chunks after the image data into info, so private chunks placed there are
    // found as well.
    png_read_end(png, info);
    return true;
}

std::int32_t Big32(const png_byte* p)
{
    // Put together unsigned, since shifting a high byte into the sign bit of an int could
    // overflow.
    return static_cast<std::int32_t>((static_cast<std::uint32_t>(p[0]) << 24) |
                                     (static_cast<std::uint32_t>(p[1]) << 16) |
                                     (static_cast<std::uint32_t>(p[2]) << 8) | p[3]);
}

// To be called after ReadPngRows, when all chunks are in. The chunk data belongs to info, so it is
// copied out. Chunks of an unexpected size are passed over, and of several of one type the last
// counts.
void ReadPrivateChunks(png_structp png, png_infop info, TImage& image)
{
    png_unknown_chunkp chunks = nullptr;
    const int count = png_get_unknown_chunks(png, info, &chunks);
    for (int i = 0; i < count; ++i) {
        const png_unknown_chunk& chunk = chunks[i];
        const std::string_view type(reinterpret_cast<const char*>(chunk.name), 4);
        if (type == "grAb" && chunk.size == 8) {
            image.HasOffsets = true;
            image.Offsets = {Big32(chunk.data), Big32(chunk.data + 4)};
        } else if (type == "qvSr" && chunk.size >= 4) {
            image.Fields.Tag.assign(reinterpret_cast<const char*>(chunk.data), 4);
            image.Fields.Data.assign(chunk.data + 4, chunk.data + chunk.size);
        }
    }
}

}  // namespace

TSourcePicture DecodePng(TBytes bytes)
{
    static constexpr std::uint8_t Signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (bytes.size() < sizeof Signature || std::memcmp(bytes.data(), Signature, sizeof Signature) != 0)
        throw EQuiverError("not a PNG file");
    // IHDR comes first: its sides are checked before libpng allocates for them.
    if (bytes.size() >= 24) {
        // Eight bytes of signature, four of length and four of type put the width at 16 and the
        // height at 20, hence the 24 bytes needed. A shorter file goes on to libpng, whose reads
        // then fail in OnPngRead.
        const auto side = [&](std::size_t at) {
            return (static_cast<std::uint32_t>(bytes[at]) << 24) | (static_cast<std::uint32_t>(bytes[at + 1]) << 16) |
                   (static_cast<std::uint32_t>(bytes[at + 2]) << 8) | bytes[at + 3];
        };
        if (side(16) > MaxPictureSide || side(20) > MaxPictureSide)
            throw EQuiverError("the picture is " + std::to_string(side(16)) + " x " + std::to_string(side(20)) +
                               " pixels; at most " + std::to_string(MaxPictureSide) + " on a side are converted");
    }
    TPngReader reader;
    TPngSource source{bytes, 0};
    bool paletted = false;
    if (!ReadPngHeader(reader.Png(), reader.Info(), &source, &paletted))
        throw EQuiverError(std::string("not a readable PNG file: ") + reader.Failure().Message);
    TSourcePicture picture;
    TImage& image = picture.Image;
    image.Width = static_cast<int>(png_get_image_width(reader.Png(), reader.Info()));
    image.Height = static_cast<int>(png_get_image_height(reader.Png(), reader.Info()));
    if (image.Width <= 0 || image.Height <= 0)
        throw EQuiverError("the PNG file has no pixels");
    const std::size_t count = static_cast<std::size_t>(image.Width) * static_cast<std::size_t>(image.Height);
    // The length after the transformations: one byte a pixel for a paletted file, four for the
    // others.
    const std::size_t rowBytes = png_get_rowbytes(reader.Png(), reader.Info());
    std::vector<std::uint8_t> pixels(rowBytes * static_cast<std::size_t>(image.Height));
    std::vector<png_bytep> rows(static_cast<std::size_t>(image.Height));
    for (std::size_t y = 0; y < rows.size(); ++y)
        rows[y] = pixels.data() + y * rowBytes;
    if (!ReadPngRows(reader.Png(), reader.Info(), rows.data()))
        throw EQuiverError(std::string("the PNG file is damaged: ") + reader.Failure().Message);
    ReadPrivateChunks(reader.Png(), reader.Info(), image);

    if (!paletted) {
        pixels.resize(count * 4);
        image.Pixels = std::move(pixels);
    } else {
        png_colorp colours = nullptr;
        int colourCount = 0;
        png_get_PLTE(reader.Png(), reader.Info(), &colours, &colourCount);
        // These start as null and 0 because libpng leaves them alone when the file has no such
        // chunk.
        png_bytep alphas = nullptr;
        int alphaCount = 0;
        png_get_tRNS(reader.Png(), reader.Info(), &alphas, &alphaCount, nullptr);
        // The number of colours in the file, kept apart as the palette filled below may have room
        // for more.
        picture.PaletteSize = colourCount;
        for (int i = 0; i < colourCount && i < 256; ++i)
            image.Palette.Colors[static_cast<std::size_t>(i)] = {colours[i].red, colours[i].green, colours[i].blue};
        image.Indices.resize(count);
        image.Pixels.resize(count * 4);
        for (std::size_t y = 0; y < static_cast<std::size_t>(image.Height); ++y)
            std::memcpy(image.Indices.data() + y * static_cast<std::size_t>(image.Width), rows[y],
                        static_cast<std::size_t>(image.Width));
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint8_t index = image.Indices[i];
            // With 16 colours, index 16 is the first refused. The entry of the palette it would
            // pick was not set by the file.
            if (index >= colourCount)
                throw EQuiverError("the PNG file is damaged: a pixel's index " + std::to_string(index) +
                                   " lies beyond its " + std::to_string(colourCount) + " colours");
            const TRgb& colour = image.Palette.Colors[index];
            std::uint8_t* pixel = image.Pixels.data() + 4 * i;
            pixel[0] = colour.R;
            pixel[1] = colour.G;
            pixel[2] = colour.B;
            // The list of alphas may be shorter than the palette; colours beyond its end are
            // opaque. With one alpha, just index 0 can be see-through.
            pixel[3] = index < alphaCount ? alphas[index] : 255;
        }
    }
    // Steps over the alpha bytes, the fourth of each pixel. Partly see-through pixels count too,
    // and a single one makes LayOutTruecolour keep the alpha channel.
    for (std::size_t i = 3; i < image.Pixels.size(); i += 4)
        if (image.Pixels[i] != 255) {
            image.HasTransparency = true;
            break;
        }
    return picture;
}

bool CanReadPng()
{
    return true;
}

#else

std::vector<std::uint8_t> EncodePng(const TImage& image, int /*level*/)
{
    // There is no compression to set here, so the level has no effect and the file is larger than
    // its pixel data.
    return EncodeUncompressedPng(image);
}

TSourcePicture DecodePng(TBytes)
{
    throw EQuiverError("this build of Quiver reads no PNG files");
}

bool CanReadPng()
{
    // Lets a caller find out before it tries, as DecodePng in this build does nothing but throw.
    return false;
}

#endif

}  // namespace quiver
