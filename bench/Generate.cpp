// Writes the synthetic containers the benchmarks read, and tar files holding the same
// entries for the reference measurements. The bytes are laid out here, independently of
// the writers in formats/, and depend only on the seed: the same command always writes
// the same files.
//
//   quiver-bench-generate KIND COUNT OUT [--tar TAR] [--seed N] [--vary N]
//     KIND: pak, gob2 (entries in COUNT/100 directories), gob, lab, wad, lfd, flatpak (no
//     directories), heavy (a PAK of COUNT MB in entries of 64 KB to 4 MB), big (a PAK of
//     COUNT MB in 16 entries of one size)
//   quiver-bench-generate files COUNT DIR [--seed N]    COUNT small files in DIR
//   --vary N: every N-th entry's last byte inverted, so that two files of one seed
//     differ in those entries alone, each at its end, its size kept

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

// splitmix64: small, fast and the same everywhere.
class TRandom {
public:
    explicit TRandom(std::uint64_t seed) : FState(seed) {}
    std::uint64_t Next()
    {
        std::uint64_t z = (FState += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    std::int64_t Between(std::int64_t low, std::int64_t high)
    {
        return low + static_cast<std::int64_t>(Next() % static_cast<std::uint64_t>(high - low + 1));
    }

private:
    std::uint64_t FState;
};

struct TEntry {
    std::string Name;  // "/" between directories
    std::int64_t Size;
};

bool IsPak(const std::string& kind)
{
    return kind == "pak" || kind == "flatpak" || kind == "heavy" || kind == "big";
}

void PutLE32(std::string& out, std::size_t at, std::int64_t value)
{
    auto v = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        out[at + static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// printf into a string, for names built from numbers.
template <class... TArgs>
std::string Format(const char* format, TArgs... args)
{
    char text[64];
    int length = std::snprintf(text, sizeof text, format, args...);
    return std::string(text, static_cast<std::size_t>(std::max(0, std::min<int>(length, sizeof text - 1))));
}

std::vector<TEntry> Entries(const std::string& kind, std::int64_t count, TRandom& random)
{
    std::vector<TEntry> entries;
    entries.reserve(static_cast<std::size_t>(count));
    if (kind == "heavy") {
        // count is the total in MB.
        std::int64_t total = count * 1024 * 1024;
        for (std::int64_t i = 0; total > 0; ++i) {
            std::int64_t size = std::min(total, random.Between(64 * 1024, 4 * 1024 * 1024));
            entries.push_back({Format("maps/h%06lld.bsp", static_cast<long long>(i)), size});
            total -= size;
        }
        return entries;
    }
    if (kind == "big") {
        constexpr std::int64_t pieces = 16;
        std::int64_t total = count * 1024 * 1024;
        for (std::int64_t i = 0; i < pieces; ++i)
            entries.push_back({Format("big%02lld.dat", static_cast<long long>(i)),
                               total / pieces + (i == pieces - 1 ? total % pieces : 0)});
        return entries;
    }
    bool tree = kind == "pak" || kind == "gob2";
    // Names short enough for every kind: "e0001234.dat"; a WAD lump or an LFD resource
    // has 8 bytes of name and no extension.
    bool shortNames = kind == "wad" || kind == "lfd";
    std::int64_t dirs = std::max<std::int64_t>(1, count / 100);
    for (std::int64_t i = 0; i < count; ++i) {
        std::string name = Format(shortNames ? "E%07lld" : "e%07lld.dat", static_cast<long long>(i));
        if (tree) {
            // Two levels, entries of one directory together, as packing tools write them.
            long long dir = i * dirs / count;
            name = Format("d%03lld/s%05lld/", dir / 100, dir) + name;
        }
        entries.push_back({name, random.Between(16, 1024)});
    }
    return entries;
}

void FillData(std::string& buffer, std::int64_t size, TRandom& random)
{
    buffer.resize(static_cast<std::size_t>(size));
    for (std::size_t i = 0; i < buffer.size(); i += 8) {
        std::uint64_t value = random.Next();
        std::memcpy(buffer.data() + i, &value, std::min<std::size_t>(8, buffer.size() - i));
    }
}

class TWriter {
public:
    explicit TWriter(const std::string& path) : FOut(path, std::ios::binary | std::ios::trunc)
    {
        if (!FOut)
            throw std::runtime_error("cannot create " + path);
        FOut.rdbuf()->pubsetbuf(FBuffer.data(), static_cast<std::streamsize>(FBuffer.size()));
    }
    void Write(const std::string& bytes) { FOut.write(bytes.data(), static_cast<std::streamsize>(bytes.size())); }
    void Close()
    {
        FOut.close();
        if (!FOut)
            throw std::runtime_error("write failed");
    }

private:
    std::vector<char> FBuffer = std::vector<char>(1 << 20);
    std::ofstream FOut;
};

std::string Backslashed(std::string name)
{
    for (char& c : name)
        if (c == '/')
            c = '\\';
    return name;
}

std::string LfdBlockHeader(const TEntry& entry)
{
    std::string header(16, '\0');
    std::memcpy(&header[0], "DATA", 4);
    std::memcpy(&header[4], entry.Name.data(), entry.Name.size());
    PutLE32(header, 12, entry.Size);
    return header;
}

// The directory for each kind, given where the data starts and each entry's offset.
std::string Directory(const std::string& kind, const std::vector<TEntry>& entries,
                      const std::vector<std::int64_t>& offsets)
{
    std::string out;
    if (IsPak(kind)) {
        out.assign(entries.size() * 64, '\0');
        for (std::size_t i = 0; i < entries.size(); ++i) {
            std::memcpy(&out[i * 64], entries[i].Name.data(), entries[i].Name.size());
            PutLE32(out, i * 64 + 56, offsets[i]);
            PutLE32(out, i * 64 + 60, entries[i].Size);
        }
    } else if (kind == "gob2") {
        out.assign(entries.size() * 136, '\0');
        for (std::size_t i = 0; i < entries.size(); ++i) {
            PutLE32(out, i * 136, offsets[i]);
            PutLE32(out, i * 136 + 4, entries[i].Size);
            std::string name = Backslashed(entries[i].Name);
            std::memcpy(&out[i * 136 + 8], name.data(), name.size());
        }
    } else if (kind == "gob") {
        out.assign(4 + entries.size() * 21, '\0');
        PutLE32(out, 0, static_cast<std::int64_t>(entries.size()));
        for (std::size_t i = 0; i < entries.size(); ++i) {
            PutLE32(out, 4 + i * 21, offsets[i]);
            PutLE32(out, 4 + i * 21 + 4, entries[i].Size);
            std::memcpy(&out[4 + i * 21 + 8], entries[i].Name.data(), entries[i].Name.size());
        }
    } else if (kind == "lab") {
        std::string names;
        out.assign(entries.size() * 16, '\0');
        for (std::size_t i = 0; i < entries.size(); ++i) {
            PutLE32(out, i * 16, static_cast<std::int64_t>(names.size()));
            PutLE32(out, i * 16 + 4, offsets[i]);
            PutLE32(out, i * 16 + 8, entries[i].Size);
            std::memcpy(&out[i * 16 + 12], "DAT\0", 4);
            names += entries[i].Name;
            names += '\0';
        }
        out += names;
    } else if (kind == "wad") {
        out.assign(entries.size() * 16, '\0');
        for (std::size_t i = 0; i < entries.size(); ++i) {
            PutLE32(out, i * 16, offsets[i]);
            PutLE32(out, i * 16 + 4, entries[i].Size);
            std::memcpy(&out[i * 16 + 8], entries[i].Name.data(), entries[i].Name.size());
        }
    } else if (kind == "lfd") {
        // The resource map: its own block header, then a copy of each block's header.
        out.assign((entries.size() + 1) * 16, '\0');
        std::memcpy(&out[0], "RMAPresource", 12);
        PutLE32(out, 12, 16 * static_cast<std::int64_t>(entries.size()));
        for (std::size_t i = 0; i < entries.size(); ++i)
            out.replace((i + 1) * 16, 16, LfdBlockHeader(entries[i]));
    }
    return out;
}

std::int64_t DirectoryBytes(const std::string& kind, const std::vector<TEntry>& entries)
{
    std::int64_t n = static_cast<std::int64_t>(entries.size());
    if (kind == "gob2")
        return 136 * n;
    if (kind == "lfd")
        return 16 * (n + 1);
    if (kind == "lab") {
        std::int64_t names = 0;
        for (const TEntry& entry : entries)
            names += static_cast<std::int64_t>(entry.Name.size()) + 1;
        return 16 * n + names;
    }
    return 0;
}

void WriteContainer(const std::string& kind, const std::vector<TEntry>& entries, const std::string& path,
                    std::uint64_t seed, std::int64_t vary)
{
    // GOB 2.0, LAB and LFD keep their directory before the data; the others after it. An
    // LFD has no header of its own: its map is the directory, and each block's data
    // follows a copy of its header.
    std::int64_t header = kind == "gob" ? 8 : IsPak(kind) || kind == "wad" ? 12 : kind == "lfd" ? 0 : 16;
    std::int64_t position = header + DirectoryBytes(kind, entries);
    std::vector<std::int64_t> offsets;
    offsets.reserve(entries.size());
    for (const TEntry& entry : entries) {
        if (kind == "lfd")
            position += 16;
        offsets.push_back(position);
        position += entry.Size;
    }
    if (position > 0x7FFFFFFF)
        throw std::runtime_error("the container would pass 2 GB");
    std::string directory = Directory(kind, entries, offsets);
    std::string head(static_cast<std::size_t>(header), '\0');
    auto n = static_cast<std::int64_t>(entries.size());
    if (IsPak(kind)) {
        head.replace(0, 4, "PACK");
        PutLE32(head, 4, position);
        PutLE32(head, 8, 64 * n);
    } else if (kind == "gob") {
        head.replace(0, 4, "GOB\n");
        PutLE32(head, 4, position);
    } else if (kind == "wad") {
        head.replace(0, 4, "PWAD");
        PutLE32(head, 4, n);
        PutLE32(head, 8, position);
    } else if (kind == "gob2") {
        head.replace(0, 4, "GOB ");
        PutLE32(head, 4, 20);
        PutLE32(head, 8, 12);
        PutLE32(head, 12, n);
    } else if (kind == "lab") {
        head.replace(0, 4, "LABN");
        PutLE32(head, 4, 0x10000);
        PutLE32(head, 8, n);
        PutLE32(head, 12, static_cast<std::int64_t>(directory.size()) - 16 * n);
    }
    TWriter out(path);
    out.Write(head);
    bool directoryFirst = kind == "gob2" || kind == "lab" || kind == "lfd";
    if (directoryFirst)
        out.Write(directory);
    TRandom data(seed ^ 0xDA7A);
    std::string buffer;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const TEntry& entry = entries[i];
        if (kind == "lfd")
            out.Write(LfdBlockHeader(entry));
        FillData(buffer, entry.Size, data);
        if (vary > 0 && static_cast<std::int64_t>(i) % vary == vary - 1 && !buffer.empty())
            buffer.back() = static_cast<char>(~buffer.back());
        out.Write(buffer);
    }
    if (!directoryFirst)
        out.Write(directory);
    out.Close();
}

// A ustar archive of the same entries with the same bytes, directories included.
void WriteTar(const std::vector<TEntry>& entries, const std::string& path, std::uint64_t seed)
{
    TWriter out(path);
    auto header = [&](const std::string& name, std::int64_t size, char type) {
        std::string block(512, '\0');
        if (name.size() > 100)
            throw std::runtime_error("name too long for tar: " + name);
        block.replace(0, name.size(), name);
        std::snprintf(&block[100], 8, "%07o", type == '5' ? 0755 : 0644);
        std::snprintf(&block[108], 8, "%07o", 0);
        std::snprintf(&block[116], 8, "%07o", 0);
        std::snprintf(&block[124], 12, "%011llo", static_cast<unsigned long long>(size));
        std::snprintf(&block[136], 12, "%011o", 1700000000);
        block[156] = type;
        block.replace(257, 6, std::string("ustar\0", 6));
        block.replace(263, 2, "00");
        std::memset(&block[148], ' ', 8);
        unsigned sum = 0;
        for (char c : block)
            sum += static_cast<unsigned char>(c);
        std::snprintf(&block[148], 8, "%06o", sum);
        block[155] = ' ';
        out.Write(block);
    };
    std::unordered_set<std::string> dirs;
    TRandom data(seed ^ 0xDA7A);
    std::string buffer;
    for (const TEntry& entry : entries) {
        // Each directory once, parents first, as tar writes a tree.
        for (std::size_t i = entry.Name.find('/'); i != std::string::npos; i = entry.Name.find('/', i + 1))
            if (dirs.insert(entry.Name.substr(0, i)).second)
                header(entry.Name.substr(0, i + 1), 0, '5');
        header(entry.Name, entry.Size, '0');
        FillData(buffer, entry.Size, data);
        buffer.resize(static_cast<std::size_t>((entry.Size + 511) / 512 * 512), '\0');
        out.Write(buffer);
    }
    out.Write(std::string(1024, '\0'));
    out.Close();
}

void WriteFiles(std::int64_t count, const std::string& dir, std::uint64_t seed)
{
    TRandom random(seed);
    std::string buffer;
    for (std::int64_t i = 0; i < count; ++i) {
        TWriter out(dir + Format("/n%07lld.dat", static_cast<long long>(i)));
        FillData(buffer, random.Between(16, 1024), random);
        out.Write(buffer);
        out.Close();
    }
}

int Usage()
{
    std::fprintf(
        stderr,
        "usage: quiver-bench-generate pak|gob2|gob|lab|wad|lfd|flatpak|heavy|big COUNT OUT [--tar TAR] [--seed N]\n"
        "                             [--vary N]\n"
        "       quiver-bench-generate files COUNT DIR [--seed N]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 4)
        return Usage();
    std::string kind = argv[1];
    std::int64_t count = std::stoll(argv[2]);
    std::string out = argv[3];
    std::string tar;
    std::uint64_t seed = 1;
    std::int64_t vary = 0;
    for (int i = 4; i + 1 < argc; i += 2) {
        std::string option = argv[i];
        if (option == "--tar")
            tar = argv[i + 1];
        else if (option == "--seed")
            seed = std::stoull(argv[i + 1]);
        else if (option == "--vary")
            vary = std::stoll(argv[i + 1]);
        else
            return Usage();
    }
    try {
        if (kind == "files") {
            WriteFiles(count, out, seed);
            return 0;
        }
        if (!IsPak(kind) && kind != "gob2" && kind != "gob" && kind != "lab" && kind != "wad" && kind != "lfd")
            return Usage();
        TRandom random(seed);
        std::vector<TEntry> entries = Entries(kind, count, random);
        WriteContainer(kind, entries, out, seed, vary);
        if (!tar.empty())
            WriteTar(entries, tar, seed);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "quiver-bench-generate: %s\n", error.what());
        return 1;
    }
    return 0;
}
