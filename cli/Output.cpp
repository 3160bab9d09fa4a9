#include "cli/Output.h"

#include "containers/Errors.h"

#include <charconv>
#include <cstdint>
#include <cstring>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace quiver::cli {

namespace {

bool IsControlByte(char c)
{
    return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
}

[[noreturn]] void FailWrite()
{
    throw EQuiverError("Cannot write to standard output");
}

}  // namespace

TOutput::~TOutput()
{
    if (FUsed > 0)
        std::fwrite(FBuffer.get(), 1, FUsed, FFile);
}

void TOutput::WriteBuffer()
{
    if (FUsed > 0 && std::fwrite(FBuffer.get(), 1, FUsed, FFile) != FUsed)
        FailWrite();
    FUsed = 0;
}

TOutput& TOutput::WriteThrough(std::string_view text)
{
    WriteBuffer();
    if (text.size() < BufferSize)
        return *this << text;
    if (std::fwrite(text.data(), 1, text.size(), FFile) != text.size())
        FailWrite();
    return *this;
}

namespace {

// Whether any of the eight bytes of word is below 0x20 or is 0x7F: a listing asks once
// per eight bytes of every name, and names almost never hold one.
bool HasControlByte(std::uint64_t word)
{
    constexpr std::uint64_t ones = 0x0101010101010101;
    constexpr std::uint64_t highs = 0x8080808080808080;
    std::uint64_t below = (word - ones * 0x20) & ~word & highs;
    std::uint64_t del = word ^ (ones * 0x7F);
    del = (del - ones) & ~del & highs;
    return (below | del) != 0;
}

bool HasControlByte(std::string_view text)
{
    std::size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + i, 8);
        if (HasControlByte(word))
            return true;
    }
    for (; i < text.size(); ++i)
        if (IsControlByte(text[i]))
            return true;
    return false;
}

}  // namespace

TOutput& TOutput::PutPlainName(std::string_view name)
{
    if (name.size() > BufferSize - FUsed) {
        WriteBuffer();
        if (name.size() >= BufferSize)
            return *this << PlainName(name);
    }
    char* plain = FBuffer.get() + FUsed;
    std::memcpy(plain, name.data(), name.size());
    if (HasControlByte(name))
        for (std::size_t i = 0; i < name.size(); ++i)
            plain[i] = IsControlByte(plain[i]) ? '?' : plain[i];
    FUsed += name.size();
    return *this;
}

void TOutput::Flush()
{
    WriteBuffer();
    if (std::fflush(FFile) != 0)
        FailWrite();
}

std::string JsonString(std::string_view text)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string json;
    json.reserve(text.size() + 2);
    json += '"';
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            json += '\\';
            json += c;
        } else if (byte < 0x20 || byte >= 0x7F) {
            json += "\\u00";
            json += digits[byte >> 4];
            json += digits[byte & 15];
        } else {
            json += c;
        }
    }
    json += '"';
    return json;
}

std::string PlainName(std::string_view name)
{
    std::string plain(name);
    for (char& c : plain)
        if (IsControlByte(c))
            c = '?';
    return plain;
}

TStandardOutputFile::TStandardOutputFile(std::FILE* file) : FFile(file)
{
#ifdef _WIN32
    // Entry data is binary: no line-end translation.
    _setmode(_fileno(file), _O_BINARY);
#endif
}

std::int64_t TStandardOutputFile::Fread(void*, std::int64_t)
{
    throw EQuiverError("Cannot read from standard output");
}

std::int64_t TStandardOutputFile::Fwrite(const void* buffer, std::int64_t count)
{
    if (count <= 0)
        return 0;
    if (std::fwrite(buffer, 1, static_cast<std::size_t>(count), FFile) != static_cast<std::size_t>(count))
        FailWrite();
    FWritten += count;
    return count;
}

void TStandardOutputFile::Fseek(std::int64_t)
{
    throw EQuiverError("Cannot seek on standard output");
}

}  // namespace quiver::cli
