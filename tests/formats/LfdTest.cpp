#include "formats/Lfd.h"
#include "containers/ByteIO.h"
#include "containers/Errors.h"
#include "containers/Opener.h"
#include "formats/FormatTestSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace quiver {
namespace {

using test::ListedEntries;
using test::Pattern;
using test::ReadFile;
using test::RewriteContainer;
using test::TByteBuilder;
using test::TNamedData;
using test::TTempDir;
using test::WriteEntries;

struct TBlock {
    std::string Type;
    std::string Name;  // the 8-byte field as stored, zero bytes and all
    std::string Data;
};

TByteBuilder& AddBlock(TByteBuilder& bytes, const TBlock& block)
{
    return bytes.Fixed(block.Type, 4)
        .Fixed(block.Name, 8)
        .LE32(static_cast<std::int32_t>(block.Data.size()))
        .Str(block.Data);
}

std::string BuildBlocks(const std::vector<TBlock>& blocks)
{
    TByteBuilder bytes;
    for (const TBlock& block : blocks)
        AddBlock(bytes, block);
    return bytes.Text();
}

TEST(LFDCreator, AnEmptyLFDIsKnownByItsFirstBlockWhateverItsExtension)
{
    TTempDir dir;
    TLFDCreator creator(dir.File("level.dat"));
    WriteEntries(creator, {});
    EXPECT_EQ(GetContainerType(dir.File("level.dat")), ckLFD);
    EXPECT_TRUE(CreateContainer(dir.File("level.dat"))->Files().Empty());
}

TEST(ExtToType, MapsKnownExtensionsAndPadsOthers)
{
    const std::pair<const char*, const char*> cases[] = {
        {"", ".DATA"},
        {".", ".DATA"},
        {".txt", ".TEXT"},
        {".Dlt", ".DELT"},
        {".ANM", ".ANIM"},
        {".fon", ".FONT"},
        {".plt", ".PLTT"},
        {".gmd", ".GMID"},
        {".voc", ".VOIC"},
        {".flm", ".FILM"},
        {".ab", ".ABXX"},
        {".a", ".AXXX"},
        {".text", ".TEXT"},
        {".texts", ".TEXTS"},
        {".xyz", ".XYZX"},
        {".\xE4"
         "b",
         ".\xE4"
         "BXX"},
    };
    for (const auto& [extension, type] : cases)
        EXPECT_EQ(ExtToType(extension), type) << extension;
}

TEST(LFDCreator, NamesBecomeALowerCaseBaseOfEightAndAFourLetterType)
{
    const std::pair<const char*, const char*> cases[] = {
        {"Logo.anm", "logo.ANIM"},
        {"credits.txt", "credits.TEXT"},
        {"readme", "readme.DATA"},
        {"notes.ab", "notes.ABXX"},
        {"script.text", "script.TEXT"},
        {"LongBaseName.voc", "longbase.VOIC"},
        {"story.texts", "story.TEXT"},
        {"x.", "x.DATA"},
        {"a.b.c", "a.b.CXXX"},
        {"MIXED.Dlt", "mixed.DELT"},
        {".gmd", ".GMID"},
    };
    TTempDir dir;
    TLFDCreator creator(dir.File("names.lfd"));
    std::vector<TNamedData> entries;
    for (const auto& [name, stored] : cases) {
        EXPECT_EQ(creator.ValidateName(name), stored) << name;
        entries.push_back({std::string("C:\\in\\") + name, name});
    }
    WriteEntries(creator, entries);

    std::unique_ptr<TContainerFile> lfd = CreateContainer(dir.File("names.lfd"));
    std::vector<TNamedData> expected;
    for (const auto& [name, stored] : cases)
        expected.push_back({stored, name});
    EXPECT_EQ(ListedEntries(*lfd), expected);
}

TEST(LFDCreator, TheMapHoldsACopyOfEveryBlockHeaderWithItsSize)
{
    TTempDir dir;
    TLFDCreator creator(dir.File("map.lfd"));
    WriteEntries(creator, {{"big.voc", Pattern(70000)}, {"empty.txt", ""}, {"pal.plt", Pattern(768, 1)}});
    std::string bytes = ReadFile(dir.File("map.lfd"));

    ASSERT_EQ(bytes.substr(0, 16), TByteBuilder().Str("RMAPresource").LE32(48).Text());
    std::size_t block = 64;
    for (std::size_t i = 0; i < 3; ++i) {
        std::string header = bytes.substr(block, 16);
        EXPECT_EQ(bytes.substr(16 + 16 * i, 16), header) << i;
        block += 16 + static_cast<std::size_t>(GetLE32(reinterpret_cast<const unsigned char*>(header.data()) + 12));
    }
    EXPECT_EQ(block, bytes.size());

    std::unique_ptr<TContainerFile> lfd = CreateContainer(dir.File("map.lfd"));
    std::vector<TNamedData> expected = {
        {"big.VOIC", Pattern(70000)}, {"empty.TEXT", ""}, {"pal.PLTT", Pattern(768, 1)}};
    EXPECT_EQ(ListedEntries(*lfd), expected);
}

TEST(LFDDirectory, ListsNamesAndTypesAsStoredAndSkipsEveryResourceMap)
{
    TTempDir dir;
    std::string bytes = BuildBlocks({
        {"anim", "LOGO", "abc"},
        {"TXT", std::string("ab\0xyzzy", 8), "de"},
        {"rmap", "RESOURCE", std::string(16, 'm')},
        {"FONT", "EIGHTCHR", "f"},
        {"RMAP", "resource", ""},
        {"PLTT", "", "g"},
    });
    std::unique_ptr<TContainerFile> lfd = CreateContainer("stored.lfd", bytes);
    std::vector<TNamedData> listed = {{"LOGO.anim", "abc"}, {"ab.TXT", "de"}, {"EIGHTCHR.FONT", "f"}, {".PLTT", "g"}};
    EXPECT_EQ(ListedEntries(*lfd), listed);

    RewriteContainer(*lfd, dir.File("rebuilt.lfd"));
    std::unique_ptr<TContainerFile> rebuilt = CreateContainer(dir.File("rebuilt.lfd"));
    std::vector<TNamedData> after = {{"logo.ANIM", "abc"}, {"ab.TEXT", "de"}, {"eightchr.FONT", "f"}, {".PLTT", "g"}};
    EXPECT_EQ(ListedEntries(*rebuilt), after);
}

TEST(LFDDirectory, BlocksThatDoNotFitEndTheWalkAfterTheSoundOnes)
{
    const std::string sound = BuildBlocks({{"RMAP", "resource", ""}, {"ANIM", "logo", "abc"}});
    auto block = [](std::int32_t size, const std::string& data) {
        return TByteBuilder().Str("DELT").Fixed("bad", 8).LE32(size).Str(data).Text();
    };
    struct Case {
        const char* What;
        std::string Bytes;
        std::size_t Listed;
    };
    const Case cases[] = {
        {"negative size", sound + block(-16, "") + BuildBlocks({{"FONT", "after", "x"}}), 1},
        {"negative size that would step back to the start", sound + block(-48, ""), 1},
        {"size past the end", sound + block(10, "short"), 1},
        {"largest size", sound + block(2147483647, "x"), 1},
        {"fewer than 16 bytes left", sound + "trailing", 1},
        {"one byte left", sound + "t", 1},
        {"not an LFD at all", "hello world, this is plain text and not an LFD file", 0},
        {"empty file", "", 0},
    };
    for (const Case& c : cases) {
        std::unique_ptr<TContainerFile> lfd = CreateContainer("bad.lfd", c.Bytes);
        ASSERT_EQ(lfd->Files().Count(), c.Listed) << c.What;
        if (c.Listed == 1) {
            EXPECT_EQ(ListedEntries(*lfd), (std::vector<TNamedData>{{"logo.ANIM", "abc"}})) << c.What;
        }
    }
}

TEST(LFDDirectory, TruncatedOrDamagedCopiesListOnlyBlocksInsideTheFile)
{
    std::string bytes = BuildBlocks({{"RMAP", "resource", std::string(48, '\0')},
                                     {"ANIM", "logo", "abc"},
                                     {"TEXT", "credits", "de"},
                                     {"VOIC", "longbase", "fgh"}});
    test::ForEachDamagedCopy(bytes, [](const std::string& damaged) {
        auto fileSize = static_cast<std::int64_t>(damaged.size());
        std::unique_ptr<TContainerFile> lfd = CreateContainer("damaged.lfd", damaged);
        for (const TFileEntry& entry : lfd->Files()) {
            EXPECT_GE(entry.Info->Offset, 16);
            EXPECT_GE(entry.Info->Size, 0);
            EXPECT_LE(entry.Info->Offset + entry.Info->Size, fileSize);
        }
    });
}

TEST(LFDCreator, RefusesANameThatWouldBeStoredAsTheResourceMap)
{
    TTempDir dir;
    for (const char* name : {"resource.rmap", "C:\\in\\RESOURCE.RMAP", "Resources.rmapfile"}) {
        TLFDCreator creator(dir.File("map.lfd"));
        try {
            creator.PrepareHeader({"a.txt", name});
            ADD_FAILURE() << name;
        } catch (const EQuiverError& error) {
            EXPECT_NE(std::string(error.what()).find("resource.RMAP"), std::string::npos) << error.what();
        }
        EXPECT_EQ(std::filesystem::file_size(dir.File("map.lfd")), 0u) << name;
    }
    TLFDCreator creator(dir.File("ok.lfd"));
    WriteEntries(creator, {{"resource.rma", "r"}});
    EXPECT_EQ(ListedEntries(*CreateContainer(dir.File("ok.lfd"))), (std::vector<TNamedData>{{"resource.RMAX", "r"}}));
}

}  // namespace
}  // namespace quiver
