#include "cli/Png.h"

#if QUIVER_HAS_PNG
#include <png.h>
#endif

#include <cstdlib>
#include <memory>

namespace quiver::cli {

#if QUIVER_HAS_PNG

namespace {

// libpng's simplified interface reports errors in the image's message instead of a jump
// out of the call, and frees what it allocated.
struct TPngImage {
    png_image Image{};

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
    if (!png_image_write_to_memory(&png.Image, nullptr, &size, 0, data, stride, nullptr))
        png.Fail();
    std::vector<std::uint8_t> file(size);
    if (!png_image_write_to_memory(&png.Image, file.data(), &size, 0, data, stride, nullptr))
        png.Fail();
    file.resize(size);
    return file;
}

#else

std::vector<std::uint8_t> EncodePng(const TImage&)
{
    throw EQuiverError("This build of quiver-cli cannot write PNG files");
}

#endif

}  // namespace quiver::cli
