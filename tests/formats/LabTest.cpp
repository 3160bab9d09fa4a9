#include "containers/ByteIO.h"
#include "containers/Errors.h"
#include "containers/Opener.h"
#include "formats/FormatTestSupport.h"
#include "formats/Lab.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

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
using test::WriteFile;

// A LAB laid out as the writer lays it out: records, names table, data in order.
std::string BuildLAB(const std::vector<TNamedData>& entries, const std::vector<std::string>& tags)
{
    std::int32_t namesSize = 0;
    for (const TNamedData& entry : entries)
        namesSize += static_cast<std::int32_t>(entry.Name.size()) + 1;
    auto count = static_cast<std::int32_t>(entries.size());
    TByteBuilder bytes;
    bytes.Str("LABN").LE32(0x10000).LE32(count).LE32(namesSize);
    std::int32_t nameOffset = 0;
    std::int32_t dataOffset = 16 + 16 * count + namesSize;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        auto size = static_cast<std::int32_t>(entries[i].Data.size());
        bytes.LE32(nameOffset).LE32(dataOffset).LE32(size).Fixed(tags[i], 4);
        nameOffset += static_cast<std::int32_t>(entries[i].Name.size()) + 1;
        dataOffset += size;
    }
    for (const TNamedData& entry : entries)
        bytes.Str(entry.Name).Byte(0);
    for (const TNamedData& entry : entries)
        bytes.Str(entry.Data);
    return bytes.Text();
}

std::uint32_t TagOfEntry(const TContainerFile& lab, std::size_t i)
{
    auto* info = dynamic_cast<const TLABFileInfo*>(lab.Files().Info(i));
    EXPECT_NE(info, nullptr);
    return info ? info->TypeTag : 0;
}

TEST(LABCreator, AnEmptyListGivesTheSixteenByteEmptyLAB)
{
    TTempDir dir;
    TLABCreator creator(dir.File("new.lab"));
    WriteEntries(creator, {});
    TByteBuilder expected;
    expected.Bytes({0x4C, 0x41, 0x42, 0x4E, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00});
    EXPECT_EQ(ReadFile(dir.File("new.lab")), expected.Text());
    EXPECT_TRUE(CreateContainer(dir.File("new.lab"))->Files().Empty());
}

TEST(LABCreator, OneEntryOfThreeBytesGivesTheFortyOneByteLayout)
{
    TTempDir dir;
    TLABCreator creator(dir.File("one.lab"));
    WriteEntries(creator, {{"a.pcx", "abc"}});

    TByteBuilder expected;
    expected.Str("LABN").LE32(0x10000).LE32(1).LE32(6);
    expected.LE32(0).LE32(38).LE32(3).Str("MTXT");
    expected.Str("a.pcx").Byte(0);
    expected.Str("abc");
    ASSERT_EQ(expected.Size(), 41u);
    EXPECT_EQ(ReadFile(dir.File("one.lab")), expected.Text());

    std::unique_ptr<TContainerFile> lab = CreateContainer(dir.File("one.lab"));
    ASSERT_EQ(lab->Files().Count(), 1u);
    EXPECT_EQ(lab->Files().Name(0), "a.pcx");
    EXPECT_EQ(lab->Files().Info(0)->Offset, 38);
    EXPECT_EQ(lab->Files().Info(0)->Size, 3);
    EXPECT_EQ(TagOfEntry(*lab, 0), 0x5458544Du);
    EXPECT_FALSE(lab->CanRename());
    EXPECT_FALSE(lab->HasDirs());
}

TEST(LABCreator, TagsComeFromTheExtensionInAnyCase)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Title.pcx", "MTXT"}, {"INTRO.LAF", "TNFN"}, {"notes.txt", std::string(4, '\0')},
        {"README", std::string(4, '\0')}, {"x.itm", "METI"}, {"x.Atx", "FXTA"}, {"x.NWX", "FXAW"},
        {"x.wav", "DVAW"}, {"x.phy", "SYHP"}, {"x.rcs", "BPCR"}, {"x.msc", "BCSM"}, {"x.lvt", "FTVL"},
        {"x.obt", "FTBO"}, {"x.inf", "FFNI"}, {"x.pcxx", std::string(4, '\0')}, {"pcx", std::string(4, '\0')},
        {"a.pcx.bak", std::string(4, '\0')},
    };
    std::vector<TNamedData> entries;
    for (const auto& c : cases)
        entries.push_back({c.first, ""});
    TTempDir dir;
    TLABCreator creator(dir.File("tags.lab"));
    WriteEntries(creator, entries);

    std::string bytes = ReadFile(dir.File("tags.lab"));
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(bytes.substr(16 + 16 * i + 12, 4), cases[i].second) << cases[i].first;
        EXPECT_EQ(LABTypeOf(cases[i].first),
                  static_cast<std::uint32_t>(GetLE32(reinterpret_cast<const unsigned char*>(cases[i].second.data()))))
            << cases[i].first;
    }
}

TEST(LABCreator, EntriesRoundTripWithLongNamesInTheirCaseAndOnlyTheFileNamePart)
{
    std::string longName = "Very" + std::string(247, 'L') + ".Itm";
    ASSERT_EQ(longName.size(), 255u);
    TTempDir dir;
    TLABCreator creator(dir.File("many.lab"));
    WriteEntries(creator, {{"Title.pcx", Pattern(1000)},
                           {"dir\\INTRO.LAF", Pattern(70000, 1)},
                           {"notes.txt", ""},
                           {longName, Pattern(10, 2)},
                           {"README", "x"}});

    std::unique_ptr<TContainerFile> lab = CreateContainer(dir.File("many.lab"));
    std::vector<TNamedData> expected = {{"Title.pcx", Pattern(1000)},
                                        {"INTRO.LAF", Pattern(70000, 1)},
                                        {"notes.txt", ""},
                                        {longName, Pattern(10, 2)},
                                        {"README", "x"}};
    EXPECT_EQ(ListedEntries(*lab), expected);
    // The data follow the names table without gaps and end the file.
    std::int64_t namesSize = 10 + 10 + 10 + 256 + 7;
    EXPECT_EQ(lab->Files().Info(0)->Offset, 16 + 16 * 5 + namesSize);
    EXPECT_EQ(static_cast<std::int64_t>(ReadFile(dir.File("many.lab")).size()),
              16 + 16 * 5 + namesSize + 1000 + 70000 + 10 + 1);
}

TEST(LABDirectory, ListsStoredTagsAndFormatWordAsTheyAreAndARebuildRederivesTags)
{
    TTempDir dir;
    std::string bytes = BuildLAB({{"a.pcx", "abc"}, {"b.txt", "de"}, {"art\\c.wav", "f"}},
                                 {std::string(4, '\0'), "ABCD", "MTXT"});
    bytes.replace(4, 4, "\xEF\xBE\xAD\xDE");
    WriteFile(dir.File("odd.lab"), bytes);

    std::unique_ptr<TContainerFile> lab = CreateContainer(dir.File("odd.lab"));
    std::vector<TNamedData> listed = {{"a.pcx", "abc"}, {"b.txt", "de"}, {"art\\c.wav", "f"}};
    EXPECT_EQ(ListedEntries(*lab), listed);
    EXPECT_EQ(TagOfEntry(*lab, 0), 0u);
    EXPECT_EQ(TagOfEntry(*lab, 1), 0x44434241u);
    EXPECT_EQ(TagOfEntry(*lab, 2), 0x5458544Du);

    RewriteContainer(*lab, dir.File("rebuilt.lab"));
    std::unique_ptr<TContainerFile> rebuilt = CreateContainer(dir.File("rebuilt.lab"));
    std::vector<TNamedData> after = {{"a.pcx", "abc"}, {"b.txt", "de"}, {"c.wav", "f"}};
    EXPECT_EQ(ListedEntries(*rebuilt), after);
    EXPECT_EQ(TagOfEntry(*rebuilt, 0), 0x5458544Du);
    EXPECT_EQ(TagOfEntry(*rebuilt, 1), 0u);
    EXPECT_EQ(TagOfEntry(*rebuilt, 2), LABTypeOf("c.wav"));
}

TEST(LABDirectory, ZeroOrNegativeCountsListNothing)
{
    TTempDir dir;
    for (std::int32_t count : {0, -1, -2147483647 - 1}) {
        TByteBuilder bytes;
        bytes.Str("LABN").LE32(0x10000).LE32(count).LE32(-5).Str("junk");
        WriteFile(dir.File("empty.lab"), bytes.Data());
        EXPECT_TRUE(CreateContainer(dir.File("empty.lab"))->Files().Empty()) << count;
    }
}

TEST(LABDirectory, AFileWithoutTheSignatureIsNotALAB)
{
    TTempDir dir;
    for (std::string content : {std::string("LABX\0\0\1\0\0\0\0\0\0\0\0\0", 16), std::string("labn"),
                                std::string("LA"), std::string(), std::string("LAB\0", 4), std::string("PACK")}) {
        WriteFile(dir.File("x.lab"), content);
        try {
            CreateContainer(dir.File("x.lab"));
            ADD_FAILURE() << content;
        } catch (const EQuiverError& error) {
            EXPECT_EQ(error.what(), dir.File("x.lab") + " is not a LAB file");
        }
    }
}

TEST(LABDirectory, DamagedDirectoriesFailNamingTheFileAndTheDamage)
{
    struct Case {
        const char* What;
        std::string Bytes;
        const char* Message;
    };
    auto header = [](std::int32_t count, std::int32_t namesSize) {
        TByteBuilder bytes;
        bytes.Str("LABN").LE32(0x10000).LE32(count).LE32(namesSize);
        return bytes;
    };
    const std::string recordAt0 = TByteBuilder().LE32(0).LE32(0).LE32(0).LE32(0).Text();
    const Case cases[] = {
        {"header cut short", header(1, 6).Text().substr(0, 10), "the file ends inside the 16-byte header, after 10 bytes"},
        {"count beyond the file", header(2, 0).Text() + recordAt0, "its directory of 2 records does not fit in the 32-byte file"},
        {"largest count", header(2147483647, 0).Text() + recordAt0, "its directory of 2147483647 records does not fit"},
        {"names table beyond the file", header(1, 1000).Text() + recordAt0 + "a.pcx" + std::string(1, '\0'),
         "its names table of 1000 bytes at offset 32 does not fit in the 38-byte file"},
        {"negative names table", header(1, -1).Text() + recordAt0 + "a", "its names table of -1 bytes"},
        {"name offset past the table",
         header(1, 6).Text() + TByteBuilder().LE32(6).LE32(0).LE32(0).LE32(0).Text() + "a.pcx" + std::string(1, '\0'),
         "record 0 places its name at offset 6, outside the 6-byte names table"},
        {"negative name offset",
         header(1, 6).Text() + TByteBuilder().LE32(-1).LE32(0).LE32(0).LE32(0).Text() + "a.pcx" + std::string(1, '\0'),
         "record 0 places its name at offset -1"},
        {"empty names table", header(1, 0).Text() + recordAt0, "outside the 0-byte names table"},
        {"last name without its zero byte",
         header(2, 7).Text() + recordAt0 + TByteBuilder().LE32(2).LE32(0).LE32(0).LE32(0).Text() + "a" +
             std::string(1, '\0') + "b.pcx",
         "the name at offset 2 of the names table runs to the table's end without a zero byte"},
    };
    TTempDir dir;
    for (const Case& c : cases) {
        WriteFile(dir.File("bad.lab"), c.Bytes);
        try {
            CreateContainer(dir.File("bad.lab"));
            ADD_FAILURE() << c.What;
        } catch (const EQuiverError& error) {
            std::string message = error.what();
            EXPECT_EQ(message.rfind(dir.File("bad.lab") + " is damaged: ", 0), 0u) << c.What << ": " << message;
            EXPECT_NE(message.find(c.Message), std::string::npos) << c.What << ": " << message;
        }
    }
}

TEST(LABDirectory, TruncatedOrDamagedCopiesFailCleanlyOrList)
{
    TTempDir dir;
    std::string bytes = BuildLAB({{"Title.pcx", "abc"}, {"b", "de"}, {"INTRO.LAF", "fgh"}}, {"MTXT", "", "TNFN"});
    test::ForEachDamagedCopy(bytes, dir.File("damaged.lab"), [](const std::string& path) {
        try {
            std::unique_ptr<TContainerFile> lab = CreateContainer(path);
            EXPECT_LE(lab->Files().Count(), 3u);
        } catch (const EQuiverError& error) {
            EXPECT_EQ(std::string(error.what()).rfind(path, 0), 0u) << error.what();
        }
    });
}

TEST(LABCreator, RefusesAnEntryThatWouldEndBeyondTheLargest32BitOffset)
{
    TTempDir dir;
    TLABCreator creator(dir.File("big.lab"));
    creator.PrepareHeader({"small.pcx", "huge.bin"});
    test::TMemoryFile small("small.pcx", "abc");
    creator.AddFile(small);
    // 16 + 32 + 10 + 9 + 3 bytes come first, so this entry would end past 2^31 - 1.
    test::THugeSource huge(MaxContainerBytes - 60);
    try {
        creator.AddFile(huge);
        FAIL();
    } catch (const EQuiverError& error) {
        EXPECT_NE(std::string(error.what()).find("larger than 2147483647 bytes"), std::string::npos) << error.what();
    }
    EXPECT_EQ(huge.Reads, 0);
}

TEST(LABCreator, RefusesMoreOrFewerEntriesThanAnnounced)
{
    TTempDir dir;
    {
        TLABCreator creator(dir.File("more.lab"));
        creator.PrepareHeader({"a.pcx"});
        test::TMemoryFile source("a.pcx", "abc");
        creator.AddFile(source);
        EXPECT_THROW(creator.AddFile(source), EQuiverError);
    }
    TLABCreator creator(dir.File("fewer.lab"));
    creator.PrepareHeader({"a.pcx", "b.pcx"});
    test::TMemoryFile source("a.pcx", "abc");
    creator.AddFile(source);
    EXPECT_THROW(creator.Finish(), EQuiverError);
}

TEST(LABDirectory, HandsOutItsOwnCreatorAndRenamesNothingInPlace)
{
    TTempDir dir;
    WriteFile(dir.File("x.lab"), BuildLAB({{"a.pcx", "abc"}}, {"MTXT"}));
    std::unique_ptr<TContainerFile> lab = CreateContainer(dir.File("x.lab"));
    EXPECT_THROW(lab->RenameFiles({{"b.pcx", lab->Files().Info(0)}}), EQuiverError);
    RewriteContainer(*lab, dir.File("copy.lab"));
    EXPECT_EQ(ReadFile(dir.File("copy.lab")), ReadFile(dir.File("x.lab")));
}

}  // namespace
}  // namespace quiver
