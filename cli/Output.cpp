/*
 * Collects text in one buffer and hands it to the C stream when the buffer is full or flushed,
 * while entry data goes to the stream directly through its own file class. A short write becomes
 * an exception, except in the destructor. Names are made fit for lines or for JSON on the way.
 */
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
    // The result is ignored because a destructor must not throw; a caller that has to know about a
    // failed write calls Flush first.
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
    // Emptying the buffer first keeps the output in order. Text below 64 KiB then fits, so the
    // operator cannot come back here; longer text skips the buffer.
    WriteBuffer();
    if (text.size() < BufferSize)
        return *this << text;
    if (std::fwrite(text.data(), 1, text.size(), FFile) != text.size())
        FailWrite();
    return *this;
}

TOutput& TOutput::PutLongPlainName(std::string_view name)
{
    // After this any name below 64 KiB fits, so PutPlainName does not call back. A longer one
    // needs a cleaned copy.
    WriteBuffer();
    if (name.size() >= BufferSize)
        return *this << PlainName(name);
    return PutPlainName(name);
}

void TOutput::ReplaceControlBytes(char* text, std::size_t length)
{
    for (std::size_t i = 0; i < length; ++i)
        text[i] = IsControlByte(text[i]) ? '?' : text[i];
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
    // The running total serves as both size and position, as nothing can seek.
    FWritten += count;
    return count;
}

void TStandardOutputFile::Fseek(std::int64_t)
{
    throw EQuiverError("Cannot seek on standard output");
}

}  // namespace quiver::cli
