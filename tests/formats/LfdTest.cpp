/*
 * Checks how LFD files are written, listed and judged for damage. An LFD is a chain of blocks,
 * each a 16-byte header (type, name, data size) followed by its data, and the writer puts a
 * resource map in front that repeats the headers of the blocks after it. Some tests send entries
 * through the creator and reopen the bytes; others chain blocks by hand to get types, sizes and
 * maps the creator would not write. Opening a broken chain does not throw: the container lists the
 * blocks before the break and describes the trouble through Damage(), which is empty for a sound
 * file.
 */
#include "formats/Lfd.h"
#include "containers/ByteIO.h"
#include "containers/Errors.h"
#include "containers/Opener.h"
#include "formats/FormatTestSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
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

// The size field is taken from the data, so a block made here is consistent in itself; tests that
// need a false size build the header themselves. Returning the builder lets calls be chained.
TByteBuilder& AddBlock(TByteBuilder& bytes, const TBlock& block)
{
    return bytes.Fixed(block.Type, 4)
        .Fixed(block.Name, 8)
        .LE32(static_cast<std::int32_t>(block.Data.size()))
        .Str(block.Data);
}

// Adds no resource map of its own: a test that wants one passes it as a block.
std::string BuildBlocks(const std::vector<TBlock>& blocks)
{
    TByteBuilder bytes;
    for (const TBlock& block : blocks)
        AddBlock(bytes, block);
    return bytes.Text();
}

// Even without entries the writer puts out a map block, and that is what identifies the file here,
// as the .dat extension says nothing about LFD.
TEST(LFDCreator, AnEmptyLFDIsKnownByItsFirstBlockWhateverItsExtension)
{
    TMemoryFile output("level.dat");
    TLFDCreator creator(output);
    WriteEntries(creator, {});
    TMemoryFile written("level.dat", output.Bytes());
    EXPECT_EQ(GetContainerType("level.dat", written), ckLFD);
    EXPECT_TRUE(CreateContainer("level.dat", output.Bytes())->Files().Empty());
}

TEST(ExtToType, MapsKnownExtensionsAndPadsOthers)
{
    // Unknown extensions are upper-cased and filled up with X to four letters, but longer ones are
    // not cut here: ".texts" stays ".TEXTS". The byte E4 must pass unchanged, as only ASCII
    // letters change case. Its literals are split because "b" is a hex digit and would otherwise
    // be read as part of the escape.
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
    // The split is at the last dot, so "a.b.c" has the base "a.b" and the type "CXXX". The base is
    // cut to eight characters and the type to four, which is where "story.texts" loses the S that
    // ExtToType keeps. A name that is all extension keeps an empty base.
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
    TMemoryFile output("names.lfd");
    TLFDCreator creator(output);
    std::vector<TNamedData> entries;
    for (const auto& [name, stored] : cases) {
        EXPECT_EQ(creator.ValidateName(name), stored) << name;
        // The entry is added under a full path to show that the directory is dropped, and its data
        // are the original name, so the listing shows which input each stored name came from.
        entries.push_back({std::string("C:\\in\\") + name, name});
    }
    WriteEntries(creator, entries);

    std::unique_ptr<TContainerFile> lfd = CreateContainer("names.lfd", output.Bytes());
    std::vector<TNamedData> expected;
    for (const auto& [name, stored] : cases)
        expected.push_back({stored, name});
    EXPECT_EQ(ListedEntries(*lfd), expected);
}

TEST(LFDCreator, TheMapHoldsACopyOfEveryBlockHeaderWithItsSize)
{
    TMemoryFile output("map.lfd");
    TLFDCreator creator(output);
    WriteEntries(creator, {{"big.voc", Pattern(70000)}, {"empty.txt", ""}, {"pal.plt", Pattern(768, 1)}});
    std::string bytes = output.Bytes();

    // Three entries of 16 bytes make a map of 48, so the first resource block starts at 16 + 48 =
    // 64.
    ASSERT_EQ(bytes.substr(0, 16), TByteBuilder().Str("RMAPresource").LE32(48).Text());
    std::size_t block = 64;
    for (std::size_t i = 0; i < 3; ++i) {
        std::string header = bytes.substr(block, 16);
        EXPECT_EQ(bytes.substr(16 + 16 * i, 16), header) << i;
        // The size at byte 12 of the header leads to the next block: from 64 to 64 + 16 + 70000 =
        // 70080, then 70096 after the empty entry, then 70880, which must be the end of the file.
        block += 16 + static_cast<std::size_t>(GetLE32(reinterpret_cast<const unsigned char*>(header.data()) + 12));
    }
    EXPECT_EQ(block, bytes.size());

    std::unique_ptr<TContainerFile> lfd = CreateContainer("map.lfd", output.Bytes());
    std::vector<TNamedData> expected = {
        {"big.VOIC", Pattern(70000)}, {"empty.TEXT", ""}, {"pal.PLTT", Pattern(768, 1)}};
    EXPECT_EQ(ListedEntries(*lfd), expected);
}

TEST(LFDDirectory, ListsNamesAndTypesAsStoredAndSkipsEveryResourceMap)
{
    TTempDir dir;
    // The name field ends at its first zero byte, so "ab\0xyzzy" lists as "ab", and an all-zero
    // field gives an empty base. A map is recognised in any case and at any place in the chain,
    // and its 16 bytes of 'm' further on are not checked.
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

    // Stored names keep their case in the listing, but a rewrite passes them through the creator:
    // "LOGO.anim" becomes "logo.ANIM", and "ab.TXT" becomes "ab.TEXT" by the extension table.
    RewriteContainer(*lfd, dir.File("rebuilt.lfd"));
    std::unique_ptr<TContainerFile> rebuilt = CreateContainer(dir.File("rebuilt.lfd"));
    std::vector<TNamedData> after = {{"logo.ANIM", "abc"}, {"ab.TEXT", "de"}, {"eightchr.FONT", "f"}, {".PLTT", "g"}};
    EXPECT_EQ(ListedEntries(*rebuilt), after);
}

TEST(LFDDirectory, BlocksThatDoNotFitEndTheWalkAfterTheSoundOnesAndAreDamage)
{
    // The sound block takes 16 + 3 = 19 bytes, which is why the damage is reported at offset 19.
    const std::string sound = BuildBlocks({{"ANIM", "logo", "abc"}});
    auto block = [](std::int32_t size, const std::string& data) {
        return TByteBuilder().Str("DELT").Fixed("bad", 8).LE32(size).Str(data).Text();
    };
    struct Case {
        const char* What;
        std::string Bytes;
        std::size_t Listed;
        const char* Damage;
    };
    // A size of -16 would lead from offset 19 back to 19, a walk without end, so a negative size
    // stops it and the good FONT block behind stays unlisted. The largest size would overflow a
    // 32-bit sum with the offset. In the plain text, bytes 12 to 15 are " thi", which read as a
    // little-endian size give 1768453152.
    const Case cases[] = {
        {"negative size", sound + block(-16, "") + BuildBlocks({{"FONT", "after", "x"}}), 1,
         "the block at offset 19 has the negative size -16"},
        {"negative size that would step back to the start", sound + block(-48, ""), 1,
         "the block at offset 19 has the negative size -48"},
        {"size past the end", sound + block(10, "short"), 1,
         "the block at offset 19 (10 bytes of data) runs past the end of the 40-byte file"},
        {"largest size", sound + block(2147483647, "x"), 1,
         "the block at offset 19 (2147483647 bytes of data) runs past the end of the 36-byte file"},
        {"fewer than 16 bytes left", sound + "trailing", 1,
         "the file ends inside the block header at offset 19 (8 of 16 bytes)"},
        {"one byte left", sound + "t", 1, "the file ends inside the block header at offset 19 (1 of 16 bytes)"},
        {"not an LFD at all", "hello world, this is plain text and not an LFD file", 0,
         "the block at offset 0 (1768453152 bytes of data) runs past the end of the 51-byte file"},
        {"five bytes", "hello", 0, "the file ends inside the block header at offset 0 (5 of 16 bytes)"},
        {"empty file", "", 0, "the file is empty"},
    };
    for (const Case& c : cases) {
        // The .lfd name is enough to have even plain text or an empty file opened as an LFD, so
        // these cases reach the block walk.
        std::unique_ptr<TContainerFile> lfd = CreateContainer("bad.lfd", c.Bytes);
        EXPECT_EQ(lfd->Damage(), c.Damage) << c.What;
        ASSERT_EQ(lfd->Files().Count(), c.Listed) << c.What;
        if (c.Listed == 1) {
            EXPECT_EQ(ListedEntries(*lfd), (std::vector<TNamedData>{{"logo.ANIM", "abc"}})) << c.What;
        }
    }
}

// The map at the start lists the blocks that follow; without one any chain of whole
// blocks is sound.
TEST(LFDDirectory, TheResourceMapAndTheBlocksAfterItMustAgree)
{
    const std::vector<TBlock> blocks = {{"ANIM", "logo", "abc"}, {"TEXT", "credits", "de"}};
    // The map is filled with zeros, not real headers: what is compared is the number of entries
    // its size allows, 32 bytes for two, and not their content.
    auto map = [](std::size_t bytes) { return TBlock{"RMAP", "resource", std::string(bytes, '\0')}; };
    struct Case {
        const char* What;
        std::vector<TBlock> Blocks;
        const char* Damage;
    };
    // The count leaves out maps further on, so map(32) agrees with two resources and a second map
    // between them. The messages also have to get singular and plural right on both sides.
    const Case cases[] = {
        {"as many as listed", {map(32), blocks[0], blocks[1]}, ""},
        {"no map", {blocks[0], blocks[1]}, ""},
        {"an empty map alone", {map(0)}, ""},
        {"a map further on is not counted", {map(32), blocks[0], map(16), blocks[1]}, ""},
        {"one missing", {map(48), blocks[0], blocks[1]}, "its resource map lists 3 resources, but 2 blocks follow"},
        {"all missing", {map(16)}, "its resource map lists 1 resource, but 0 blocks follow"},
        {"one more", {map(16), blocks[0], blocks[1]}, "its resource map lists 1 resource, but 2 blocks follow"},
        {"one more than none", {map(0), blocks[0]}, "its resource map lists 0 resources, but 1 block follows"},
        {"a map of part of a header",
         {map(20), blocks[0], blocks[1]},
         "its resource map of 20 bytes is no whole number of 16-byte block headers"},
    };
    for (const Case& c : cases) {
        std::unique_ptr<TContainerFile> lfd = CreateContainer("map.lfd", BuildBlocks(c.Blocks));
        EXPECT_EQ(lfd->Damage(), c.Damage) << c.What;
        // A disagreeing map is damage but hides nothing: each block that is not a map must still
        // be listed.
        const auto resources = std::count_if(c.Blocks.begin(), c.Blocks.end(),
                                             [](const TBlock& block) { return block.Type != "RMAP"; });
        EXPECT_EQ(lfd->Files().Count(), static_cast<std::size_t>(resources)) << c.What;
    }
}

// Every cut of a written LFD, as a download or a copy that stopped leaves it: the whole
// blocks before the cut are listed, and the cut is damage wherever it falls, also at a
// block boundary or a few bytes after one.
TEST(LFDDirectory, EveryCutIsDamageAndTheBlocksBeforeItAreListed)
{
    TMemoryFile output("four.lfd");
    TLFDCreator creator(output);
    WriteEntries(creator,
                 {{"logo.anm", Pattern(100)}, {"empty.txt", ""}, {"song.gmd", Pattern(200, 1)}, {"pal.plt", "pq"}});
    const std::string whole = output.Bytes();
    const std::vector<TNamedData> all = ListedEntries(*CreateContainer("four.lfd", whole));
    ASSERT_EQ(all.size(), 4u);
    ASSERT_EQ(CreateContainer("four.lfd", whole)->Damage(), "");

    // Where each block ends: the map's, then the four resources'.
    const std::size_t ends[] = {80, 196, 212, 428, 446};
    ASSERT_EQ(whole.size(), ends[4]);
    for (std::size_t length = 0; length < whole.size(); ++length) {
        SCOPED_TRACE("first " + std::to_string(length) + " of " + std::to_string(whole.size()) + " bytes");
        std::unique_ptr<TContainerFile> lfd = CreateContainer("four.lfd", whole.substr(0, length));
        EXPECT_NE(lfd->Damage(), "");
        std::size_t wholeBlocks = 0;
        // ends[0] belongs to the map, which is never listed, so resource n ends at ends[n + 1]. A
        // cut at 300 passes 196 and 212 but not 428 and leaves two entries. The test against 4
        // comes first to keep the index inside the array.
        while (wholeBlocks < 4 && ends[wholeBlocks + 1] <= length)
            ++wholeBlocks;
        const std::vector<TNamedData> expected(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(wholeBlocks));
        EXPECT_EQ(ListedEntries(*lfd), expected);
    }

    // Cuts at 80, 212 and 428 fall on block boundaries, where the remaining chain is whole and
    // only the map's count gives the loss away. The others stop inside a header or inside data.
    const std::pair<std::size_t, const char*> named[] = {
        {0, "the file is empty"},
        {5, "the file ends inside the block header at offset 0 (5 of 16 bytes)"},
        {16, "the block at offset 0 (64 bytes of data) runs past the end of the 16-byte file"},
        {80, "its resource map lists 4 resources, but 0 blocks follow"},
        {212, "its resource map lists 4 resources, but 2 blocks follow"},
        {227, "the file ends inside the block header at offset 212 (15 of 16 bytes)"},
        {300, "the block at offset 212 (200 bytes of data) runs past the end of the 300-byte file"},
        {428, "its resource map lists 4 resources, but 3 blocks follow"},
    };
    for (const auto& [length, damage] : named)
        EXPECT_EQ(CreateContainer("four.lfd", whole.substr(0, length))->Damage(), damage) << length;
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
            // Data cannot start before 16, since a header precedes them even in the first block.
            // Together the three checks keep a read of any listed entry within the file, whatever
            // the damage did to sizes or types.
            EXPECT_GE(entry.Info->Offset, 16);
            EXPECT_GE(entry.Info->Size, 0);
            EXPECT_LE(entry.Info->Offset + entry.Info->Size, fileSize);
        }
    });
}

TEST(LFDCreator, RefusesANameThatWouldBeStoredAsTheResourceMap)
{
    // The check has to look at the stored form: "Resources.rmapfile" is cut to "resource" and
    // "RMAP" and would be skipped as a map when the file is read, losing the entry.
    for (const char* name : {"resource.rmap", "C:\\in\\RESOURCE.RMAP", "Resources.rmapfile"}) {
        TMemoryFile output("map.lfd");
        TLFDCreator creator(output);
        try {
            creator.PrepareHeader({"a.txt", name});
            ADD_FAILURE() << name;
        } catch (const EQuiverError& error) {
            EXPECT_NE(std::string(error.what()).find("resource.RMAP"), std::string::npos) << error.what();
        }
        // The valid a.txt comes first in the list, yet nothing may have been written: the names
        // are checked before the first byte goes out.
        EXPECT_EQ(output.Bytes(), "") << name;
    }
    TMemoryFile output("ok.lfd");
    TLFDCreator creator(output);
    // One letter less is allowed, because "rma" is filled up to "RMAX" and no longer matches the
    // map's type.
    WriteEntries(creator, {{"resource.rma", "r"}});
    EXPECT_EQ(ListedEntries(*CreateContainer("ok.lfd", output.Bytes())),
              (std::vector<TNamedData>{{"resource.RMAX", "r"}}));
}

}  // namespace
}  // namespace quiver
