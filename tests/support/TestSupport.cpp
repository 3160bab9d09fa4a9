/*
 * Gives tests scratch directories, a builder for binary layouts and small file helpers.
 * TByteBuilder appends to one vector and returns itself from each appending call, so a chain of
 * calls reads in the order of the bytes. String paths given to TTempDir::File, WriteFile and
 * ReadFile are taken as UTF-8, and File returns UTF-8 too, so its result can go straight to the
 * other two.
 */
#include "support/TestSupport.h"

#include "containers/Errors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

// Where the freedoom package put its WADs when the build was configured.
#ifndef QUIVER_FREEDOOM_DIR
#define QUIVER_FREEDOOM_DIR ""
#endif

namespace quiver::test {

namespace {

// Paths are UTF-8, as the core takes them; Windows would read a narrow one in its code page.
std::filesystem::path FromUtf8(const std::string& path)
{
    return std::filesystem::path(std::u8string(path.begin(), path.end()));
}

}  // namespace

TTempDir::TTempDir()
{
    std::random_device device;
    std::filesystem::path base = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::filesystem::path candidate = base / ("quiver-test-" + std::to_string(device()));
        // create_directory returns false when the directory already exists, so a name in use leads
        // to another draw instead of a shared directory. Other failures, such as a base that
        // cannot be written, throw at once.
        if (std::filesystem::create_directory(candidate)) {
            FPath = candidate;
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary directory");
}

TTempDir::~TTempDir()
{
    // A destructor must not throw, so the calls below report into this code, which is never read.
    // Permissions are widened before the iterator is incremented, because the increment is what
    // opens the directory just visited.
    std::error_code ignored;
    // Tests may leave read-only directories behind; give write access back first.
    for (auto it = std::filesystem::recursive_directory_iterator(FPath, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored))
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                     ignored);
    std::filesystem::remove_all(FPath, ignored);
}

std::string TTempDir::File(const std::string& name) const
{
    std::u8string path = (FPath / FromUtf8(name)).u8string();
    return std::string(path.begin(), path.end());
}

TByteBuilder& TByteBuilder::Str(const std::string& text)
{
    FBytes.insert(FBytes.end(), text.begin(), text.end());
    return *this;
}

TByteBuilder& TByteBuilder::Fixed(const std::string& text, std::size_t width)
{
    // Width 4 turns "AB" into 41 42 00 00 in hex, and "ABCDE" into the bytes of "ABCD" with no
    // terminating zero.
    for (std::size_t i = 0; i < width; ++i)
        FBytes.push_back(i < text.size() ? static_cast<std::uint8_t>(text[i]) : 0);
    return *this;
}

TByteBuilder& TByteBuilder::LE32(std::int32_t value)
{
    // Shifting the unsigned copy gives the two's complement bytes of negative values as well: -2
    // becomes FE FF FF FF, and 0x10000 becomes 00 00 01 00.
    auto v = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        FBytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    return *this;
}

TByteBuilder& TByteBuilder::LE16(std::int16_t value)
{
    auto v = static_cast<std::uint16_t>(value);
    FBytes.push_back(static_cast<std::uint8_t>(v));
    FBytes.push_back(static_cast<std::uint8_t>(v >> 8));
    return *this;
}

TByteBuilder& TByteBuilder::Byte(std::uint8_t value)
{
    FBytes.push_back(value);
    return *this;
}

TByteBuilder& TByteBuilder::Fill(std::size_t count, std::uint8_t value)
{
    FBytes.insert(FBytes.end(), count, value);
    return *this;
}

TByteBuilder& TByteBuilder::Bytes(const std::vector<std::uint8_t>& bytes)
{
    FBytes.insert(FBytes.end(), bytes.begin(), bytes.end());
    return *this;
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(FromUtf8(path), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A failed open leaves the stream in a failed state too, so a missing parent directory is
    // reported here.
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    WriteFile(path, std::string(bytes.begin(), bytes.end()));
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(FromUtf8(path), std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    std::ostringstream text;
    // An empty file inserts nothing and sets the fail bit of text, but str() still returns "", so
    // emptiness is not an error.
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> PathsBelow(const std::filesystem::path& dir)
{
    std::vector<std::string> paths;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir))
        paths.push_back(entry.path().lexically_relative(dir).generic_string());
    // Directory iteration has no specified order; sorting lets tests compare the result with a
    // fixed list.
    std::sort(paths.begin(), paths.end());
    return paths;
}

std::string Pattern(std::size_t count, unsigned seed)
{
    std::string bytes(count, '\0');
    std::uint32_t state = 2166136261u ^ seed;
    for (std::size_t i = 0; i < count; ++i) {
        // The unsigned state wraps modulo 2^32. The top byte is taken because the low bits of such
        // a recurrence repeat quickly, the lowest byte after at most 256 steps. Equal seeds give
        // equal bytes, and a shorter pattern is a prefix of a longer one.
        state = state * 1664525u + 1013904223u;
        bytes[i] = static_cast<char>(state >> 24);
    }
    return bytes;
}

std::vector<std::string> FileNames(const std::filesystem::path& dir)
{
    std::vector<std::string> names;
    for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string FindFreedoomWad(const std::string& name)
{
    // The package's own place, then Debian's games data.
    for (const char* dir : {QUIVER_FREEDOOM_DIR, "/usr/share/games/doom"}) {
        const std::filesystem::path candidate = std::filesystem::path(dir) / name;
        // An empty dir would make candidate relative to the working directory, so the first test
        // rules out a stray file there.
        if (*dir != '\0' && std::filesystem::is_regular_file(candidate))
            return candidate.string();
    }
    return "";
}

std::string ErrorOf(const std::function<void()>& action)
{
    // Exceptions of other types pass through to the caller. ADD_FAILURE marks the test failed
    // without leaving it, so the caller goes on with an empty message.
    try {
        action();
    } catch (const EQuiverError& error) {
        return error.what();
    }
    ADD_FAILURE() << "no error";
    return {};
}

}  // namespace quiver::test
