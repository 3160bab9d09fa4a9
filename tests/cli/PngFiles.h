#pragma once

// PNG files as the cli tests read them back: through libpng's own reader, apart from
// quiver-cli's.

#include <png.h>

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <vector>

namespace quiver::test {

// The pixels of a PNG file as RGBA, whatever its colour type.
struct TPng {
    unsigned Width = 0;
    unsigned Height = 0;
    std::vector<std::uint8_t> Rgba;

    const std::uint8_t* At(unsigned x, unsigned y) const { return Rgba.data() + (y * Width + x) * 4; }
};

inline TPng ReadPng(const std::filesystem::path& path)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    TPng png;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        throw std::runtime_error(path.string() + ": " + image.message);
    image.format = PNG_FORMAT_RGBA;
    png.Width = image.width;
    png.Height = image.height;
    png.Rgba.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, png.Rgba.data(), 0, nullptr))
        throw std::runtime_error(path.string() + ": " + image.message);
    return png;
}

}  // namespace quiver::test
