// The floor for listing: the least a program can do to print what `quiver-cli list`
// prints (size, tab, name, one entry a line) for each kind. It reads the directory in
// 64 KB pieces (a LAB's names table whole, an LFD through a buffered walk of its blocks),
// checks nothing it does not need to stay in bounds, keeps nothing, and allocates nothing
// per entry.
//
//   quiver-bench-floor pak|gob2|gob|lab|wad|lfd FILE

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

std::uint32_t LE32(const unsigned char* p)
{
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

class TInput {
public:
    explicit TInput(const char* path) : FFile(std::fopen(path, "rb"))
    {
        if (FFile == nullptr)
            throw std::runtime_error(std::string("cannot open ") + path);
        // Reads go straight to the system: the walks below keep their own buffers.
        std::setvbuf(FFile, nullptr, _IONBF, 0);
        std::fseek(FFile, 0, SEEK_END);
        FSize = std::ftell(FFile);
    }
    ~TInput() { std::fclose(FFile); }
    long Size() const { return FSize; }
    // Up to count bytes at offset; how many there were.
    std::size_t Read(long offset, unsigned char* buffer, std::size_t count)
    {
        if (offset < 0 || offset > FSize || std::fseek(FFile, offset, SEEK_SET) != 0)
            throw std::runtime_error("offset out of the file");
        return std::fread(buffer, 1, count, FFile);
    }
    std::vector<unsigned char> Bytes(long offset, std::size_t count)
    {
        std::vector<unsigned char> bytes(count);
        if (Read(offset, bytes.data(), count) != count)
            throw std::runtime_error("the file ends early");
        return bytes;
    }

private:
    std::FILE* FFile;
    long FSize = 0;
};

class TOutput {
public:
    ~TOutput() { Flush(); }
    // A PAK's "/" is listed as "\\", as every other kind separates directories.
    void Line(std::uint32_t size, std::string_view name, bool slashes = false)
    {
        if (FUsed + name.size() + 16 > sizeof FBuffer)
            Flush();
        char* at = std::to_chars(FBuffer + FUsed, FBuffer + sizeof FBuffer, size).ptr;
        *at++ = '\t';
        std::memcpy(at, name.data(), name.size());
        if (slashes)
            std::replace(at, at + name.size(), '/', '\\');
        at += name.size();
        *at++ = '\n';
        FUsed = static_cast<std::size_t>(at - FBuffer);
    }
    void Flush()
    {
        std::fwrite(FBuffer, 1, FUsed, stdout);
        FUsed = 0;
    }

private:
    char FBuffer[1 << 16];
    std::size_t FUsed = 0;
};

// A name field: up to its first zero byte.
std::string_view Field(const unsigned char* p, std::size_t length)
{
    const void* zero = std::memchr(p, 0, length);
    return {reinterpret_cast<const char*>(p),
            zero != nullptr ? static_cast<std::size_t>(static_cast<const unsigned char*>(zero) - p) : length};
}

void Records(TInput& in, TOutput& out, long offset, std::uint32_t count, std::size_t recordSize, std::size_t sizeAt,
             std::size_t nameAt, std::size_t nameLength, bool slashes = false)
{
    // In chunks: fresh memory for the whole directory would cost more than reading it.
    const std::uint32_t perChunk = static_cast<std::uint32_t>((1 << 16) / recordSize);
    std::vector<unsigned char> records(perChunk * recordSize);
    for (std::uint32_t done = 0; done < count;) {
        std::uint32_t chunk = std::min(perChunk, count - done);
        if (in.Read(offset + static_cast<long>(done * recordSize), records.data(), chunk * recordSize) !=
            chunk * recordSize)
            throw std::runtime_error("the file ends early");
        for (std::uint32_t i = 0; i < chunk; ++i) {
            const unsigned char* record = records.data() + i * recordSize;
            out.Line(LE32(record + sizeAt), Field(record + nameAt, nameLength), slashes);
        }
        done += chunk;
    }
}

void ListLab(TInput& in, TOutput& out)
{
    std::vector<unsigned char> header = in.Bytes(0, 16);
    std::uint32_t count = LE32(&header[8]);
    std::uint32_t nameBytes = LE32(&header[12]);
    // The names table in one piece, as records may point anywhere in it; not cleared first.
    std::unique_ptr<unsigned char[]> names(new unsigned char[nameBytes + 1]);
    if (in.Read(16 + static_cast<long>(count) * 16, names.get(), nameBytes) != nameBytes)
        throw std::runtime_error("the file ends early");
    names[nameBytes] = 0;
    const std::uint32_t perChunk = (1 << 16) / 16;
    std::vector<unsigned char> records(perChunk * 16);
    for (std::uint32_t done = 0; done < count;) {
        std::uint32_t chunk = std::min(perChunk, count - done);
        if (in.Read(16 + static_cast<long>(done) * 16, records.data(), chunk * 16) != chunk * 16)
            throw std::runtime_error("the file ends early");
        for (std::uint32_t i = 0; i < chunk; ++i) {
            const unsigned char* record = records.data() + i * 16;
            std::uint32_t at = std::min(LE32(record), nameBytes);
            out.Line(LE32(record + 8), Field(names.get() + at, nameBytes - at));
        }
        done += chunk;
    }
}

void ListLfd(TInput& in, TOutput& out)
{
    std::vector<unsigned char> buffer(1 << 16);
    long start = 0;  // the file offset of buffer[0]
    std::size_t length = 0;
    std::string name;
    for (long position = 0; in.Size() - position >= 16;) {
        if (position + 16 > start + static_cast<long>(length)) {
            start = position;
            length = in.Read(position, buffer.data(), buffer.size());
        }
        const unsigned char* header = buffer.data() + (position - start);
        std::uint32_t size = LE32(header + 12);
        std::string_view type = Field(header, 4);
        std::string_view resource = Field(header + 4, 8);
        if (!(type == "RMAP" && resource == "resource")) {
            name.assign(resource);
            name += '.';
            name += type;
            out.Line(size, name);
        }
        position += 16 + static_cast<long>(size);
    }
}

void List(const std::string& kind, TInput& in, TOutput& out)
{
    if (kind == "pak") {
        std::vector<unsigned char> header = in.Bytes(0, 12);
        Records(in, out, static_cast<long>(LE32(&header[4])), LE32(&header[8]) / 64, 64, 60, 0, 56, true);
    } else if (kind == "gob2") {
        std::vector<unsigned char> header = in.Bytes(0, 16);
        Records(in, out, 16, LE32(&header[12]), 136, 4, 8, 128);
    } else if (kind == "gob") {
        std::vector<unsigned char> header = in.Bytes(0, 8);
        long directory = static_cast<long>(LE32(&header[4]));
        std::vector<unsigned char> count = in.Bytes(directory, 4);
        Records(in, out, directory + 4, LE32(count.data()), 21, 4, 8, 13);
    } else if (kind == "wad") {
        std::vector<unsigned char> header = in.Bytes(0, 12);
        Records(in, out, static_cast<long>(LE32(&header[8])), LE32(&header[4]), 16, 4, 8, 8);
    } else if (kind == "lab") {
        ListLab(in, out);
    } else if (kind == "lfd") {
        ListLfd(in, out);
    } else {
        throw std::runtime_error("unknown kind " + kind);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: quiver-bench-floor pak|gob2|gob|lab|wad|lfd FILE\n");
        return 2;
    }
    try {
        TInput in(argv[2]);
        TOutput out;
        List(argv[1], in, out);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "quiver-bench-floor: %s\n", error.what());
        return 1;
    }
    return 0;
}
