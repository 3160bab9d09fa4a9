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
    // name as PlainName gives it, without a string of its own.
    TOutput& PutPlainName(std::string_view name);
    void Flush();

    std::FILE* File() const { return FFile; }

private:
    static constexpr std::size_t BufferSize = 64 * 1024;

    TOutput& WriteThrough(std::string_view text);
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
