// Writes the seed corpora of the fuzz targets: small containers made by the kinds' own
// writers (WAD, which Quiver never writes, laid out byte by byte), wrapped in the input
// layout each target reads.
//
// Usage: quiver_fuzz_seeds DIRECTORY   (one subdirectory per target is filled)

#include "containers/ByteIO.h"
#include "containers/ContainerKinds.h"
#include "fuzz/FuzzSupport.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace quiver;

struct TEntry {
    std::string Name;
    std::string Data;
};

// Makes bytes that vary but come out the same on each run. Without i >> 8 they would repeat every
// 256, as 31 * 256 is a multiple of 256. With seed 1, byte 0 is 7, byte 1 is 38 and byte 256 is 8.
std::string Pattern(std::size_t count, unsigned seed)
{
    std::string bytes(count, '\0');
    for (std::size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<char>((i * 31 + seed * 7 + (i >> 8)) & 0xFF);
    return bytes;
}

// The entry lists every writable kind gets; names hold directories for the kinds that
// keep them and are cut to the kind's rule by the others.
const std::vector<std::vector<TEntry>>& EntryLists()
{
    // main takes the third list by its index for the inner containers, so the order matters. The
    // lists hold no entry, one entry, names in directories with an empty entry between, and two
    // names that differ in case alone.
    static const std::vector<std::vector<TEntry>> lists = {
        {},
        {{"hello.txt", "hello"}},
        {{"maps\\one.bsp", Pattern(40, 1)}, {"empty.dat", ""}, {"maps\\sub\\three.wav", Pattern(300, 3)}},
        {{"text.msg", Pattern(64, 4)}, {"TEXT.MSG", Pattern(9, 5)}, {"colors.pal", Pattern(768, 6)}},
    };
    return lists;
}

// Takes a creator through its steps: the names of all entries at once, the data in the same order,
// then Finish, and only after that is the file read back. The file at path is just the way to the
// bytes.
std::string Written(const TContainerKindInfo& kind, const std::vector<TEntry>& entries, const std::string& path)
{
    std::unique_ptr<TContainerCreator> creator = kind.Creator(path);
    std::vector<std::string> names;
    for (const TEntry& entry : entries)
        names.emplace_back(entry.Name);
    creator->PrepareHeader(NameViews(names));
    for (const TEntry& entry : entries) {
        TMemoryFile source("seed", entry.Data);
        creator->AddFile(source);
    }
    creator->Finish();
    return fuzz::ReadWholeFile(path);
}

std::string Le32(std::int32_t value)
{
    unsigned char bytes[4];
    PutLE32(bytes, value);
    return std::string(reinterpret_cast<char*>(bytes), 4);
}

// Lays out a 12-byte header (signature, entry count, directory offset), the data, then 16 bytes of
// directory per entry. For hello.txt with 5 bytes and an empty MAP01, the records hold offset 12,
// size 5 and offset 17, size 0; the directory starts at 17 and the whole is 49 bytes.
std::string Wad(const std::vector<TEntry>& entries)
{
    std::string data;
    std::string directory;
    for (const TEntry& entry : entries) {
        // The offset is taken before the entry's data are appended, so data.size() still counts
        // just the entries before it.
        directory += Le32(static_cast<std::int32_t>(12 + data.size())) +
                     Le32(static_cast<std::int32_t>(entry.Data.size()));
        // The name field is exactly 8 bytes: a longer name is cut and gets no closing zero, a
        // shorter one is filled up with zeros.
        std::string name(entry.Name.substr(0, 8));
        name.resize(8, '\0');
        directory += name;
        data += entry.Data;
    }
    return "PWAD" + Le32(static_cast<std::int32_t>(entries.size())) +
           Le32(static_cast<std::int32_t>(12 + data.size())) + data + directory;
}

// Files seeds in a directory per target. The count runs on across targets, so a second run with
// the same Add order writes over the same file names.
class TCorpus {
public:
    explicit TCorpus(std::filesystem::path root) : FRoot(std::move(root)) {}

    void Add(const std::string& target, const std::string& bytes)
    {
        std::filesystem::create_directories(FRoot / target);
        std::filesystem::path file = FRoot / target / ("seed-" + std::to_string(++FCount));
        std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }

private:
    std::filesystem::path FRoot;
    int FCount = 0;
};

// Writes the form TInputReader::ShortString reads. The length must fit in one byte: 256 characters
// would be marked as 0.
std::string Short(const std::string& text)
{
    return std::string(1, static_cast<char>(text.size())) + text;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIRECTORY\n", argv[0]);
        return 2;
    }
    TCorpus corpus(argv[1]);
    struct TTarget {
        ContainerKind Kind;
        const char* Target;
        const char* Extension;
        char NestedSelector;  // the extension's place in the nested target's table
        int RenameSelector;   // the file name's place in the rename target's table, or -1
    };
    const TTarget targets[] = {
        {ckGOB, "fuzz_read_gob", ".gob", 0, 0},    {ckGOB2, "fuzz_read_gob2", ".goo", 1, 1},
        {ckLFD, "fuzz_read_lfd", ".lfd", 2, -1},   {ckLAB, "fuzz_read_lab", ".lab", 3, -1},
        {ckPAK, "fuzz_read_pak", ".pak", 5, 2},    {ckWAD2, "fuzz_read_wad2", ".wad", 4, -1},
        {ckWAD3, "fuzz_read_wad3", ".wad", 4, -1},
    };
    std::vector<std::pair<char, std::string>> nested;
    for (const TTarget& target : targets) {
        const TContainerKindInfo& kind = *FindContainerKind(target.Kind);
        for (const std::vector<TEntry>& entries : EntryLists()) {
            std::string bytes = Written(kind, entries, fuzz::ScratchDir() + "/seed" + target.Extension);
            corpus.Add(target.Target, bytes);
            // The nested seed asks for the last entry; for the empty list it asks for a name the
            // container does not hold.
            std::string entry = entries.empty() ? "none" : entries.back().Name;
            corpus.Add("fuzz_open_nested", target.NestedSelector + Short(entry) + bytes);
            // The braces make a string of three bytes: selector, item count 2 and index 0.
            // std::string(1, 1) is one byte of value 1, the second item's index. The indexes are
            // fixed, so in the two shorter lists at least one lies past the last entry.
            if (target.RenameSelector >= 0) {
                // Two items: entry 0 renamed, entry 1 moved into a directory.
                std::string items = std::string{static_cast<char>(target.RenameSelector), 2, 0} + Short("renamed.txt") +
                                    std::string(1, 1) + Short("maps/moved.bsp");
                corpus.Add("fuzz_rename", items + bytes);
            }
        }
    }
    // Containers inside containers, reached by a nested path, with data after them.
    const TContainerKindInfo& outerKind = *FindContainerKind(ckGOB);
    for (const TTarget& target : targets) {
        const TContainerKindInfo& kind = *FindContainerKind(target.Kind);
        std::string name = std::string("inner") + target.Extension;
        std::string inner = Written(kind, EntryLists()[2], fuzz::ScratchDir() + "/" + name);
        std::string outer = Written(outerKind, {{"readme.txt", "R"}, {name, inner}, {"after.dat", Pattern(50, 7)}},
                                    fuzz::ScratchDir() + "/outer.gob");
        // The leading zero byte is the selector of .gob, the extension of the outer file, whatever
        // the inner one has.
        corpus.Add("fuzz_open_nested", '\0' + Short(name) + outer);
    }
    for (const std::vector<TEntry>& entries : EntryLists()) {
        std::vector<TEntry> lumps = entries;
        // Added last and empty, so even the empty list gives a WAD with one lump, and the nested
        // seed has an entry to name.
        lumps.push_back({"MAP01", ""});
        corpus.Add("fuzz_read_wad", Wad(lumps));
        corpus.Add("fuzz_open_nested", std::string(1, '\x04') + Short("MAP01") + Wad(lumps));
    }

    // The mask carries its length and the name takes the rest, so the pair *; and x becomes the
    // byte 2 followed by *;x.
    for (const auto& [mask, name] : std::vector<std::pair<std::string, std::string>>{{"*.gob;*.GOO", "DARK.GOB"},
                                                                                     {"t?xt.*", "text.msg"},
                                                                                     {"", "anything"},
                                                                                     {"*a*b", "xxaxxb"},
                                                                                     {"*;", "x"},
                                                                                     {"?", ""},
                                                                                     {"a*?c", "abbc"}})
        corpus.Add("fuzz_wildcard", Short(mask) + name);
    // A flag byte (bit 0: the kind has directories), then the entry name.
    for (const auto& [hasDirs, name] : std::vector<std::pair<char, std::string>>{{1, "maps\\one.bsp"},
                                                                                 {0, ".."},
                                                                                 {1, "a\\..\\b"},
                                                                                 {0, "CON.txt"},
                                                                                 {1, "\\abs"},
                                                                                 {0, "a/b"},
                                                                                 {1, "a\\\\b"},
                                                                                 {0, "a:b"},
                                                                                 {1, "dir.\\x "}})
        corpus.Add("fuzz_safe_path", hasDirs + name);
    return 0;
}
