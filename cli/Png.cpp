/*
 * Turns a picture into the bytes of a PNG file, in RGBA when it has transparency and in RGB
 * otherwise. One encoder builds the file by hand: filtered rows are wrapped uncompressed in a zlib
 * stream and then in chunks with checksums. The other hands the pixels to libpng, and falls back
 * on the first when the build has no libpng.
 */
#include "cli/Png.h"

#if QUIVER_HAS_PNG
#include <png.h>
#endif

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <string_view>

namespace quiver::cli {

namespace {

// The rows as PNG filters them (filter 0 before each) in RGB or RGBA.
std::vector<std::uint8_t> Scanlines(const TImage& image, int channels)
{
    std::vector<std::uint8_t> rows;
    const auto width = static_cast<std::size_t>(image.Width);
    // A 2 by 2 picture in RGB takes 2 * (1 + 2 * 3) = 14 bytes.
    rows.reserve(static_cast<std::size_t>(image.Height) * (1 + width * static_cast<std::size_t>(channels)));
    for (int y = 0; y < image.Height; ++y) {
        rows.push_back(0);
        for (int x = 0; x < image.Width; ++x) {
            const std::uint8_t* pixel = image.At(x, y);
            // With three channels the copy stops before the pixel's fourth byte, its alpha.
            rows.insert(rows.end(), pixel, pixel + channels);
        }
    }
    return rows;
}

// The table is built on the first call and kept. Passing an earlier result as crc continues it
// over more data, since the inversion at the start undoes the one at the end.
std::uint32_t Crc32(const std::uint8_t* data, std::size_t size, std::uint32_t crc = 0)
{
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> entries{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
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
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// The length counts the data alone, while the checksum covers the type and the data, hence start
// is taken after the length is written.
void PutChunk(std::vector<std::uint8_t>& out, std::string_view type, const std::vector<std::uint8_t>& data)
{
    PutBig32(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t start = out.size();
    out.insert(out.end(), type.begin(), type.end());
    out.insert(out.end(), data.begin(), data.end());
    PutBig32(out, Crc32(&out[start], out.size() - start));
}

}  // namespace

std::vector<std::uint8_t> EncodeUncompressedPng(const TImage& image)
{
    const int channels = image.HasTransparency ? 4 : 3;
    // Checked before the casts to unsigned below, which would turn a negative size into a huge
    // one.
    if (image.Width <= 0 || image.Height <= 0)
        throw EQuiverError("The picture could not be written as PNG: it has no pixels");
    std::vector<std::uint8_t> file{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<std::uint8_t> header;
    PutBig32(header, static_cast<std::uint32_t>(image.Width));
    PutBig32(header, static_cast<std::uint32_t>(image.Height));
    // Eight bits per sample, then colour type 6 for RGBA or 2 for RGB; the zeros are the
    // compression, filter and interlace methods.
    header.insert(header.end(), {8, static_cast<std::uint8_t>(channels == 4 ? 6 : 2), 0, 0, 0});
    PutChunk(file, "IHDR", header);

    // A zlib stream of stored deflate blocks, at most 65,535 bytes each.
    const std::vector<std::uint8_t> rows = Scanlines(image, channels);
    std::vector<std::uint8_t> stream{0x78, 0x01};
    // The two sums of Adler-32, taken over the uncompressed rows. Reducing them at each byte keeps
    // both below 65,521, so they fit the two halves of the 32-bit result.
    std::uint32_t a = 1;
    std::uint32_t b = 0;
    for (std::uint8_t byte : rows) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    std::size_t at = 0;
    do {
        // A stored block holds its length in 16 bits. Rows of 70,000 bytes give a block of 65,535
        // and a last one of 4,465.
        const std::size_t length = std::min<std::size_t>(rows.size() - at, 65535);
        const bool last = at + length == rows.size();
        // The lowest bit marks the last block, and zero bits above it mean "stored". Each block
        // starts on a byte boundary, so a whole byte can be written.
        stream.push_back(last ? 1 : 0);
        // The length and its complement go low byte first, unlike the big-endian numbers of PNG
        // and the checksum that ends the stream.
        stream.insert(stream.end(), {static_cast<std::uint8_t>(length), static_cast<std::uint8_t>(length >> 8),
                                     static_cast<std::uint8_t>(~length), static_cast<std::uint8_t>(~length >> 8)});
        stream.insert(stream.end(), rows.begin() + static_cast<std::ptrdiff_t>(at),
                      rows.begin() + static_cast<std::ptrdiff_t>(at + length));
        at += length;
    } while (at < rows.size());
    PutBig32(stream, (b << 16) | a);
    PutChunk(file, "IDAT", stream);
    PutChunk(file, "IEND", {});
    return file;
}

#if QUIVER_HAS_PNG

namespace {

// libpng's simplified interface reports errors in the image's message instead of a jump
// out of the call, and frees what it allocated.
struct TPngImage {
    png_image Image{};

    // libpng checks the version on each call, so it must be set first; the other fields start as
    // zero.
    TPngImage() { Image.version = PNG_IMAGE_VERSION; }
    ~TPngImage() { png_image_free(&Image); }
    TPngImage(const TPngImage&) = delete;
    TPngImage& operator=(const TPngImage&) = delete;

    [[noreturn]] void Fail() const
    {
        throw EQuiverError(std::string("The picture could not be written as PNG: ") + Image.message);
    }
};

}  // namespace

std::vector<std::uint8_t> EncodePng(const TImage& image)
{
    const int channels = image.HasTransparency ? 4 : 3;
    std::vector<std::uint8_t> pixels;
    const std::uint8_t* data = image.Pixels.data();
    if (channels == 3) {
        pixels.reserve(image.Pixels.size() / 4 * 3);
        // Copies three bytes of every four and drops the alpha, so the data matches the RGB format
        // set below.
        for (std::size_t i = 0; i + 3 < image.Pixels.size(); i += 4)
            pixels.insert(pixels.end(), image.Pixels.begin() + static_cast<std::ptrdiff_t>(i),
                          image.Pixels.begin() + static_cast<std::ptrdiff_t>(i + 3));
        data = pixels.data();
    }

    TPngImage png;
    png.Image.width = static_cast<png_uint_32>(image.Width);
    png.Image.height = static_cast<png_uint_32>(image.Height);
    png.Image.format = channels == 4 ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    const auto stride = static_cast<png_int_32>(image.Width * channels);
    png_alloc_size_t size = 0;
    // Without a buffer this call only works out the size; the second call, with the same arguments
    // otherwise, writes the file into memory of that size.
    if (!png_image_write_to_memory(&png.Image, nullptr, &size, 0, data, stride, nullptr))
        png.Fail();
    std::vector<std::uint8_t> file(size);
    if (!png_image_write_to_memory(&png.Image, file.data(), &size, 0, data, stride, nullptr))
        png.Fail();
    // The second call stores the number of bytes it wrote in size, and the vector is cut to that.
    file.resize(size);
    return file;
}

#else

std::vector<std::uint8_t> EncodePng(const TImage& image)
{
    return EncodeUncompressedPng(image);
}

#endif

}  // namespace quiver::cli
