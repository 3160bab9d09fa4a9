/*
 * Checks the LAB writer and reader against each other and against fixed byte positions. Entries go
 * through a creator into a memory file, whose bytes are then reopened as a container and listed,
 * or read directly at their place in the directory. The later tests start from hand-built bytes,
 * so that stored values the creator would not choose can be seen coming through the reader
 * unchanged and being replaced on a rewrite. A four-byte type tag runs through most of it: derived
 * from the extension on writing, reported as stored on reading.
 */
#include "formats/Lab.h"
#include "containers/ByteIO.h"
#include "containers/Errors.h"
#include "containers/Opener.h"
#include "formats/FormatTestSupport.h"
#include "support/ContainerBytes.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace quiver {
namespace {

using test::ListedEntries;
using test::Pattern;
using test::ReadFile;
using test::RewriteContainer;
using test::TNamedData;
using test::TTempDir;
using test::WriteEntries;

// A wrong info type records a failure and yields 0 instead of going through a null pointer. As 0
// is also the tag of an unknown extension, only the recorded failure tells the two apart.
std::uint32_t TagOfEntry(const TContainerFile& lab, std::size_t i)
{
    auto* info = dynamic_cast<const TLABFileInfo*>(lab.Files().Info(i));
    EXPECT_NE(info, nullptr);
    return info ? info->TypeTag : 0;
}

TEST(LABCreator, AWrittenEntryReadsBackWithTheTagOfItsExtension)
{
    TMemoryFile output("one.lab");
    TLABCreator creator(output);
    WriteEntries(creator, {{"a.pcx", "abc"}});
    std::unique_ptr<TContainerFile> lab = CreateContainer("one.lab", output.Bytes());
    ASSERT_EQ(lab->Files().Count(), 1u);
    // The tag is the bytes 4D 54 58 54, "MTXT", read as a little-endian number.
    EXPECT_EQ(TagOfEntry(*lab, 0), 0x5458544Du);
}

TEST(LABCreator, TagsComeFromTheExtensionInAnyCase)
{
    // The second column holds the four bytes as they stand in the file. Only the whole text after
    // the last dot counts, so "x.pcxx", "pcx" and "a.pcx.bak" get four zero bytes. Those need the
    // counted constructor, since a literal would end at its first zero.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Title.pcx", "MTXT"},
        {"INTRO.LAF", "TNFN"},
        {"notes.txt", std::string(4, '\0')},
        {"README", std::string(4, '\0')},
        {"x.itm", "METI"},
        {"x.Atx", "FXTA"},
        {"x.NWX", "FXAW"},
        {"x.wav", "DVAW"},
        {"x.phy", "SYHP"},
        {"x.rcs", "BPCR"},
        {"x.msc", "BCSM"},
        {"x.lvt", "FTVL"},
        {"x.obt", "FTBO"},
        {"x.inf", "FFNI"},
        {"x.pcxx", std::string(4, '\0')},
        {"pcx", std::string(4, '\0')},
        {"a.pcx.bak", std::string(4, '\0')},
    };
    std::vector<TNamedData> entries;
    for (const auto& c : cases)
        entries.push_back({c.first, ""});
    TMemoryFile output("tags.lab");
    TLABCreator creator(output);
    WriteEntries(creator, entries);

    std::string bytes = output.Bytes();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        // The directory follows a 16-byte header and takes 16 bytes an entry, the tag last: entry
        // 1 has its tag at 16 + 16 + 12 = 44. Reading the raw bytes keeps the check independent of
        // the reader.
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
    TMemoryFile output("many.lab");
    TLABCreator creator(output);
    WriteEntries(creator, {{"Title.pcx", Pattern(1000)},
                           {"dir\\INTRO.LAF", Pattern(70000, 1)},
                           {"notes.txt", ""},
                           {longName, Pattern(10, 2)},
                           {"README", "x"}});

    std::unique_ptr<TContainerFile> lab = CreateContainer("many.lab", output.Bytes());
    std::vector<TNamedData> expected = {{"Title.pcx", Pattern(1000)},
                                        {"INTRO.LAF", Pattern(70000, 1)},
                                        {"notes.txt", ""},
                                        {longName, Pattern(10, 2)},
                                        {"README", "x"}};
    EXPECT_EQ(ListedEntries(*lab), expected);
    // The data follow the names table without gaps and end the file.
    std::int64_t namesSize = 10 + 10 + 10 + 256 + 7;
    // Each name takes its length plus an ending zero byte, without any directory: "INTRO.LAF"
    // takes 10, the long name 256. The table is 293 bytes, so the first data start at 16 + 80 +
    // 293 = 389.
    EXPECT_EQ(lab->Files().Info(0)->Offset, 16 + 16 * 5 + namesSize);
    EXPECT_EQ(static_cast<std::int64_t>(output.Bytes().size()), 16 + 16 * 5 + namesSize + 1000 + 70000 + 10 + 1);
}

TEST(LABDirectory, ListsStoredTagsAndFormatWordAsTheyAreAndARebuildRederivesTags)
{
    TTempDir dir;
    std::string bytes = test::BuildLab({{"a.pcx", "abc"}, {"b.txt", "de"}, {"art\\c.wav", "f"}},
                                       {std::string(4, '\0'), "ABCD", "MTXT"});
    // Overwrites the second four bytes of the header; the file must still open and list its
    // entries.
    bytes.replace(4, 4, "\xEF\xBE\xAD\xDE");

    std::unique_ptr<TContainerFile> lab = CreateContainer("odd.lab", bytes);
    std::vector<TNamedData> listed = {{"a.pcx", "abc"}, {"b.txt", "de"}, {"art\\c.wav", "f"}};
    EXPECT_EQ(ListedEntries(*lab), listed);
    EXPECT_EQ(TagOfEntry(*lab, 0), 0u);
    EXPECT_EQ(TagOfEntry(*lab, 1), 0x44434241u);
    EXPECT_EQ(TagOfEntry(*lab, 2), 0x5458544Du);

    // Rewriting goes by names alone: "ABCD" on b.txt becomes 0, the zero tag of a.pcx becomes
    // "MTXT", and c.wav loses its directory.
    RewriteContainer(*lab, dir.File("rebuilt.lab"));
    std::unique_ptr<TContainerFile> rebuilt = CreateContainer(dir.File("rebuilt.lab"));
    std::vector<TNamedData> after = {{"a.pcx", "abc"}, {"b.txt", "de"}, {"c.wav", "f"}};
    EXPECT_EQ(ListedEntries(*rebuilt), after);
    EXPECT_EQ(TagOfEntry(*rebuilt, 0), 0x5458544Du);
    EXPECT_EQ(TagOfEntry(*rebuilt, 1), 0u);
    EXPECT_EQ(TagOfEntry(*rebuilt, 2), LABTypeOf("c.wav"));
}

TEST(LABDirectory, HandsOutItsOwnCreatorAndRenamesNothingInPlace)
{
    TTempDir dir;
    const std::string bytes = test::BuildLab({{"a.pcx", "abc"}}, {"MTXT"});
    std::unique_ptr<TContainerFile> lab = CreateContainer("x.lab", bytes);
    EXPECT_THROW(lab->RenameFiles({{"b.pcx", lab->Files().Info(0)}}), EQuiverError);
    RewriteContainer(*lab, dir.File("copy.lab"));
    // Byte equality can hold because "MTXT" is also the tag the creator derives for .pcx. It shows
    // too that the refused rename left the container usable.
    EXPECT_EQ(ReadFile(dir.File("copy.lab")), bytes);
}

}  // namespace
}  // namespace quiver
