#pragma once

#include "containers/Streams.h"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace quiver::cli {

// Buffered text output. Nothing is flushed per line, so a listing of a million
// entries costs one write per 64 KiB; Flush reports a failed write.
class TOutput {
public:
    explicit TOutput(std::FILE* file) : FFile(file) {}
    ~TOutput();
    TOutput(const TOutput&) = delete;
    TOutput& operator=(const TOutput&) = delete;

    TOutput& operator<<(std::string_view text)
    {
        // A listing passes a few short pieces per line: they only go into the buffer.
        if (text.size() <= BufferSize - FUsed) {
            if (!text.empty())
                std::memcpy(FBuffer.get() + FUsed, text.data(), text.size());
            FUsed += text.size();
            return *this;
        }
        return WriteThrough(text);
    }
    TOutput& operator<<(char c)
    {
        if (FUsed == BufferSize)
            WriteBuffer();
        FBuffer[FUsed++] = c;
        return *this;
    }
    // Inline, as a listing writes a number per line: the digits go straight into the
    // buffer, at most 20 of them and a sign.
    TOutput& operator<<(std::int64_t value)
    {
        constexpr std::size_t most = 21;
        if (most > BufferSize - FUsed)
            WriteBuffer();
        char* at = FBuffer.get() + FUsed;
        FUsed += static_cast<std::size_t>(std::to_chars(at, at + most, value).ptr - at);
        return *this;
    }
    // name as PlainName gives it, without a string of its own. Inline, as a listing
    // writes one per line, and names almost never hold a control byte.
    TOutput& PutPlainName(std::string_view name)
    {
        if (name.size() > BufferSize - FUsed)
            return PutLongPlainName(name);
        char* plain = FBuffer.get() + FUsed;
        std::memcpy(plain, name.data(), name.size());
        if (HasControlByte(name))
            ReplaceControlBytes(plain, name.size());
        FUsed += name.size();
        return *this;
    }
    void Flush();

    std::FILE* File() const { return FFile; }

private:
    static constexpr std::size_t BufferSize = 64 * 1024;

    TOutput& WriteThrough(std::string_view text);
    TOutput& PutLongPlainName(std::string_view name);
    static void ReplaceControlBytes(char* text, std::size_t length);

    // Whether any of the eight bytes of word is below 0x20 or is 0x7F.
    static bool HasControlByte(std::uint64_t word)
    {
        constexpr std::uint64_t ones = 0x0101010101010101;
        constexpr std::uint64_t highs = 0x8080808080808080;
        std::uint64_t below = (word - ones * 0x20) & ~word & highs;
        std::uint64_t del = word ^ (ones * 0x7F);
        del = (del - ones) & ~del & highs;
        return (below | del) != 0;
    }
    // Eight bytes at a time; the last eight once more for a length that is no multiple
    // of eight, and a name shorter than eight padded with spaces.
    static bool HasControlByte(std::string_view text)
    {
        std::uint64_t word = 0x2020202020202020;
        if (text.size() < 8) {
            if (!text.empty())
                std::memcpy(&word, text.data(), text.size());
            return HasControlByte(word);
        }
        for (std::size_t i = 0; i + 8 <= text.size(); i += 8) {
            std::memcpy(&word, text.data() + i, 8);
            if (HasControlByte(word))
                return true;
        }
        if (text.size() % 8 == 0)
            return false;
        std::memcpy(&word, text.data() + text.size() - 8, 8);
        return HasControlByte(word);
    }
    void WriteBuffer();

    std::FILE* FFile;
    std::unique_ptr<char[]> FBuffer = std::make_unique<char[]>(BufferSize);
    std::size_t FUsed = 0;
};

// A JSON string literal. JSON text must be Unicode, but names are 8-bit text in an
// unknown code page: every byte above 0x7F is written as \u00XX, so decoding the
// string and taking each code point as a byte gives back the exact name.
std::string JsonString(std::string_view text);

// A name for line-oriented output: control bytes, which could forge lines or drive the
// terminal, are shown as "?". Every other byte is written as it is.
std::string PlainName(std::string_view name);

// The standard output as a write-only stream, so entry data reaches it through
// CopyFileData like any other copy.
class TStandardOutputFile final : public TFile {
public:
    explicit TStandardOutputFile(std::FILE* file);

    std::string GetFullName() const override { return "standard output"; }
    std::string GetShortName() const override { return "standard output"; }
    std::int64_t Fread(void* buffer, std::int64_t count) override;
    std::int64_t Fwrite(const void* buffer, std::int64_t count) override;
    std::int64_t Fsize() override { return FWritten; }
    std::int64_t Fpos() override { return FWritten; }
    void Fseek(std::int64_t position) override;

private:
    std::FILE* FFile;
    std::int64_t FWritten = 0;
};

}  // namespace quiver::cli
