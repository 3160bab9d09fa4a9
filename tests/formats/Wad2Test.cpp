/*
 * Checks that WAD2 and WAD3 containers are laid out, recognised, rebuilt and renamed byte for byte
 * as expected. ReadLumps parses written files by hand, so a mistake shared by the program's writer
 * and reader still shows. The parameterized tests run once per row of KindCases, which pairs given
 * file names with stored names and types. ToolMadeWad supplies a file with stray bytes in its name
 * fields, and the rebuild and rename tests compare the file on disk before and after to see which
 * bytes survive.
 */
#include "formats/Wad2.h"

#include "containers/ByteIO.h"
#include "containers/Errors.h"
#include "containers/Opener.h"
#include "containers/Rebuild.h"
#include "formats/FormatKinds.h"
#include "formats/FormatTestSupport.h"
#include "support/ContainerBytes.h"
#include "support/NoticeRecorder.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

namespace quiver {
namespace {

using test::ReadFile;
using test::TByteBuilder;
using test::TTempDir;
using test::WriteFile;

// A lump as the published layout describes it, read here on its own terms rather than
// through the program's reader.
struct TLump {
    std::int32_t Offset;
    std::int32_t Size;
    // Differs from Size for a compressed lump: the second lump of ToolMadeWad stores 3 bytes and
    // records 9 here.
    std::int32_t FullSize;
    int Type;
    int Compression;
    std::string Name;  // up to the first zero byte
    std::string Data;

    bool operator==(const TLump&) const = default;
};

// Each char goes through unsigned char first; a byte such as 0xFF would otherwise sign-extend and
// set every higher bit. at() throws when fewer than four bytes are left.
std::int32_t Le32(const std::string& bytes, std::size_t at)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<unsigned char>(bytes.at(at))) |
                                     static_cast<std::uint32_t>(static_cast<unsigned char>(bytes.at(at + 1))) << 8 |
                                     static_cast<std::uint32_t>(static_cast<unsigned char>(bytes.at(at + 2))) << 16 |
                                     static_cast<std::uint32_t>(static_cast<unsigned char>(bytes.at(at + 3))) << 24);
}

std::vector<TLump> ReadLumps(const std::string& bytes, const std::string& signature)
{
    EXPECT_EQ(bytes.substr(0, 4), signature);
    const std::int32_t count = Le32(bytes, 4);
    const std::size_t directory = static_cast<std::size_t>(Le32(bytes, 8));
    // A record takes 32 bytes. For ToolMadeWad the sum is 24 + 32 * 3 = 120, the size of the whole
    // file.
    EXPECT_EQ(directory + 32 * static_cast<std::size_t>(count), bytes.size()) << "the directory ends the file";
    std::vector<TLump> lumps;
    for (std::int32_t i = 0; i < count; ++i) {
        const std::size_t at = directory + 32 * static_cast<std::size_t>(i);
        const std::string field = bytes.substr(at + 16, 16);
        // The initializers follow the field order of TLump. If the field has no zero byte, find
        // gives npos and substr keeps all 16 characters.
        TLump lump{Le32(bytes, at),
                   Le32(bytes, at + 4),
                   Le32(bytes, at + 8),
                   static_cast<unsigned char>(bytes[at + 12]),
                   static_cast<unsigned char>(bytes[at + 13]),
                   field.substr(0, field.find('\0')),
                   {}};
        lump.Data = bytes.substr(static_cast<std::size_t>(lump.Offset), static_cast<std::size_t>(lump.Size));
        lumps.push_back(lump);
    }
    return lumps;
}

struct TKindCase {
    const char* Label;
    ContainerKind Kind;
    const char* Signature;
    // What the writer makes of these file names: the stored name and the lump type.
    std::vector<std::pair<std::string, std::pair<std::string, int>>> Names;
};

class Wad2WriterTest : public ::testing::TestWithParam<TKindCase> {};

const TKindCase KindCases[] = {
    {"Wad2",
     ckWAD2,
     "WAD2",
     {{"gfx\\ConBack.lmp", {"conback", 0x42}},
      {"palette.lmp", {"palette", 0x40}},
      {"quake.pal", {"quake", 0x40}},
      {"*Water0.MIP", {"*water0", 0x44}},
      {"colormap", {"colormap", 0}},
      {"fifteen_chars_x.txt", {"fifteen_chars_x", 0}}}},
    {"Wad3",
     ckWAD3,
     "WAD3",
     {{"gfx\\ConBack.lmp", {"CONBACK", 0x42}},
      {"palette.lmp", {"PALETTE", 0x42}},
      {"{fence.mip", {"{FENCE", 0x43}},
      {"quake.pal", {"QUAKE", 0}},
      {"fifteen_chars_x.txt", {"FIFTEEN_CHARS_X", 0}}}},
};

INSTANTIATE_TEST_SUITE_P(Kinds, Wad2WriterTest, ::testing::ValuesIn(KindCases),
                         [](const ::testing::TestParamInfo<TKindCase>& info) { return info.param.Label; });

TEST_P(Wad2WriterTest, WritesTheLayoutAnIndependentReaderExpects)
{
    const TKindCase& c = GetParam();
    std::vector<test::TNamedData> entries;
    std::vector<TLump> expected;
    // Data start right behind the 12-byte header and follow one another without padding. After the
    // loop this is where the directory begins.
    std::int32_t offset = 12;
    for (std::size_t i = 0; i < c.Names.size(); ++i) {
        const std::string data = test::Pattern(10 * i + 1, static_cast<unsigned>(i));
        entries.push_back({c.Names[i].first, data});
        const auto size = static_cast<std::int32_t>(data.size());
        // Both sizes are equal and the compression byte is 0, since the writer stores the data as
        // given.
        expected.push_back({offset, size, size, c.Names[i].second.second, 0, c.Names[i].second.first, data});
        offset += size;
    }
    const std::string written = test::WrittenBy(c.Kind, entries);
    EXPECT_EQ(ReadLumps(written, c.Signature), expected);
    // Every name field is the name, then zero bytes to its end.
    for (std::size_t i = 0; i < expected.size(); ++i) {
        // ReadLumps cuts a name at its first zero byte, so only the raw field can show stray bytes
        // behind it.
        const std::string field = written.substr(static_cast<std::size_t>(offset) + 32 * i + 16, 16);
        EXPECT_EQ(field, expected[i].Name + std::string(16 - expected[i].Name.size(), '\0'));
    }
    auto container = CreateContainer("any.wad", written);
    EXPECT_EQ(container->Kind(), c.Kind);
    EXPECT_EQ(test::ListedEntries(*container).size(), entries.size());
    EXPECT_EQ(container->Files().Info(0)->TypeCode(), expected[0].Type);
}

TEST_P(Wad2WriterTest, RefusesNamesThatLeaveNoRoomForTheZeroByte)
{
    const TKindCase& c = GetParam();
    // The first name is 16 characters long once its extension is gone, which fills the field
    // completely; the other two leave no name at all.
    for (const char* name : {"sixteen_chars_xx.lmp", ".lmp", ""}) {
        TMemoryFile output("refused.wad");
        auto creator = FindContainerKind(c.Kind)->Creator(output);
        EXPECT_THROW(creator->PrepareHeader({name}), EQuiverError) << name;
        EXPECT_EQ(output.Bytes(), "") << name;
    }
}

// A WAD as Half-Life's and Quake's tools leave them: left-over bytes after the names'
// zero bytes, a compressed lump, padding bytes set.
std::string ToolMadeWad(const char* signature)
{
    TByteBuilder b;
    // Three lumps; the directory offset is the header plus the data, 12 + 5 + 3 + 4 = 24.
    b.Str(signature).LE32(3).LE32(12 + 5 + 3 + 4);
    b.Str("first").Str("two").Str("zzzz");
    // The explicit length of 16 keeps the zero bytes inside the literal, where a plain C string
    // would end at the first.
    b.LE32(12).LE32(5).LE32(5).Byte(0x43).Byte(0).Byte(0x7F).Byte(0x01).Str(std::string("FIRST\0junk\0\0\0\0\0\0", 16));
    b.LE32(17).LE32(3).LE32(9).Byte(0x42).Byte(1).Byte(0).Byte(0).Str(
        std::string("Packed\0\xff\xff\xff\xff\xff\xff\xff\xff\xff", 16));
    b.LE32(20).LE32(4).LE32(4).Byte(0x40).Byte(0).Byte(0).Byte(0).Str(std::string("fifteen_chars_x\0", 16));
    return b.Text();
}

TEST_P(Wad2WriterTest, ARebuildKeepsTheRecordsOfKeptLumpsByteForByte)
{
    const TKindCase& c = GetParam();
    TTempDir dir;
    test::TNoticeRecorder notices;
    const std::string path = dir.File("tools.wad");
    const std::string before = ToolMadeWad(c.Signature);
    WriteFile(path, before);
    WriteFile(dir.File("added.lmp"), "new");
    auto container = CreateContainer(path);
    ASSERT_EQ(container->Kind(), c.Kind);
    container->AddFiles({dir.File("added.lmp")});

    const std::string after = ReadFile(path);
    // One 3-byte lump and one 32-byte record: 120 bytes grow to 155.
    ASSERT_EQ(after.size(), before.size() + 3 + 32);
    // The added data go between the old data and the directory, which moves from 24 to 27.
    const std::size_t oldDirectory = 24, newDirectory = 27;
    // Skips the first 8 bytes of a record, offset and stored size, and compares the other 24,
    // padding and name tail included.
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(after.substr(newDirectory + 32 * i + 8, 24), before.substr(oldDirectory + 32 * i + 8, 24)) << i;
    // Bytes 4 to 11 hold the lump count and directory offset, which change, so they are taken from
    // the new file.
    EXPECT_EQ(after.substr(0, 24), before.substr(0, 4) + after.substr(4, 8) + before.substr(12, 12));
    const std::vector<TLump> lumps = ReadLumps(after, c.Signature);
    ASSERT_EQ(lumps.size(), 4u);
    EXPECT_EQ(lumps[3].Data, "new");
    EXPECT_EQ(lumps[3].Type, 0x42);
    EXPECT_EQ(lumps[3].Name, c.Kind == ckWAD3 ? "ADDED" : "added");
}

TEST(Wad2Opener, AWadFileIsKnownByItsSignature)
{
    const std::pair<std::string, ContainerKind> cases[] = {
        {TByteBuilder().Str("IWAD").LE32(0).LE32(12).Text(), ckWAD},
        {TByteBuilder().Str("PWAD").LE32(0).LE32(12).Text(), ckWAD},
        {TByteBuilder().Str("WAD2").LE32(0).LE32(12).Text(), ckWAD2},
        {TByteBuilder().Str("WAD3").LE32(0).LE32(12).Text(), ckWAD3},
        // Anything else is refused by the WAD reader, which its extension chose.
        {"WAD4 and more", ckWAD},
        {"", ckWAD},
    };
    for (const auto& [bytes, kind] : cases) {
        TMemoryFile file("gfx.WAD", bytes);
        EXPECT_EQ(GetContainerType("gfx.WAD", file), kind) << bytes;
    }
    // try and catch instead of EXPECT_THROW, because the message has to name the file.
    try {
        CreateContainer("gfx.wad", std::string("WAD4 and more"));
        ADD_FAILURE() << "opened";
    } catch (const EQuiverError& error) {
        EXPECT_STREQ(error.what(), "gfx.wad is not a WAD file");
    }
    // Renamed, a WAD2 still opens as one.
    EXPECT_EQ(CreateContainer("textures.bin", TByteBuilder().Str("WAD2").LE32(0).LE32(12).Text())->Kind(), ckWAD2);
}

TEST(Wad2Rename, ANameIsFoldedAsTheKindStoresItAndMustLeaveRoomForTheZeroByte)
{
    struct Case {
        ContainerKind Kind;
        const char* Signature;
        const char* Typed;
        const char* Stored;  // nullptr: refused
    };
    const Case cases[] = {
        {ckWAD2, "WAD2", "NewName", "newname"},
        {ckWAD3, "WAD3", "{NewName", "{NEWNAME"},
        {ckWAD2, "WAD2", "fifteen_chars_x", "fifteen_chars_x"},
        {ckWAD2, "WAD2", "sixteen_chars_xx", nullptr},
        {ckWAD3, "WAD3", "dir\\name", nullptr},
        {ckWAD3, "WAD3", "", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Typed);
        TTempDir dir;
        test::TNoticeRecorder notices;
        const std::string path = dir.File("r.wad");
        const std::string before = ToolMadeWad(c.Signature);
        WriteFile(path, before);
        auto container = CreateContainer(path);
        const bool renamed = container->RenameFiles({{c.Typed, container->Files().Info(0)}});
        const std::string after = ReadFile(path);
        if (c.Stored == nullptr) {
            EXPECT_FALSE(renamed);
            EXPECT_EQ(after, before);
            continue;
        }
        EXPECT_TRUE(renamed);
        EXPECT_EQ(std::string(container->Files().Name(0)), c.Stored);
        // Only the name changed; the rest of the field keeps what it held.
        std::string expected = before;
        // The name field of the first record starts at 24 + 16 = 40. NewName turns FIRST, zero,
        // junk into newname, zero, nk: the zero byte lands on the u, and the last two letters
        // stay.
        std::string field = before.substr(24 + 16, 16);
        std::memcpy(field.data(), c.Stored, std::strlen(c.Stored));
        if (std::strlen(c.Stored) < 16)
            field[std::strlen(c.Stored)] = '\0';
        expected.replace(24 + 16, 16, field);
        EXPECT_EQ(after, expected);
    }
}

}  // namespace
}  // namespace quiver
