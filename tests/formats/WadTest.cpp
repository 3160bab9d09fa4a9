#include "containers/Errors.h"
#include "containers/Opener.h"
#include "formats/FormatTestSupport.h"
#include "formats/Wad.h"
#include "support/ContainerBytes.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace quiver {
namespace {

using test::BuildWad;
using test::ListedEntries;
using test::ReadFile;
using test::TByteBuilder;
using test::TNamedData;
using test::TTempDir;
using test::WriteFile;

TEST(WADDirectory, SameNamedRecordsAreEachTheirOwnEntry)
{
    TTempDir dir;
    WriteFile(dir.File("maps.wad"), BuildWad({{"ALPHA", "first"}, {"BETA", "second"}, {"ALPHA", "third"}}, "PWAD"));
    std::unique_ptr<TContainerFile> wad = CreateContainer(dir.File("maps.wad"));
    std::vector<TNamedData> listed = {{"ALPHA", "first"}, {"BETA", "second"}, {"ALPHA", "third"}};
    EXPECT_EQ(ListedEntries(*wad), listed);
    EXPECT_EQ(wad->ListFiles().size(), 3u);
    // A lookup by name finds the first of them.
    EXPECT_EQ(wad->GetFileInfo("alpha"), wad->Files().Info(0));
    std::unique_ptr<TFile> first = wad->OpenFile("ALPHA");
    EXPECT_EQ(first->Fsize(), 5);
    EXPECT_FALSE(wad->CanRename());
    EXPECT_FALSE(wad->HasDirs());
}

TEST(WADDirectory, ReadsRecordsWhereverTheyPointWithFullAndZeroSizedNames)
{
    TTempDir dir;
    // IWAD as bytes; the directory comes before the data, which lie out of order.
    TByteBuilder bytes;
    bytes.Bytes({0x49, 0x57, 0x41, 0x44}).LE32(4).LE32(12);
    bytes.LE32(76 + 3).LE32(2).Str("EIGHTCHR");
    bytes.LE32(0).LE32(0).Fixed("F_START", 8);
    bytes.LE32(76).LE32(3).Str(std::string("AB\0garbag", 8));
    bytes.LE32(81).LE32(0).Fixed("F_END", 8);
    bytes.Str("abc").Str("de");
    WriteFile(dir.File("doom.wad"), bytes.Data());

    std::unique_ptr<TContainerFile> wad = CreateContainer(dir.File("doom.wad"));
    std::vector<TNamedData> listed = {{"EIGHTCHR", "de"}, {"F_START", ""}, {"AB", "abc"}, {"F_END", ""}};
    EXPECT_EQ(ListedEntries(*wad), listed);
    EXPECT_EQ(wad->Files().Info(1)->GetString(1), "0");

    // A zero-sized entry extracts to an empty file.
    std::unique_ptr<TFile> marker = wad->OpenFilebyFI(wad->Files().Info(1));
    {
        std::unique_ptr<TDiskFile> out = CreateDiskFile(dir.File("F_START"));
        CopyFileData(*marker, *out, marker->Fsize());
    }
    EXPECT_EQ(ReadFile(dir.File("F_START")), "");

    auto& header = dynamic_cast<TWADDirectory&>(*wad).Header();
    EXPECT_EQ(std::string(header.begin(), header.end()), bytes.Text().substr(0, 12));
}

TEST(WADDirectory, ZeroOrNegativeCountsListNothing)
{
    TTempDir dir;
    for (std::int32_t count : {0, -1, -2147483647 - 1}) {
        WriteFile(dir.File("empty.wad"), TByteBuilder().Str("PWAD").LE32(count).LE32(-7).Data());
        EXPECT_TRUE(CreateContainer(dir.File("empty.wad"))->Files().Empty()) << count;
    }
}

TEST(WADDirectory, AFileWithoutEitherSignatureIsNotAWAD)
{
    TTempDir dir;
    for (std::string content : {std::string("iwad") + std::string(8, '\0'), std::string("pwad"), std::string("IWA"),
                                std::string(), std::string("IWA\0\0\0\0\0\0\0\0\0", 12), std::string("GOB\n1234")}) {
        WriteFile(dir.File("x.wad"), content);
        try {
            CreateContainer(dir.File("x.wad"));
            ADD_FAILURE() << content;
        } catch (const EQuiverError& error) {
            EXPECT_EQ(error.what(), dir.File("x.wad") + " is not a WAD file");
        }
    }
}

TEST(WADDirectory, DirectoriesOutsideTheFileFailNamingTheFileAndTheDamage)
{
    const std::string record = TByteBuilder().LE32(0).LE32(0).Fixed("A", 8).Text();
    struct Case {
        const char* What;
        std::string Bytes;
        const char* Message;
    };
    const Case cases[] = {
        {"header cut short", std::string("PWAD\1\0\0\0\14\0", 10), "the file ends inside the 12-byte header, after 10 bytes"},
        {"directory offset past the end", TByteBuilder().Str("PWAD").LE32(1).LE32(29).Text() + record,
         "its directory offset 29 lies outside the 28-byte file"},
        {"negative directory offset", TByteBuilder().Str("PWAD").LE32(1).LE32(-16).Text() + record,
         "its directory offset -16 lies outside the 28-byte file"},
        {"directory at the very end", TByteBuilder().Str("PWAD").LE32(1).LE32(28).Text() + record,
         "its directory of 1 records at offset 28 runs past the end of the 28-byte file"},
        {"more records than fit", TByteBuilder().Str("PWAD").LE32(2).LE32(12).Text() + record,
         "its directory of 2 records at offset 12 runs past the end of the 28-byte file"},
        {"largest count", TByteBuilder().Str("IWAD").LE32(2147483647).LE32(12).Text() + record,
         "its directory of 2147483647 records at offset 12"},
    };
    TTempDir dir;
    for (const Case& c : cases) {
        WriteFile(dir.File("bad.wad"), c.Bytes);
        try {
            CreateContainer(dir.File("bad.wad"));
            ADD_FAILURE() << c.What;
        } catch (const EQuiverError& error) {
            std::string message = error.what();
            EXPECT_EQ(message.rfind(dir.File("bad.wad") + " is damaged: ", 0), 0u) << c.What << ": " << message;
            EXPECT_NE(message.find(c.Message), std::string::npos) << c.What << ": " << message;
        }
    }
}

TEST(WADDirectory, TruncatedOrDamagedCopiesFailCleanlyOrList)
{
    TTempDir dir;
    std::string bytes = BuildWad({{"MAP01", ""}, {"THINGS", "abcdefghij"}, {"LINEDEFS", "kl"}}, "IWAD");
    test::ForEachDamagedCopy(bytes, dir.File("damaged.wad"), [](const std::string& path) {
        try {
            std::unique_ptr<TContainerFile> wad = CreateContainer(path);
            EXPECT_LE(wad->Files().Count(), 3u);
        } catch (const EQuiverError& error) {
            EXPECT_EQ(std::string(error.what()).rfind(path, 0), 0u) << error.what();
        }
    });
}

TEST(WADDirectory, IsReadOnly)
{
    TTempDir dir;
    WriteFile(dir.File("x.wad"), BuildWad({{"A", "a"}}, "PWAD"));
    std::unique_ptr<TContainerFile> wad = CreateContainer(dir.File("x.wad"));
    const std::string readOnly = dir.File("x.wad") + " cannot be changed: WAD containers are read only";
    try {
        wad->GetContainerCreator(dir.File("new.wad"));
        FAIL();
    } catch (const EQuiverError& error) {
        EXPECT_EQ(error.what(), readOnly);
    }
    try {
        wad->RenameFiles({{"B", wad->Files().Info(0)}});
        FAIL();
    } catch (const EQuiverError& error) {
        EXPECT_EQ(error.what(), readOnly);
    }
    EXPECT_FALSE(std::filesystem::exists(dir.File("new.wad")));
    EXPECT_EQ(ReadFile(dir.File("x.wad")), BuildWad({{"A", "a"}}, "PWAD"));
    EXPECT_EQ(wad->Files().Name(0), "A");
}

}  // namespace
}  // namespace quiver
