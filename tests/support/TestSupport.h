#pragma once

// Helpers shared by the core tests: a private temporary directory and a byte builder
// that lays out a container in the test itself.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

// Skips a test whose subject Windows does not have (POSIX permissions, symbolic links
// without privileges, writing a file another program holds open), saying why.
#ifdef _WIN32
#define QUIVER_SKIP_ON_WINDOWS(reason) GTEST_SKIP() << "Not on Windows: " << (reason)
#else
#define QUIVER_SKIP_ON_WINDOWS(reason) static_cast<void>(0)
#endif

namespace quiver::test {

// An entry as a test writes or expects it: its name and its bytes.
struct TNamedData {
    std::string Name;
    std::string Data;

    friend bool operator==(const TNamedData&, const TNamedData&) = default;
};

class TTempDir {
public:
    TTempDir();
    ~TTempDir();
    TTempDir(const TTempDir&) = delete;
    TTempDir& operator=(const TTempDir&) = delete;

    const std::filesystem::path& Path() const { return FPath; }
    // The full path of name inside the directory, as a string.
    std::string File(const std::string& name) const;

private:
    std::filesystem::path FPath;
};

class TByteBuilder {
public:
    TByteBuilder& Str(const std::string& text);
    // text padded with zero bytes (or cut) to width bytes.
    TByteBuilder& Fixed(const std::string& text, std::size_t width);
    TByteBuilder& LE32(std::int32_t value);
    TByteBuilder& LE16(std::int16_t value);
    TByteBuilder& Byte(std::uint8_t value);
    TByteBuilder& Fill(std::size_t count, std::uint8_t value);
    TByteBuilder& Bytes(const std::vector<std::uint8_t>& bytes);

    std::size_t Size() const { return FBytes.size(); }
    const std::vector<std::uint8_t>& Data() const { return FBytes; }
    std::string Text() const { return std::string(FBytes.begin(), FBytes.end()); }

private:
    std::vector<std::uint8_t> FBytes;
};

void WriteFile(const std::string& path, const std::string& bytes);
void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes);
std::string ReadFile(const std::string& path);
// The names of the files and directories in dir itself, in byte order.
std::vector<std::string> FileNames(const std::filesystem::path& dir);
// Every file and directory below dir, as relative paths with "/", in byte order.
std::vector<std::string> PathsBelow(const std::filesystem::path& dir);
// count bytes of a repeating, position-dependent pattern, so misplaced data shows.
std::string Pattern(std::size_t count, unsigned seed = 0);
// The message of the EQuiverError that action throws; a test failure when it throws none.
std::string ErrorOf(const std::function<void()>& action);
// The path of one of Debian's freedoom WADs ("freedoom2.wad"), "" when not installed.
std::string FindFreedoomWad(const std::string& name);

}  // namespace quiver::test
